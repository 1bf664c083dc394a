#include "UnreadUL.h"

namespace quorvex {
namespace protocol {

UnreadUL::UnreadUL() : mUnread(new pb::CommUnreadUL) {}

UnreadUL::~UnreadUL() = default;

std::string UnreadUL::serialize2String() const { return mUnread->SerializeAsString(); }

std::string UnreadUL::toString() {
  startObj();
  endObj();
  return BaseNode::toString();
}

pb::CommUnreadUL* UnreadUL::pb() const { return mUnread.get(); }

}  // namespace protocol
}  // namespace quorvex

#include "UnreadDL.h"

#include "JID.h"
#include "WireParse.h"

namespace quorvex {
namespace protocol {

UnreadDL::UnreadDL(const std::string& bytes) : mUnread(new pb::CommUnreadDL) {
  mValid = parseReplacing(*mUnread, bytes);
  if (mUnread->has_status()) mStatus.reset(new Status(mUnread->status()));
}

UnreadDL::~UnreadDL() = default;

bool UnreadDL::isValid() const { return mValid; }

Status* UnreadDL::status() const { return mStatus.get(); }

int UnreadDL::queueCount() const { return mUnread->unread_size(); }

const pb::MetaQueue& UnreadDL::queue(int index) const {
  if (index < 0 || index >= mUnread->unread_size()) return pb::MetaQueue::default_instance();
  return mUnread->unread(index);
}

unsigned long long UnreadDL::serverTime() const { return mUnread->timestamp(); }

std::string UnreadDL::toString() {
  startObj();
  if (mStatus) writeProperty("status", mStatus->toString());
  if (mUnread->unread_size() > 0) {
    setProperty("unread");
    startArray();
    for (const pb::MetaQueue& entry : mUnread->unread()) {
      startObj();
      if (entry.has_n()) writeProperty("n", entry.n());
      if (entry.has_queue()) writeProperty("queue", JID(entry.queue()).toString());
      endObj();
    }
    endArray();
  }
  if (mUnread->has_timestamp()) {
    writeProperty("timestamp", static_cast<unsigned long long>(mUnread->timestamp()));
  }
  endObj();
  return BaseNode::toString();
}

pb::CommUnreadDL* UnreadDL::pb() const { return mUnread.get(); }

}  // namespace protocol
}  // namespace quorvex

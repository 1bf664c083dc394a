/*
 * Parses the notice once, in the constructor; the accessors and the dump then read that one wire
 * object.
 */
#include "Notice.h"

#include "WireParse.h"

namespace quorvex {
namespace protocol {

Notice::Notice(const std::string& bytes) : mNotice(new pb::CommNotice) {
  mValid = parseReplacing(*mNotice, bytes);
}

Notice::~Notice() = default;

bool Notice::isValid() const { return mValid; }

JID Notice::queue() const { return JID(mNotice->queue()); }

std::string Notice::toString() {
  startObj();
  // An absent queue is left out rather than printed as an empty JID.
  if (mNotice->has_queue()) writeProperty("queue", queue().toString());
  endObj();
  return BaseNode::toString();
}

pb::CommNotice* Notice::pb() const { return mNotice.get(); }

}  // namespace protocol
}  // namespace quorvex

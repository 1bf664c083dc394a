// The unread answer (the payload of an UNREAD frame the server sends): the queues that hold
// items for the client, each with a count, the server's verdict and its time. After a login
// it tells the chat client which queues to synchronise; later it is also the pong.
//
// The node owns one wire pb::CommUnreadDL, and a Status once it was read from an answer that
// carries one. Reading is all or nothing: bytes that are not one whole wire answer leave the
// node empty (no entries, no status) and isValid() false, so a truncated answer is reported
// rather than dispatched as an empty one.
//
// No lock: built, read and destroyed on the connection thread within one dispatch.
#ifndef QUORVEX_PROTOCOL_UNREADDL_H
#define QUORVEX_PROTOCOL_UNREADDL_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "Status.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class UnreadDL : public BaseNode {
 public:
  // Reads the payload of a received UNREAD frame; see isValid().
  explicit UnreadDL(const std::string& bytes);
  UnreadDL(const UnreadDL&) = delete;
  UnreadDL& operator=(const UnreadDL&) = delete;
  ~UnreadDL() override;

  // False only for a node read from bytes that are not one whole wire answer.
  bool isValid() const;

  // The server's result; null when the answer carries none. Owned here.
  Status* status() const;
  int queueCount() const;
  // The entry at `index` (0 to queueCount() - 1), for a MetaQueue to wrap; an index outside
  // the list gives an empty entry.
  const pb::MetaQueue& queue(int index) const;
  // Milliseconds since the epoch on the server's clock; 0 when absent.
  unsigned long long serverTime() const;

  // "{ status : { ... }, unread : [ { n : 2, queue : abc }, { n : 1, queue : def } ],
  // timestamp : 7 }", present parts only.
  std::string toString() override;
  // The wire answer itself, borrowed for the life of this node.
  pb::CommUnreadDL* pb() const;

 private:
  std::unique_ptr<pb::CommUnreadDL> mUnread;
  std::unique_ptr<Status> mStatus;  // null unless the answer carries a status
  bool mValid = true;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_UNREADDL_H

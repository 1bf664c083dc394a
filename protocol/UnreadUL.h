// The unread request (the payload of an UNREAD frame the client sends): asks the server
// which of the client's queues hold items. It has no fields, so it serialises to zero bytes;
// the same empty request is the keep-alive ping.
//
// The node owns one (empty) wire pb::CommUnreadUL. No lock: built, sent and destroyed on the
// sending thread.
#ifndef QUORVEX_PROTOCOL_UNREADUL_H
#define QUORVEX_PROTOCOL_UNREADUL_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class UnreadUL : public BaseNode {
 public:
  UnreadUL();
  UnreadUL(const UnreadUL&) = delete;
  UnreadUL& operator=(const UnreadUL&) = delete;
  ~UnreadUL() override;

  std::string serialize2String() const;
  // "{  }".
  std::string toString() override;
  // The wire request itself, borrowed for the life of this node.
  pb::CommUnreadUL* pb() const;

 private:
  std::unique_ptr<pb::CommUnreadUL> mUnread;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_UNREADUL_H

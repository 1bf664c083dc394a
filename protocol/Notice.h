// A notice (the payload of a NOTICE frame): the server's word that one of the client's
// queues has new items, which the chat client then asks for from the queue's start.
//
// The node owns one wire pb::CommNotice. Reading is all or nothing: bytes that are not one
// whole wire notice leave it without a queue and isValid() false. No lock: built, read and
// destroyed on the connection thread within one dispatch.
#ifndef QUORVEX_PROTOCOL_NOTICE_H
#define QUORVEX_PROTOCOL_NOTICE_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "JID.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class Notice : public BaseNode {
 public:
  // Reads the payload of a received NOTICE frame; see isValid().
  explicit Notice(const std::string& bytes);
  Notice(const Notice&) = delete;
  Notice& operator=(const Notice&) = delete;
  ~Notice() override;

  // False only for a node read from bytes that are not one whole wire notice.
  bool isValid() const;
  // A new JID built from the notified queue; the empty JID when absent.
  JID queue() const;

  // "{ queue : abc }"; "{  }" without a queue.
  std::string toString() override;
  // The wire notice itself, borrowed for the life of this node.
  pb::CommNotice* pb() const;

 private:
  std::unique_ptr<pb::CommNotice> mNotice;
  bool mValid = true;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_NOTICE_H

// The CHAT item: one chat message, acknowledgement or recall as it travels between client
// and server, the meta paired with its decoded MessageBody.
//
// The message identifier is the meta identifier: generated for an outgoing message unless
// the caller imposes its own, the server's for a received one. The receiver (user, group or
// chat room) is the meta's `to`; the sender is not set on the meta, the body carries sender
// and receiver itself.
//
// Ownership and payload as every typed meta (see BodyMeta): the message owns its body, the
// payload is the body as it was when it was set, and a received CHAT item whose payload does
// not parse has no body (handlers skip it). Received messages live for one dispatch only:
// handlers copy what they keep.
//
// No lock: one thread at a time (the sending thread, or the connection thread).
#ifndef QUORVEX_PROTOCOL_MESSAGE_H
#define QUORVEX_PROTOCOL_MESSAGE_H

#include "BodyMeta.h"
#include "JID.h"
#include "MessageBody.h"

namespace quorvex {
namespace protocol {

class Message : public BodyMeta<MessageBody, Meta::CHAT> {
 public:
  // Wraps a copy of a received item; a body only for a CHAT item whose payload parses.
  explicit Message(const pb::Meta& meta);
  // A new outgoing message to `to`; takes over `body` (null: no payload). A `messageId` of
  // 0 keeps the generated identifier.
  Message(const JID& to, MessageBody* body, unsigned long long messageId);
  ~Message() override;

  unsigned long long messageId() const;
  void setMessageId(unsigned long long id);
  // Borrowed; null when the message has none.
  MessageBody* messageBody() const;
  // Takes over `body`; null removes the body and the payload. Setting the body already held
  // rewrites the payload from it.
  void setMessageBody(MessageBody* body);
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MESSAGE_H

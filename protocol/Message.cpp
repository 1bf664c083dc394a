/*
 * Ties a chat item to its MessageBody by forwarding to BodyMeta, and exposes the meta identifier
 * as the message identifier.
 */
#include "Message.h"

namespace quorvex {
namespace protocol {

Message::Message(const pb::Meta& meta) : BodyMeta(meta) {}

Message::Message(const JID& to, MessageBody* body, unsigned long long messageId)
    : BodyMeta(to, body) {
  // The base has its identifier by now, so only a non-zero value replaces it.
  if (messageId != 0) setMetaId(messageId);
}

Message::~Message() = default;

unsigned long long Message::messageId() const { return metaId(); }

void Message::setMessageId(unsigned long long id) { setMetaId(id); }

MessageBody* Message::messageBody() const { return heldBody(); }

void Message::setMessageBody(MessageBody* body) { replaceBody(body); }

}  // namespace protocol
}  // namespace quorvex

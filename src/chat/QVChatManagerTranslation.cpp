// Translation between a QVMessage and the chat node that carries it on the connection: the
// message-level fields, the content items (QVWireContent) and the extension entries.
#include <memory>
#include <string>

#include "KeyValue.h"
#include "Message.h"
#include "MessageBody.h"
#include "QVAttributeValue.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVJsonString.h"
#include "QVStringUtil.h"
#include "QVTimeUtil.h"
#include "QVWireContent.h"

namespace quorvex {

namespace {

using protocol::KeyValue;

// Copies one extension entry into the message's attributes, reading the value with the C++ type
// its tag names, so an INT64 arrives as a long long and not as a narrowed int. Repeated keys are
// applied in the order the entries come.
void applyExtension(const KeyValue& entry, QVMessage& message) {
  const std::string& key = entry.key();
  switch (entry.valueType()) {
    case KeyValue::BOOL:
      message.setAttribute(key, entry.value<bool>());
      break;
    case KeyValue::INT:
      message.setAttribute(key, entry.value<int>());
      break;
    case KeyValue::UINT:
      message.setAttribute(key, entry.value<unsigned int>());
      break;
    case KeyValue::INT64:
      message.setAttribute(key, entry.value<long long>());
      break;
    case KeyValue::FLOAT:
      message.setAttribute(key, entry.value<float>());
      break;
    case KeyValue::DOUBLE:
      message.setAttribute(key, entry.value<double>());
      break;
    case KeyValue::STRING:
      message.setAttribute(key, entry.value<std::string>());
      break;
    // JSON travels as plain text under its own tag. The QVJsonString wrapper keeps it distinct
    // from a STRING attribute, so that extensionEntry can restore the tag if the message is sent
    // on.
    case KeyValue::JSONSTRING:
      message.setAttribute(key, QVJsonString(entry.value<std::string>()));
      break;
    // An entry of another type is dropped and the rest of the message is still translated.
    default:
      break;
  }
}

// The wire entry of an attribute, owned by the caller; null for the kinds the wire does not
// carry (characters, shorts, unsigned 64-bit values, string lists, the empty value).
KeyValue* extensionEntry(const std::string& key, const QVAttributeValue& value) {
  switch (value.type()) {
    case QVAttributeValue::BOOL:
      return new KeyValue(key, value.value<bool>());
    case QVAttributeValue::INT:
      return new KeyValue(key, value.value<int>());
    case QVAttributeValue::UINT:
      return new KeyValue(key, value.value<unsigned int>());
    case QVAttributeValue::INT64:
      return new KeyValue(key, value.value<long long>());
    case QVAttributeValue::FLOAT:
      return new KeyValue(key, value.value<float>());
    case QVAttributeValue::DOUBLE:
      return new KeyValue(key, value.value<double>());
    case QVAttributeValue::STRING:
      return new KeyValue(key, value.value<std::string>());
    case QVAttributeValue::JSONSTRING: {
      // Built from a std::string, the entry looks like ordinary text, so the JSON tag has to be
      // set afterwards for applyExtension to tell the two apart.
      auto* entry = new KeyValue(key, value.value<std::string>());
      entry->setValueType(KeyValue::JSONSTRING);
      return entry;
    }
    default:
      return nullptr;
  }
}

protocol::MessageBody::Type bodyTypeOf(QVMessage::QVChatType chatType) {
  switch (chatType) {
    case QVMessage::GROUP_CHAT:
      return protocol::MessageBody::GROUPCHAT;
    case QVMessage::CHAT_ROOM:
      return protocol::MessageBody::CHATROOM;
    // A chat type other than group or room goes out as a one-to-one chat.
    default:
      return protocol::MessageBody::CHAT;
  }
}

}  // namespace

QVConversation::QVConversationType QVChatManager::conversationTypeFromMessageChatType(
    QVMessage::QVChatType chatType) {
  switch (chatType) {
    case QVMessage::CHAT:
      return QVConversation::CHAT;
    case QVMessage::CHAT_ROOM:
      return QVConversation::CHAT_ROOM;
    // The fallback here is the group conversation, unlike bodyTypeOf, which falls back to the
    // one-to-one chat.
    default:
      return QVConversation::GROUP_CHAT;
  }
}

// Builds a message from a received node. The result is null when the node or its body is missing
// or the body's type is out of range, so callers must test it.
std::shared_ptr<QVMessage> QVChatManager::translateMessage(const protocol::Message* node) {
  const protocol::MessageBody* body = node ? node->messageBody() : nullptr;
  if (!body) return nullptr;
  const int bodyType = body->type();
  // This check must come before the cast below, which would otherwise make a chat type that no
  // enumerator names.
  if (bodyType < protocol::MessageBody::CHAT || bodyType > protocol::MessageBody::CHATROOM) {
    return nullptr;
  }
  // The wire numbers the chat kinds one higher than QVChatType, in the same order; changing either
  // enum breaks this line.
  const auto chatType = static_cast<QVMessage::QVChatType>(bodyType - 1);
  const protocol::JID bodyFrom = body->from();
  const protocol::JID bodyTo = body->to();
  const protocol::JID metaFrom = node->from();
  const std::string user = loginUser();
  // The sender named in the body wins; the node's own sender stands in when the body names none.
  const std::string sender =
      bodyFrom.userName().empty() ? metaFrom.userName() : bodyFrom.userName();

  bool outgoing = QVStringUtil::lowercaseString(sender) == user;
  std::string conversationId;
  // The user's own message to himself from another of his devices reads as received, filed
  // under that device.
  const std::string& resource = metaFrom.clientResource();
  // For user "ann" on device "phone", a message from ann to ann sent by device "pad" becomes a
  // received one in conversation "ann/pad". Sent by "phone" itself, it stays outgoing and is filed
  // under "ann" further down.
  if (outgoing && sender == QVStringUtil::lowercaseString(bodyTo.userName()) &&
      !resource.empty() && resource != mConfigManager->clientResource()) {
    outgoing = false;
    conversationId = sender + "/" + resource;
  }

  const std::string msgId = std::to_string(node->messageId());
  std::shared_ptr<QVMessage> message;
  if (outgoing) {
    message = QVMessage::createSendMessage(bodyFrom.userName(), bodyTo.userName(), nullptr,
                                           chatType);
    // createSendMessage is given no id, so the node's id is set here; the receiving branch passes
    // it straight to the factory.
    message->setMsgId(msgId);
  } else {
    message = QVMessage::createReceiveMessage(bodyFrom.userName(), bodyTo.userName(), nullptr,
                                              chatType, msgId);
  }
  message->setTimestamp(static_cast<long long>(node->timestamp()));
  message->setLocalTime(QVTimeUtil::intTimestamp());

  // The online-only mark belongs to the whole node, not to a content item, so it is handed to each
  // conversion; command bodies are the ones that keep it.
  const bool onlineOnly = node->routeType() == protocol::Meta::ROUTE_ONLINE_ONLY;
  for (const protocol::MessageBodyContent* content : body->contents()) {
    message->addBody(QVWireContent::toBody(*content, onlineOnly));
  }
  for (const KeyValue* entry : body->exts()) applyExtension(*entry, *message);

  // Both names must be filled in before the conversation id is worked out below, since that reads
  // them from the message.
  if (message->from().empty()) message->setFrom(metaFrom.userName());
  if (message->to().empty()) message->setTo(node->to().userName());
  message->setStatus(QVMessage::SUCCESS);
  if (conversationId.empty()) {
    // The conversation is named after the other side: bob writing to ann is filed under "bob" for
    // ann, and ann writing to bob under "bob" as well. A group message is addressed to the group,
    // so it is filed under the group's id.
    const bool toMe = QVStringUtil::lowercaseString(message->to()) == user;
    conversationId = toMe ? message->from() : message->to();
  }
  message->setConversationId(conversationId);
  message->setIsNeedGroupAck(body->isNeedGroupAck());
  updateMessageLocalPath(message);
  return message;
}

void QVChatManager::translateMessage(std::shared_ptr<QVMessage> message,
                                     protocol::Message& node) {
  if (!message) return;
  const protocol::MessageBody::Type type = bodyTypeOf(message->chatType());
  // The login user is written into the message itself, so the caller's object also has its sender
  // afterwards.
  if (message->from().empty()) message->setFrom(loginUser());
  auto body = std::make_unique<protocol::MessageBody>(
      type, protocol::JID(message->from()), protocol::JID(message->to()),
      static_cast<protocol::MessageBodyContent*>(nullptr));
  if (message->isNeedGroupAck()) body->setIsNeedGroupAck(true);

  // fromBody only ever raises this flag. One online-only command therefore makes the whole message
  // online-only, whatever bodies stand before or after it, and the route can be set only once the
  // loop is done.
  bool onlineOnly = false;
  for (const std::shared_ptr<QVMessageBody>& each : message->bodies()) {
    if (each) body->addContent(QVWireContent::fromBody(*each, onlineOnly));
  }
  if (onlineOnly) node.setRouteType(protocol::Meta::ROUTE_ONLINE_ONLY);
  for (const auto& attribute : message->ext()) {
    if (attribute.second) body->addExt(extensionEntry(attribute.first, *attribute.second));
  }
  // Until here the unique_ptr would free the half-built body if a step threw; from here on the
  // node holds it.
  node.setMessageBody(body.release());
}

}  // namespace quorvex

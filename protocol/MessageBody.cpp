/*
 * Keeps a chat body in two matching forms: the wire message that is serialised, and the nodes that
 * readers walk. Outgoing bodies grow through the add calls, which extend both forms together;
 * received ones are parsed or copied into the wire form first, and rebuildNodes then derives the
 * nodes from it. The dump draws on both, taking the scalar fields from the wire and the items,
 * extensions and settings from the nodes.
 */
#include "MessageBody.h"

#include <utility>

#include "WireParse.h"

namespace quorvex {
namespace protocol {

namespace {

const char* const kTypeNames[] = {"NORMAL",   "CHAT",        "GROUPCHAT", "CHATROOM",
                                  "READ_ACK", "DELIVER_ACK", "RECALL"};
// CONVERSATION_ACK has no name above, so the count is 7 and the dump prints that kind as the
// number 7.
constexpr int kNamedTypes = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

}  // namespace

MessageBody::MessageBody() : mBody(new pb::MessageBody) {}

MessageBody::MessageBody(Type type) : MessageBody() {
  mBody->set_type(static_cast<pb::MessageBody::Type>(type));
}

MessageBody::MessageBody(Type type, const JID& from, const JID& to,
                         MessageBodyContent* content)
    : MessageBody() {
  setAddresses(type, from, to);
  addContent(content);
}

MessageBody::MessageBody(Type type, const JID& from, const JID& to,
                         unsigned long long messageId)
    : MessageBody() {
  setAddresses(type, from, to);
  if (messageId != 0) mBody->set_ack_message_id(messageId);
}

MessageBody::MessageBody(const pb::MessageBody& body) : mBody(new pb::MessageBody(body)) {
  rebuildNodes();
}

MessageBody::~MessageBody() = default;

// The wire body takes ownership of both clones; set_allocated also frees an address that was there
// before.
void MessageBody::setAddresses(Type type, const JID& from, const JID& to) {
  mBody->set_type(static_cast<pb::MessageBody::Type>(type));
  mBody->set_allocated_from(from.clone());
  mBody->set_allocated_to(to.clone());
}

// Everything is emptied first so that no node of an earlier body survives. A wire body without
// msg_config must leave mConfig null, which isNeedGroupAck reads as false.
void MessageBody::rebuildNodes() {
  mContents.clear();
  mExts.clear();
  mConfig.reset();
  for (const pb::MessageBody_Content& content : mBody->contents()) {
    mContents.add(new MessageBodyContent(content));
  }
  for (const pb::KeyValue& kv : mBody->ext()) mExts.add(new KeyValue(kv));
  if (mBody->has_msg_config()) mConfig.reset(new MessageConfig(mBody->msg_config()));
}

bool MessageBody::parseFromString(const std::string& bytes) {
  // Into a separate message first: a failed parse must not leave a half-read wire body
  // beside nodes that describe the old one.
  if (!parseReplacing(*mBody, bytes)) return false;
  // Runs only after a successful parse, because it deletes the old nodes: pointers taken from
  // contents() or exts() before the call are dead afterwards.
  rebuildNodes();
  return true;
}

std::string MessageBody::serialize2String() const {
  std::string bytes;
  mBody->SerializeToString(&bytes);
  return bytes;
}

int MessageBody::type() const { return mBody->has_type() ? mBody->type() : -1; }

JID MessageBody::from() const { return JID(mBody->from()); }

JID MessageBody::to() const { return JID(mBody->to()); }

const std::vector<MessageBodyContent*>& MessageBody::contents() const {
  return mContents.items();
}

const std::vector<KeyValue*>& MessageBody::exts() const { return mExts.items(); }

unsigned long long MessageBody::messageId() const { return mBody->ack_message_id(); }

std::string MessageBody::ackContent() const { return mBody->ack_content(); }

bool MessageBody::isNeedGroupAck() const { return mConfig && mConfig->allowGroupAck(); }

void MessageBody::addContent(MessageBodyContent* content) {
  if (!content) return;
  // The wire item is appended together with the node, so both lists keep the same order and index.
  mBody->add_contents()->CopyFrom(*content->pb());
  mContents.add(content);
}

void MessageBody::addExt(KeyValue* kv) {
  if (!kv) return;
  mBody->add_ext()->CopyFrom(*kv->pb());
  mExts.add(kv);
}

void MessageBody::clearContents() {
  mBody->clear_contents();
  mContents.clear();
}

void MessageBody::clearExts() {
  mBody->clear_ext();
  mExts.clear();
}

void MessageBody::setAckContent(std::string content) {
  mBody->set_ack_content(std::move(content));
}

void MessageBody::setIsNeedGroupAck(bool need) {
  if (!mConfig) mConfig.reset(new MessageConfig);
  mConfig->setAllowGroupAck(need);
  // The wire gets its own clone while mConfig stays with this body. Without this step
  // isNeedGroupAck would report the new flag but serialize2String would not write it.
  mBody->set_allocated_msg_config(mConfig->clone());
}

std::string MessageBody::toString() {
  startObj();
  if (mBody->has_type()) {
    const int type = mBody->type();
    if (type >= 0 && type < kNamedTypes) {
      writeProperty("chattype", kTypeNames[type]);
    } else {
      writeProperty("chattype", type);
    }
  }
  if (mBody->has_from()) writeProperty("from", from().toString());
  if (mBody->has_to()) writeProperty("to", to().toString());
  writeNodeArray("contents", mContents.items());
  writeNodeArray("exts", mExts.items());
  if (mBody->has_ack_message_id()) {
    writeProperty("ack_message_id", static_cast<unsigned long long>(mBody->ack_message_id()));
  }
  if (mBody->has_ack_content()) writeProperty("ack_content", mBody->ack_content());
  if (mConfig) writeProperty("msg_config", mConfig->toString());
  endObj();
  // The qualified call fetches the text gathered by the write calls; an unqualified one would
  // enter this override again without end.
  return BaseNode::toString();
}

pb::MessageBody* MessageBody::clone() const { return new pb::MessageBody(*mBody); }

pb::MessageBody* MessageBody::pb() const { return mBody.get(); }

}  // namespace protocol
}  // namespace quorvex

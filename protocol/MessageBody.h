// The body of one chat message, read or delivery acknowledgement, or recall, as it travels
// serialised in the payload of a CHAT meta: its kind, sender and receiver, content items,
// extension attributes, the message an acknowledgement or recall refers to, and whether the
// sender asks a group for read acknowledgements.
//
// The body owns one wire pb::MessageBody and, beside it, a node for every content item and
// extension entry (in wire order) and, once there is one, a MessageConfig node. The wire
// body is what serialize2String() writes; the node lists are what readers and the dump see.
// addContent and addExt copy the node's wire form at the moment of the call and take over
// the node: later changes to it show in contents(), exts() and toString(), never on the
// wire. Fill a content or entry completely before adding it.
//
// Absent fields read as -1 (type), an empty JID, 0, "" and false.
//
// No lock. A body belongs to one thread at a time: the sending thread while it is built and
// sent, the connection thread while a received one is dispatched.
#ifndef QUORVEX_PROTOCOL_MESSAGEBODY_H
#define QUORVEX_PROTOCOL_MESSAGEBODY_H

#include <memory>
#include <string>
#include <vector>

#include "BaseNode.h"
#include "JID.h"
#include "KeyValue.h"
#include "MessageBodyContent.h"
#include "MessageConfig.h"
#include "NodeList.h"
#include "messagebody.pb.h"

namespace quorvex {
namespace protocol {

class MessageBody : public BaseNode {
 public:
  // The wire enumeration's numbers. CHAT to CHATROOM are messages (the chat type plus one);
  // the rest refer to the message named by messageId().
  enum Type {
    NORMAL = 0,
    CHAT = 1,
    GROUPCHAT = 2,
    CHATROOM = 3,
    READ_ACK = 4,
    DELIVER_ACK = 5,
    RECALL = 6,
    // An acknowledgement addressed to a whole conversation; the receiver is the
    // conversation.
    CONVERSATION_ACK = 7,
  };

  // An empty body, ready for parseFromString.
  MessageBody();
  explicit MessageBody(Type type);
  // Takes over `content` when it is not null.
  MessageBody(Type type, const JID& from, const JID& to, MessageBodyContent* content);
  // Acknowledgements and recalls; a messageId of 0 is left off the wire. A literal 0 would
  // also fit the content overload: pass 0ULL or a typed variable.
  MessageBody(Type type, const JID& from, const JID& to, unsigned long long messageId);
  // Wraps a deep copy of `body` and builds its nodes.
  explicit MessageBody(const pb::MessageBody& body);
  MessageBody(const MessageBody&) = delete;
  MessageBody& operator=(const MessageBody&) = delete;
  ~MessageBody() override;

  // Replaces everything this body held by what the bytes hold. False, with the body left
  // exactly as it was, when they are not a wire body.
  bool parseFromString(const std::string& bytes);
  std::string serialize2String() const;

  int type() const;
  // New JIDs built from the wire fields: changing them never changes the body.
  JID from() const;
  JID to() const;
  // The nodes stay owned by the body.
  const std::vector<MessageBodyContent*>& contents() const;
  const std::vector<KeyValue*>& exts() const;
  unsigned long long messageId() const;
  std::string ackContent() const;
  bool isNeedGroupAck() const;

  // Null is ignored; otherwise the body takes over the node.
  void addContent(MessageBodyContent* content);
  void addExt(KeyValue* kv);
  // Remove the items from the wire body and delete their nodes.
  void clearContents();
  void clearExts();
  // Marks the field present, also for the empty text.
  void setAckContent(std::string content);
  // Creates the configuration when there is none; the flag is written also when false.
  void setIsNeedGroupAck(bool need);

  // "{ chattype : CHAT, from : ..., to : ..., contents : [ ... ], exts : [ ... ],
  // ack_message_id : 1, ack_content : c, msg_config : { ... } }", present parts only.
  std::string toString() override;

  // A new copy of the wire body, owned by the caller.
  pb::MessageBody* clone() const;
  // The wire body itself, borrowed for the life of this node.
  pb::MessageBody* pb() const;

 private:
  void setAddresses(Type type, const JID& from, const JID& to);
  // Builds the node lists and the configuration node afresh from the wire body.
  void rebuildNodes();

  std::unique_ptr<pb::MessageBody> mBody;
  NodeList<MessageBodyContent> mContents;
  NodeList<KeyValue> mExts;
  std::unique_ptr<MessageConfig> mConfig;  // null until set or read
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MESSAGEBODY_H

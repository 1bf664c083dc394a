// The receiver of chat events: messages, command messages and private messages received,
// status changes of sent messages and of attachment downloads, read and delivery
// acknowledgements, recalls, whole-conversation read acknowledgements, conversation list
// changes and group read acknowledgements. An application registers objects of a class
// derived from it with the chat manager (QVChatManagerInterface::addListener) and overrides
// only the events it wants: every event has an empty default body.
//
// Threads: every event but onUpdateGroupReadAcks arrives on the session's callback thread,
// one at a time in the order the events were posted; onUpdateGroupReadAcks arrives on the
// connection thread. The chat manager holds its listener lock for the whole delivery of one
// event: a listener may add or remove listeners (itself included) from inside an event, and
// a listener removed from another thread is not called any more once removeListener has
// returned.
//
// Ownership: the chat manager keeps plain pointers and owns no listener; a listener removes
// itself before it goes away. Arguments are the chat manager's shared objects: a listener
// may keep the pointers, and copies what it hands to another thread.
#ifndef QUORVEX_QVCHATMANAGERLISTENER_H
#define QUORVEX_QVCHATMANAGERLISTENER_H

#include <memory>
#include <string>
#include <vector>

#include "QVGroupReadAck.h"

namespace quorvex {

class QVConversation;
class QVError;
class QVMessage;

class QVChatManagerListener {
 public:
  using Messages = std::vector<std::shared_ptr<QVMessage>>;

  virtual ~QVChatManagerListener() {}

  // Chat, group and chat-room messages received, one call per conversation of a batch.
  virtual void onReceiveMessages(const Messages& /*messages*/) {}
  // Command messages received.
  virtual void onReceiveCmdMessages(const Messages& /*messages*/) {}
  // A sent message changed status; error code 0 on success.
  virtual void onMessageStatusChanged(std::shared_ptr<QVMessage> /*message*/,
                                      std::shared_ptr<QVError> /*error*/) {}
  // An attachment download of the message changed status; error code 0 on success.
  virtual void onMessageAttachmentsStatusChanged(std::shared_ptr<QVMessage> /*message*/,
                                                 std::shared_ptr<QVError> /*error*/) {}
  // The peer has read these sent messages.
  virtual void onReceiveHasReadAcks(const Messages& /*messages*/) {}
  // Members have read sent group messages.
  virtual void onReceiveGroupReadAcks(
      const std::vector<std::shared_ptr<QVGroupReadAck>>& /*acks*/) {}
  // These sent messages reached the peer.
  virtual void onReceiveHasDeliveredAcks(const Messages& /*messages*/) {}
  // Their senders recalled these messages.
  virtual void onReceiveRecallMessages(const Messages& /*messages*/) {}
  // `from` has read every message of the conversation with `to`.
  virtual void onReceiveConversationReadAck(const std::string& /*from*/,
                                            const std::string& /*to*/) {}
  // The conversation list changed; every cached conversation.
  virtual void onUpdateConversationList(
      const std::vector<std::shared_ptr<QVConversation>>& /*conversations*/) {}
  // The server counted new group read acknowledgements (on the connection thread).
  virtual void onUpdateGroupReadAcks() {}
  // Command messages that were the service's debug commands to this client.
  virtual void onReceivePrivateMessages(const Messages& /*messages*/) {}
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATMANAGERLISTENER_H

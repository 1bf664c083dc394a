// Read and delivery acknowledgements, the conversation acknowledgement, recall and resend:
// the small protocol messages that refer to an earlier message. Acknowledgements go out
// untracked; a recall waits for the server's answer.
#include <memory>
#include <string>

#include "ChatClient.h"
#include "JID.h"
#include "Message.h"
#include "MessageBody.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVDatabase.h"
#include "QVError.h"
#include "QVJidUtil.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVTimeUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

std::shared_ptr<QVError> errorOf(int code) { return std::make_shared<QVError>(code, ""); }

// Also true for a null pointer, which is tested first, so a caller that gets past this check may
// dereference the message.
bool isIncomplete(const std::shared_ptr<QVMessage>& message) {
  return !message || message->msgId().empty() || message->bodies().empty();
}

// The result is always false, so a check can log its reason and leave in a single return
// statement.
bool refuseAck(const char* reason) {
  mainLog()->getErrorLogStream() << reason;
  return false;
}

}  // namespace

// --- Building and sending acknowledgements ---

bool QVChatManager::readyToSend(QVError& error) const {
  // Login is tested before the connection, so a user who is both logged out and offline gets
  // USER_NOT_LOGGED_IN. On success the error is left untouched.
  if (!mSessionManager || !mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN);
    return false;
  }
  if (!mSessionManager->isConnected()) {
    error.setErrorCode(QVError::SERVER_NOT_REACHABLE);
    return false;
  }
  return true;
}

// The frame is addressed to the conversation, and its body names the acknowledged message by the
// numeric form of its id. groupAck marks the body, while groupDomain only picks the address
// domain; the two are separate because a conversation acknowledgement may need the group domain
// without the mark.
std::unique_ptr<protocol::Message> QVChatManager::buildAck(const QVMessage& message, int bodyType,
                                                           bool groupAck, bool groupDomain,
                                                           const std::string& content) const {
  const std::string conversationId = message.conversationId();
  auto* body = new protocol::MessageBody(
      static_cast<protocol::MessageBody::Type>(bodyType), protocol::JID(loginUser()),
      protocol::JID(conversationId),
      static_cast<unsigned long long>(QVTimeUtil::intTimestamp(message.msgId())));
  if (groupAck) body->setIsNeedGroupAck(true);
  if (!content.empty()) body->setAckContent(content);
  // Without a configuration manager the app key is empty, and so is the domain unless the group
  // domain was asked for.
  const std::string appKey = mConfigManager ? mConfigManager->appKey() : std::string();
  const std::string domain =
      groupDomain ? mGroupDomain : (mConfigManager ? mConfigManager->chatDomain() : std::string());
  // A note to oneself from another device is answered on that device alone.
  const std::string resource =
      message.to() == message.from()
          ? QVJidUtil::jidFromFullString(conversationId, appKey, "").clientResource()
          : std::string();
  return std::make_unique<protocol::Message>(
      protocol::JID(conversationId, appKey, domain, resource), body, 0);
}

bool QVChatManager::sendMessageAck(std::shared_ptr<QVMessage> message, AckType type,
                                   bool groupAck, std::string content) {
  // The order matters: writeMessageAck uses mChatClient unchecked and relies on prepareMessageAck
  // having found it present.
  return prepareMessageAck(message, type) && writeMessageAck(*message, type, groupAck, content);
}

bool QVChatManager::prepareMessageAck(const std::shared_ptr<QVMessage>& message, AckType type) {
  if (!message) return refuseAck("not single chat or group ack not enabled");
  if (message->msgDirection() == QVMessage::SEND) return refuseAck("not received message");
  // Each type looks at its own flag only, so a message whose delivery was acknowledged can still
  // get its read acknowledgement, but not a second one of the same type.
  if ((type == READ_ACK && message->isReadAcked()) ||
      (type == DELIVERY_ACK && message->isDeliverAcked())) {
    return refuseAck("already acked message");
  }
  // A single chat passes whatever its group flag says; any other chat type passes only if the
  // message asks for a group acknowledgement.
  if (message->msgId().empty() ||
      (message->chatType() != QVMessage::CHAT && !message->isNeedGroupAck())) {
    return refuseAck("not single chat or group ack not enabled");
  }
  if (!mChatClient || !mSessionManager || !mSessionManager->isLoggedIn() ||
      !mSessionManager->isConnected()) {
    return refuseAck("not connected");
  }
  // The delivery flag is set here, before the frame is written. The read flag is left to the
  // queued tasks, which set it after a successful send.
  if (type == DELIVERY_ACK) message->setIsDeliverAcked(true);
  return true;
}

// groupAck is passed on twice, as the mark in the body and as the choice of the group domain. Any
// type other than READ_ACK goes out as DELIVER_ACK.
bool QVChatManager::writeMessageAck(const QVMessage& message, AckType type, bool groupAck,
                                    const std::string& content) {
  const std::unique_ptr<protocol::Message> ack =
      buildAck(message,
               type == READ_ACK ? protocol::MessageBody::READ_ACK
                                : protocol::MessageBody::DELIVER_ACK,
               groupAck, groupAck, content);
  // A frame that was not written is no acknowledgement: the read-acked flag stays off.
  if (!mChatClient->send(*ack, nullptr, -1, true)) return refuseAck("ack not sent");
  return true;
}

// This path skips prepareMessageAck, so it neither looks at nor changes the acknowledgement flags,
// and it accepts a message the user sent, which sendReadAckForConversation may fall back to.
void QVChatManager::sendMessageAckForConversation(std::shared_ptr<QVMessage> message) {
  if (!message || !mChatClient) return;
  const std::unique_ptr<protocol::Message> ack =
      buildAck(*message, protocol::MessageBody::CONVERSATION_ACK, false,
               message->chatType() != QVMessage::CHAT, "");
  mChatClient->send(*ack, nullptr, -1, true);
}

void QVChatManager::sendReadAckForMessage(std::shared_ptr<QVMessage> message) {
  mainLog()->getDebugLogStream() << "sendReadAckForMessage";
  // The checks run inside the task, against the state at that time and not at the call. The
  // captured pointer keeps the message alive until then, and a null one is refused before the
  // lines below touch it.
  mSlowMessageQueue->addTask([this, message] {
    if (!sendMessageAck(message, READ_ACK, false, "")) return;
    message->setIsReadAcked(true);
    if (mDatabase) mDatabase->updateMessage(message);
  });
}

void QVChatManager::sendReadAckForGroupMessage(std::shared_ptr<QVMessage> message,
                                               std::string content) {
  mainLog()->getDebugLogStream() << "sendReadAckForGroupMessage";
  // The content is captured by value because the task can run after this call has returned.
  mSlowMessageQueue->addTask([this, message, content] {
    if (!sendMessageAck(message, READ_ACK, true, content)) return;
    message->setIsReadAcked(true);
    if (mDatabase) mDatabase->updateMessage(message);
  });
}

// The error covers only what is checked before queueing; the outcome of the queued send is not
// reported to the caller.
void QVChatManager::sendReadAckForConversation(const std::string& conversationId,
                                               QVError& error) {
  mainLog()->getDebugLogStream() << "sendReadAckForConversation";
  if (!readyToSend(error)) return;
  std::shared_ptr<QVMessage> message =
      mDatabase ? mDatabase->conversationLatestMessageFromOthers(conversationId) : nullptr;
  // When nobody else has written in the conversation, its latest message of any sender serves as
  // the reference.
  if (!message && mDatabase) message = mDatabase->conversationLatestMessage(conversationId);
  if (!message) {
    error.setErrorCode(QVError::MESSAGE_INVALID);
    return;
  }
  mSlowMessageQueue->addTask([this, message] { sendMessageAckForConversation(message); });
}

// --- Recall ---

void QVChatManager::recallMessage(std::shared_ptr<QVMessage> message, QVError& error) {
  if (isIncomplete(message)) {
    error.setErrorCode(QVError::MESSAGE_INVALID);
    return;
  }
  asyncRecallMessage(message, error);
}

// Despite its name, this waits for the server's answer before it returns, and reports the outcome
// through error.
void QVChatManager::asyncRecallMessage(std::shared_ptr<QVMessage> message, QVError& error) {
  mainLog()->getErrorLogStream() << "asyncRecallMessage: " << (message ? message->msgId() : "");
  // Only a message that was sent successfully and has an id can be recalled; one still being sent
  // or failed is refused.
  if (!message || message->msgDirection() == QVMessage::RECEIVE || message->msgId().empty() ||
      message->status() != QVMessage::SUCCESS) {
    error.setErrorCode(QVError::MESSAGE_INVALID);
    return;
  }
  if (!readyToSend(error)) return;
  const std::string domain = message->chatType() != QVMessage::CHAT ? mGroupDomain : "";
  protocol::Message recall(
      protocol::JID(message->to(), "", domain, ""),
      new protocol::MessageBody(
          protocol::MessageBody::RECALL, protocol::JID(message->from()),
          protocol::JID(message->to()),
          static_cast<unsigned long long>(QVTimeUtil::intTimestamp(message->msgId()))),
      0);
  int code = 0;
  // The wait is keyed by the id of the recall frame, not by that of the message being recalled.
  // The lambda holds a reference to the local frame, so it must not be kept beyond this function.
  const QVSemaphoreTracker::Result result = sendAndWaitForAnswer(
      std::to_string(recall.messageId()),
      [this, &recall] { return mChatClient && mChatClient->send(recall, this, -1, true); }, code);
  // The code counts only if an answer came. NOTIFIED with 0 is success, NOTIFIED with 5 fails and
  // hands 5 to the caller, and any other result becomes SERVER_NOT_REACHABLE whatever the code
  // holds.
  if (result != QVSemaphoreTracker::NOTIFIED || code >= 1) {
    mainLog()->getErrorLogStream() << "asyncRecallMessage failed, error: " << code
                                   << " result:" << static_cast<int>(result);
    error.setErrorCode(result == QVSemaphoreTracker::NOTIFIED ? code
                                                              : QVError::SERVER_NOT_REACHABLE);
    return;
  }
  // Reached only once the server has accepted, so a failed recall leaves the local message in
  // place.
  removeRecalledMessage(message);
  error.setErrorCode(QVError::NO_ERROR);
}

void QVChatManager::removeRecalledMessage(const std::shared_ptr<QVMessage>& message) {
  const std::shared_ptr<QVConversation> conversation = mConversationManager->conversationWithType(
      message->conversationId(), conversationTypeFromMessageChatType(message->chatType()), true,
      true);
  // A loaded conversation does the removal itself; the database is addressed directly only when
  // there is none, and then the attachments have to be removed separately from the message.
  if (conversation) {
    conversation->removeMessage(message);
  } else if (mDatabase) {
    mDatabase->removeMessageAttachments(message);
    mDatabase->removeMessage(message->msgId());
  }
}

// --- Resend ---

void QVChatManager::resendMessage(std::shared_ptr<QVMessage> message) {
  // Before the checks, as for a first send.
  const unsigned long long session = mDatabase->session();
  // There is no error parameter here, so failures go to the message's callback, or to a null
  // callback when there is no message to take it from.
  if (isIncomplete(message)) {
    callbackError(message ? message->callback() : nullptr, message,
                  errorOf(QVError::MESSAGE_INVALID), false);
    return;
  }
  // Only the login is tested, not the connection, so a resend while offline still goes on to the
  // queue.
  if (!mSessionManager || !mSessionManager->isLoggedIn()) {
    callbackError(message->callback(), message, errorOf(QVError::USER_NOT_LOGGED_IN), false);
    return;
  }
  // As for a first send: a message of another sender would wait in the pool for ever, as
  // the send gives up on it without a word.
  if (!isLoginUser(message->from())) {
    callbackError(message->callback(), message, errorOf(QVError::MESSAGE_INVALID), false);
    return;
  }
  // Already in its conversation: only back into the pool and the queue. The status stays
  // as it is, so the send announces the change to delivering.
  insertMessageToPool(message);
  // Queued after the pool insertion, so the message is already in the pool when the send runs. The
  // session is the one read on entry, not read again here.
  queueSend(message, session);
}

}  // namespace quorvex

// The send pipeline: a message from the caller is stored, pooled and queued; on its queue
// thread its attachments are uploaded and it is sent, with bounded retries, until the
// server acknowledges it, refuses it, or the attempts are used up.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVConversationPrivate.h"
#include "QVDataReport.h"
#include "QVDatabase.h"
#include "QVError.h"
#include "QVJidUtil.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"
#include "QVTimeTag.h"
#include "QVTimeUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }
QVLog* messageLog() { return QVLog::getInstance(1); }

// Attempts of the attachment phase and of the send phase.
constexpr int kAttachmentAttempts = 2;
constexpr int kSendAttempts = 2;

bool hasFileBody(const std::shared_ptr<QVMessage>& message) {
  for (const auto& body : message->bodies()) {
    const auto type = body->type();
    if (type == QVMessageBody::IMAGE || type == QVMessageBody::VIDEO ||
        type == QVMessageBody::VOICE || type == QVMessageBody::FILE) {
      return true;
    }
  }
  return false;
}

std::shared_ptr<QVError> errorOf(int code) { return std::make_shared<QVError>(code, ""); }

// The description of the report of a message the server accepted whose row could not be
// written.
const char* const kSentButNotStored =
    "Database operation failed: the message was sent, but it could not be stored";

}  // namespace

// What a send keeps of the message as it was queued: the sender may log out, the server may
// rename the message, and the application may remove it (which lets the message go of its
// callback) meanwhile.
struct QVChatManager::SendTask {
  std::string msgId;
  std::string from;
  std::string domain;
  std::shared_ptr<QVCallback> callback;
  // The store's session when the send was queued: its row is written into that file only.
  unsigned long long session = 0;
  // What became of the row at the end; Removed: nothing of the message is written again.
  QVDatabase::SentRow row = QVDatabase::SentRow::Stored;
};

bool QVChatManager::isCommandMessage(std::shared_ptr<QVMessage> message) const {
  for (const auto& body : message->bodies()) {
    if (body && body->type() == QVMessageBody::COMMAND) return true;
  }
  return false;
}

std::shared_ptr<QVConversation> QVChatManager::getConversationOfMessage(
    std::shared_ptr<QVMessage> message, bool create) {
  return mConversationManager->conversationWithType(
      message->conversationId(), conversationTypeFromMessageChatType(message->chatType()),
      create, mSessionManager->loginState() != 0);
}

void QVChatManager::insertMessageToConversation(std::shared_ptr<QVMessage> message, bool create) {
  if (const auto conversation = getConversationOfMessage(message, create)) {
    conversation->appendMessage(message);
  } else {
    // On its way like a conversation's queued insert, so that its sender adds the row when
    // this insert fails, instead of taking the message for removed.
    const std::string msgId = message->msgId();
    const unsigned long long note = mDatabase->noteQueuedInsert(message);
    const bool inserted = mDatabase->insertQueuedMessage(message, msgId, note);
    mDatabase->settleQueuedInsert(msgId, note, !inserted);
  }
}

void QVChatManager::sendMessage(std::shared_ptr<QVMessage> message) {
  // Before the checks: the login they find is the one whose file this is.
  const unsigned long long session = mDatabase->session();
  if (!message || message->msgId().empty() || message->bodies().empty()) {
    callbackError(message ? message->callback() : nullptr, message,
                  errorOf(QVError::MESSAGE_INVALID), false);
    return;
  }
  // Before the sender: logged out, nobody is the login user, and the sender test would
  // call every message invalid.
  if (!mSessionManager->isLoggedIn()) {
    callbackError(message->callback(), message, errorOf(QVError::USER_NOT_LOGGED_IN), false);
    return;
  }
  if (!isLoginUser(message->from())) {
    callbackError(message->callback(), message, errorOf(QVError::MESSAGE_INVALID), false);
    return;
  }
  // The service's names are lower case: a one-to-one conversation is the peer's name so
  // spelt, and its messages are filed under it whatever spelling the application used.
  // Group and room ids are the service's own as they are.
  if (message->chatType() == QVMessage::CHAT) {
    message->setConversationId(QVStringUtil::lowercaseString(message->conversationId()));
  }
  const bool stored = !isCommandMessage(message);
  if (stored) insertMessageToConversation(message, true);
  insertMessageToPool(message);
  message->setStatus(QVMessage::DELIVERING);
  queueSend(message, session);
}

void QVChatManager::queueSend(const std::shared_ptr<QVMessage>& message,
                              unsigned long long session) {
  // A logout that began after the caller's checks wrote off what the pool held then, maybe
  // without this message, and a login since may have opened the file anew.
  if (!isLoginUser(message->from()) || mDatabase->session() != session) {
    eraseMessageFromPool(message);
    message->setStatus(QVMessage::FAIL);
    callbackError(message->callback(), message, errorOf(QVError::USER_NOT_LOGGED_IN), false);
    return;
  }
  const auto& queue = hasFileBody(message) ? mSlowMessageQueue : mFastMessageQueue;
  queue->addTask([this, message, callback = message->callback(), session] {
    asyncSendMessage(message, callback, session);
  });
}

void QVChatManager::asyncSendMessage(std::shared_ptr<QVMessage> message,
                                     std::shared_ptr<QVCallback> callback,
                                     unsigned long long session) {
  if (message->status() != QVMessage::DELIVERING) {
    message->setStatus(QVMessage::DELIVERING);
    callbackMessageStatusChanged(message, errorOf(QVError::NO_ERROR));
  }
  SendTask task;
  task.msgId = message->msgId();
  task.from = message->from();
  if (message->chatType() != QVMessage::CHAT) task.domain = mGroupDomain;
  task.callback = std::move(callback);
  task.session = session;

  if (prepareAttachments(message, task)) sendWithRetries(message, task);
  finishSend(message, task);
}

int QVChatManager::waitForConnection(bool reconnectFirst, const std::string& request,
                                     uint64_t abandoned) {
  // Shared with every other request that waits meanwhile: one connect serves them all, and
  // once connected, the connection's notice has ended the waits of the connections before.
  const int outcome =
      mSessionManager->awaitConnection(connectionWaitSeconds(), reconnectFirst, abandoned);
  if (outcome == QVSessionManager::OUTCOME_LOGGED_OUT) {
    mainLog()->getErrorLogStream() << request << " wait connect failed, user logout";
  } else if (outcome != QVSessionManager::OUTCOME_CONNECTED) {
    mainLog()->getErrorLogStream() << request
                                   << " wait connect timeout or disconnected, try again";
  }
  return outcome;
}

bool QVChatManager::isSendersLogin(const SendTask& task) const {
  return isLoginUser(task.from) && mDatabase->session() == task.session;
}

bool QVChatManager::prepareAttachments(const std::shared_ptr<QVMessage>& message,
                                       const SendTask& task) {
  bool first = true;
  for (int retry = kAttachmentAttempts; retry > 0;) {
    mainLog()->getErrorLogStream() << "asyncSendMessage: " << task.msgId << " retry = " << retry
                                   << " from = " << task.from;
    --retry;
    if (!isSendersLogin(task)) {
      mainLog()->getErrorLogStream()
          << "asyncSendMessage before upload attachments failed: user not login";
      return false;
    }
    if (!mSessionManager->isConnected()) {
      const int outcome = waitForConnection(first && mSessionManager->connectState() == 0,
                                            "asyncSendMessage before upload attachments");
      if (outcome == QVSessionManager::OUTCOME_LOGGED_OUT) return false;
      if (outcome != QVSessionManager::OUTCOME_CONNECTED) {
        first = false;
        continue;
      }
    }
    const auto configs = mConfigManager->getChatConfigs();
    if (!configs || !configs->getTransferAttachments()) return true;
    bool fatal = false;
    if (uploadAttachments(message, task.callback, retry != 0, fatal)) return true;
    if (fatal) return false;
  }
  return false;
}

void QVChatManager::sendWithRetries(const std::shared_ptr<QVMessage>& message, SendTask& task) {
  std::string errorText;
  QVTimeTag stopwatch;
  int code = 0;
  for (int trackerRetry = kSendAttempts; trackerRetry > 0;) {
    code = 0;
    stopwatch.start();
    mainLog()->getErrorLogStream() << "asyncSendMessage: " << task.msgId
                                   << " trackerRetry = " << trackerRetry;
    --trackerRetry;
    if (!isSendersLogin(task)) {
      mainLog()->getErrorLogStream() << "asyncSendMessage before send message failed: user logout";
      break;
    }
    if (!mSessionManager->isConnected()) {
      const int outcome = waitForConnection(true, "asyncSendMessage before send message");
      if (outcome == QVSessionManager::OUTCOME_LOGGED_OUT) break;
      if (outcome != QVSessionManager::OUTCOME_CONNECTED) continue;
    }

    uint64_t sentOn = 0;
    const auto result = sendOnce(message, task, code, sentOn);
    if (result == QVSemaphoreTracker::CANCELLED && code == kCancelledLogout) {
      errorText = "send message failed, user logout";
      mainLog()->getErrorLogStream() << "asyncSendMessage after send message failed, user logout";
      break;
    }
    if (result == QVSemaphoreTracker::CANCELLED) {
      errorText = "send message connect or disconnect";
      mainLog()->getErrorLogStream()
          << "asyncSendMessage after send message connect or disconnect, try again: "
          << trackerRetry;
      continue;
    }
    if (result == QVSemaphoreTracker::TIMEOUT) {
      errorText = "send message wait server ack timeout";
      stopwatch.stop();
      mainLog()->getErrorLogStream() << "asyncSendMessage after send message wait server ack "
                                        "timeout, reconnect and then try again: "
                                     << trackerRetry;
      // The connection that did not answer is replaced, unless another request has done so
      // already.
      if (waitForConnection(true, "asyncSendMessage after send message", sentOn) ==
          QVSessionManager::OUTCOME_LOGGED_OUT) {
        break;
      }
      continue;
    }
    if (code < 1) {
      sendSucceeded(message, task);
    } else {
      sendRefused(message, task, code, errorText);
    }
    break;
  }
  if (stopwatch.timeSpent() < 0) stopwatch.stop();
  QVDataReport::get_instance()->reportWithMsyncMessageEvent(
      static_cast<int>(stopwatch.timeSpent()), static_cast<short>(code), errorText,
      message->msgId());
}

QVSemaphoreTracker::Result QVChatManager::sendOnce(const std::shared_ptr<QVMessage>& message,
                                                   const SendTask& task, int& code,
                                                   uint64_t& sentOn) {
  const protocol::JID to =
      QVJidUtil::jidFromFullString(message->to(), mConfigManager->appKey(), task.domain);
  protocol::Message node(to, nullptr,
                         static_cast<unsigned long long>(QVTimeUtil::intTimestamp(task.msgId)));
  node.setFrom(protocol::JID(task.from, "", task.domain, mConfigManager->clientResource()));
  message->setTo(to.userName());
  translateMessage(message, node);
  return sendAndWaitForAnswer(std::to_string(node.messageId()),
                              [this, &node] {
                                return mChatClient && mChatClient->send(node, this, -1, true);
                              },
                              code, &sentOn);
}

void QVChatManager::sendSucceeded(const std::shared_ptr<QVMessage>& message, SendTask& task) {
  const long long delay = QVTimeUtil::intTimestamp() - message->localTime();
  messageLog()->getMsgLogStream() << "msg sent, msgId: " << message->msgId()
                                  << " delay: " << delay;
  // The server has it, and the peer will have it, whatever becomes of the row.
  message->setStatus(QVMessage::SUCCESS);
  // Told sent only once its row says so, with the server's id, in the one durable commit of
  // the send (which takes the row along when its queued insert has not run yet): a message
  // reported sent survives whatever comes next. After a logout the file is no longer the
  // sender's.
  if (!isCommandMessage(message) && isSendersLogin(task)) storeSuccess(message, task);
  if (task.row != QVDatabase::SentRow::Failed) {
    callbackSuccess(task.callback, message, false);
    return;
  }
  mainLog()->getErrorLogStream() << "asyncSendMessage: " << message->msgId()
                                 << " sent, but its row could not be written";
  // Not a failure to send, which would invite a resend that the peer gets twice: code 3,
  // and the message stays SUCCESS.
  callbackError(task.callback, message,
                std::make_shared<QVError>(QVError::DATABASE_OPERATION_FAILED,
                                          kSentButNotStored),
                false);
}

void QVChatManager::storeSuccess(const std::shared_ptr<QVMessage>& message, SendTask& task) {
  const auto firstTry = std::chrono::steady_clock::now();
  storeSuccessRow(message, task);
  if (task.row != QVDatabase::SentRow::Failed) return;
  mainLog()->getErrorLogStream() << "asyncSendMessage: " << message->msgId()
                                 << " sent, its row is written once more after the busy timeout";
  // On the answer waits' tracker, so that a logout or the manager's end stops it; a
  // connection's notice does not.
  const auto retry = firstTry + mDatabase->busyTimeout();
  const std::string key = "store " + task.msgId;
  for (auto now = std::chrono::steady_clock::now(); now < retry;
       now = std::chrono::steady_clock::now()) {
    int code = 0;
    const long ms = static_cast<long>(
        std::chrono::ceil<std::chrono::milliseconds>(retry - now).count());
    if (mSemaphoreTracker->wait(key, code, ms) == QVSemaphoreTracker::CANCELLED &&
        code == kCancelledLogout) {
      return;
    }
  }
  if (!isSendersLogin(task)) return;
  storeSuccessRow(message, task);
}

void QVChatManager::storeSuccessRow(const std::shared_ptr<QVMessage>& message, SendTask& task) {
  task.row = mDatabase->storeSentMessage(message, task.msgId, Durability::Durable, task.session);
  if (task.row != QVDatabase::SentRow::Queued) return;
  // Its insert waits behind a clear of its conversation: once that insert has written the
  // row, after the clear, this commit makes it durable.
  mConversationManager->waitForQueuedWrites();
  task.row = mDatabase->storeSentMessage(message, task.msgId, Durability::Durable, task.session);
  if (task.row == QVDatabase::SentRow::Queued) task.row = QVDatabase::SentRow::Failed;
}

void QVChatManager::sendRefused(const std::shared_ptr<QVMessage>& message, const SendTask& task,
                                int code, std::string& errorText) {
  mainLog()->getErrorLogStream() << "asyncSendMessage failed, error: " << code;
  messageLog()->getMsgLogStream() << "send msg failed, msgId: " << message->msgId()
                                  << " error: " << code;
  message->setStatus(QVMessage::FAIL);
  const auto error = errorOf(code);
  errorText = error->mDescription;
  callbackError(task.callback, message, error, false);
}

void QVChatManager::finishSend(const std::shared_ptr<QVMessage>& message, SendTask& task) {
  // After a logout the logout handling owns the pool and the rows, and nothing reports: the
  // message lets go of its callback as after a final report.
  if (!isSendersLogin(task)) {
    message->releaseCallback(task.callback);
    return;
  }
  if (message->status() == QVMessage::DELIVERING) {
    message->setStatus(QVMessage::FAIL);
    callbackError(task.callback, message, errorOf(QVError::SERVER_NOT_REACHABLE), false);
  }
  eraseMessageFromPool(message);
  if (isCommandMessage(message)) return;
  // A success was written before it was reported.
  if (message->status() != QVMessage::SUCCESS) {
    task.row = mDatabase->storeSentMessage(message, task.msgId, Durability::Lazy, task.session);
  }
  // Nor does its conversation take it back, nor is one made again for it. (Queued: its
  // insert writes it as it is now.)
  if (task.row == QVDatabase::SentRow::Removed) return;
  if (const auto conversation = getConversationOfMessage(message, false)) {
    conversation->privateState()->updateConversation({message}, false);
  } else {
    getConversationOfMessage(message, true);
  }
}

}  // namespace quorvex

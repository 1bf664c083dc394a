// The listener registry, the event posts and their delivery on the callback thread, and the
// result reports of message operations.
#include <functional>
#include <memory>
#include <utility>

#include "QVChatManager.h"
#include "QVDatabase.h"
#include "QVLog.h"

namespace quorvex {

namespace {

Logstream errorLine() { return QVLog::getInstance(0)->getErrorLogStream(); }

// What a received page brought is its user's only while the file it was handled with is open
// (QVDatabase::session): an event that waited on the callback thread (behind a group look-up,
// say) past her logout would make the next user's conversations and rows and tell his
// listeners. It is dropped then: the messages it announced are in her file, but the marks it
// would have made there (read receipts, conversation read acknowledgements) are lost.
std::function<void()> ofItsFile(const std::shared_ptr<QVDatabase>& database,
                                std::function<void()> task) {
  return QVDatabase::boundToSession(
      database, std::move(task),
      "QVChatManager::postEvent: a received event of a file closed since is dropped");
}

}  // namespace

// --- Registry ---

void QVChatManager::addListener(QVChatManagerListener* listener) {
  if (!listener) return;
  std::lock_guard<std::recursive_mutex> lock(mListenerMutex);
  mListeners.insert(listener);
}

void QVChatManager::removeListener(QVChatManagerListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(mListenerMutex);
  mListeners.erase(listener);
}

void QVChatManager::clearListeners() {
  std::lock_guard<std::recursive_mutex> lock(mListenerMutex);
  mListeners.clear();
}

// --- Delivery ---

void QVChatManager::postEvent(std::function<void()> task) {
  mEventGuard.post(mCallbackThread, std::move(task));
}

void QVChatManager::deliver(const Delivery& call, const std::function<void()>& work) {
  // Outside the lock: the work may wait on the group service for minutes, and the lock is
  // what the script's thread needs to add or remove a listener and the connection thread
  // to deliver a group read-acknowledgement notice.
  if (work) work();
  std::lock_guard<std::recursive_mutex> lock(mListenerMutex);
  // A listener may change the set from inside its call: the walk goes over a copy, and
  // one removed meanwhile is skipped.
  const Listeners snapshot = mListeners;
  for (QVChatManagerListener* listener : snapshot) {
    if (mListeners.count(listener) == 0) continue;
    call(listener);
  }
}

// --- Event posts ---

void QVChatManager::callbackReceievedMessages(const Messages& messages, bool isRoaming) {
  postEvent(ofItsFile(mDatabase, [this, messages, isRoaming] {
    if (!receivedMessagesWork(messages, isRoaming)) return;
    deliver([&](QVChatManagerListener* listener) { listener->onReceiveMessages(messages); });
  }));
}

void QVChatManager::callbackReceievedCmdMessages(const Messages& messages) {
  postEvent(ofItsFile(mDatabase, [this, messages] {
    deliver([&](QVChatManagerListener* listener) { listener->onReceiveCmdMessages(messages); },
            [] { errorLine() << "callbackReceievedCmdMessages"; });
  }));
}

void QVChatManager::callbackMessageStatusChanged(std::shared_ptr<QVMessage> message,
                                                 std::shared_ptr<QVError> error) {
  postEvent([this, message, error] {
    deliver([&](QVChatManagerListener* listener) {
      listener->onMessageStatusChanged(message, error);
    });
  });
}

void QVChatManager::callbackMessageAttachmentsStatusChanged(std::shared_ptr<QVMessage> message,
                                                            std::shared_ptr<QVError> error) {
  postEvent([this, message, error] {
    deliver([&](QVChatManagerListener* listener) {
      listener->onMessageAttachmentsStatusChanged(message, error);
    });
  });
}

void QVChatManager::callbackMessageHasReadReceipts(const Messages& messages) {
  postEvent(ofItsFile(mDatabase, [this, messages] {
    deliver([&](QVChatManagerListener* listener) { listener->onReceiveHasReadAcks(messages); },
            [&] { readReceiptsWork(messages); });
  }));
}

void QVChatManager::callbackGroupReadAckReceipts(
    const std::vector<std::shared_ptr<QVGroupReadAck>>& acks) {
  postEvent(ofItsFile(mDatabase, [this, acks] {
    deliver([&](QVChatManagerListener* listener) { listener->onReceiveGroupReadAcks(acks); });
  }));
}

void QVChatManager::callbackMessageDeliveryReceipts(const Messages& messages) {
  postEvent(ofItsFile(mDatabase, [this, messages] {
    deliver([&](QVChatManagerListener* listener) {
      listener->onReceiveHasDeliveredAcks(messages);
    });
  }));
}

void QVChatManager::callbackReceievedRecallMessages(const Messages& messages) {
  postEvent(ofItsFile(mDatabase, [this, messages] {
    deliver([&](QVChatManagerListener* listener) { listener->onReceiveRecallMessages(messages); },
            [] { errorLine() << "callbackReceievedRecallMessages"; });
  }));
}

void QVChatManager::callbackConversationHasReadReceipts(const std::string& from,
                                                        const std::string& to) {
  postEvent(ofItsFile(mDatabase, [this, from, to] {
    deliver([&](QVChatManagerListener* listener) {
      listener->onReceiveConversationReadAck(from, to);
    },
            [&] { conversationReadReceiptsWork(from, to); });
  }));
}

void QVChatManager::onUpdateConversationList(const Conversations& conversations) {
  postEvent([this, conversations] {
    deliver([&](QVChatManagerListener* listener) {
      listener->onUpdateConversationList(conversations);
    });
  });
}

void QVChatManager::callbackReceievedPrivateMessages(const Messages& messages) {
  postEvent(ofItsFile(mDatabase, [this, messages] {
    deliver([&](QVChatManagerListener* listener) {
      listener->onReceivePrivateMessages(messages);
    },
            [] { errorLine() << "callbackReceievedPrivateMessages"; });
  }));
}

// --- Result reports ---

void QVChatManager::reportStatus(std::shared_ptr<QVMessage> message,
                                 std::shared_ptr<QVError> error, bool isAttachment) {
  if (isAttachment) {
    callbackMessageAttachmentsStatusChanged(std::move(message), std::move(error));
  } else {
    callbackMessageStatusChanged(std::move(message), std::move(error));
  }
}

void QVChatManager::callbackError(std::shared_ptr<QVCallback> callback,
                                  std::shared_ptr<QVMessage> message,
                                  std::shared_ptr<QVError> error, bool isAttachment) {
  if (!callback) {
    reportStatus(std::move(message), std::move(error), isAttachment);
    return;
  }
  postEvent([this, callback, message, error, isAttachment] {
    if (!callback->onFail(error)) reportStatus(message, error, isAttachment);
  });
  if (message) message->releaseCallback(callback);
}

void QVChatManager::callbackSuccess(std::shared_ptr<QVCallback> callback,
                                    std::shared_ptr<QVMessage> message, bool isAttachment) {
  auto noError = std::make_shared<QVError>(QVError::NO_ERROR, "");
  if (!callback) {
    reportStatus(std::move(message), std::move(noError), isAttachment);
    return;
  }
  postEvent([this, callback, message, noError, isAttachment] {
    if (!callback->onSuccess()) reportStatus(message, noError, isAttachment);
  });
  if (message) message->releaseCallback(callback);
}

void QVChatManager::callbackProgress(std::shared_ptr<QVCallback> callback,
                                     std::shared_ptr<QVMessage> /*message*/, int progress) {
  if (!callback) return;
  postEvent([callback, progress] { callback->onProgress(progress); });
}

}  // namespace quorvex

// History requests on the connection and the pages the server answers them with, which
// fill the conversation's history cache.
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ChatClient.h"
#include "Message.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"
#include "QVTimeUtil.h"
#include "SyncDL.h"

namespace quorvex {

namespace {

// Counts sends and failed waits for a connection alike, since sendRoamingRequest takes one off
// before either.
const int kHistoryAttempts = 2;

Logstream errorLine() { return QVLog::getInstance(0)->getErrorLogStream(); }

// A key as the wire carries it: 0 (none) for an empty or malformed text.
unsigned long long keyValue(const std::string& text) {
  // Checked before converting because strtoull alone is more lenient: it would read "12a" as 12
  // and wrap "-1" round to the largest value.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  // strtoull reports overflow only through errno and never resets it, so a stale ERANGE would turn
  // a good key into 0.
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : value;
}

}  // namespace

// --- The caches ---

std::shared_ptr<QVRoamingMessageObject> QVChatManager::getRoamingMessageObjectWithConversationId(
    const std::string& conversationId, bool createIfNotExist) {
  // Lowercased so that spellings differing only in case share one cache.
  const std::string key = QVStringUtil::lowercaseString(conversationId);
  std::shared_ptr<QVRoamingMessageObject> cache;
  // Lookup and insertion share one hold of the lock; otherwise two threads could each make a cache
  // for the same conversation and one would be lost.
  synchronize(mRoamingMessageObjects, [&] {
    const auto found = mRoamingMessageObjects.find(key);
    if (found != mRoamingMessageObjects.end()) {
      cache = found->second;
    } else if (createIfNotExist) {
      cache = std::make_shared<QVRoamingMessageObject>();
      mRoamingMessageObjects.insert({key, cache});
    }
  });
  // Null only when there is no cache and createIfNotExist is false, so callers passing true use
  // the result unchecked.
  return cache;
}

void QVChatManager::cacheRoamingMessage(const std::string& conversationId,
                                        std::shared_ptr<QVMessage> message) {
  getRoamingMessageObjectWithConversationId(conversationId, true)->insertMessage(message);
}

void QVChatManager::clearRoamingMessageObjects() {
  synchronize(mRoamingMessageObjects, [this] {
    // Emptied as well as dropped from the map: whoever still holds a cache's shared pointer would
    // otherwise keep the old messages.
    for (const auto& entry : mRoamingMessageObjects) entry.second->clearAllMessage();
    mRoamingMessageObjects.clear();
  });
}

// --- Requests and answers ---

void QVChatManager::sendRoamingRequest(std::shared_ptr<QVMessage> request,
                                       const std::string& startKey,
                                       const std::string& lastFullRoamKey, QVError& error) {
  const std::string domain =
      request->chatType() == QVMessage::CHAT ? mConfigManager->chatDomain() : mGroupDomain;
  // Remembered so that each attempt can tell whether this user is still the one logged in.
  const std::string user = loginUser();
  const unsigned long long start = keyValue(startKey);
  const unsigned long long lastFull = keyValue(lastFullRoamKey);
  // The count drops inside the body, ahead of every wait, so each `continue` has used up an
  // attempt: the passes log 2, then 1, and the loop ends.
  for (int attempts = kHistoryAttempts; attempts > 0;) {
    if (!isLoginUser(user)) {
      errorLine() << "fetchHistory failed: user logout";
      error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
      return;
    }
    errorLine() << "fetchHistory: " << request->msgId() << " trackerRetry = " << attempts;
    --attempts;
    // As a send does: a request that cannot be written would use up its attempt at once.
    if (!mSessionManager->isConnected()) {
      const int outcome =
          waitForConnection(mSessionManager->connectState() == 0, "fetchHistory");
      if (outcome == QVSessionManager::OUTCOME_LOGGED_OUT) break;
      if (outcome != QVSessionManager::OUTCOME_CONNECTED) continue;
    }
    protocol::Message node(protocol::JID(request->to(), mConfigManager->appKey(), domain, ""),
                           nullptr,
                           static_cast<unsigned long long>(QVTimeUtil::intTimestamp(request->msgId())));
    translateMessage(request, node);
    int code = 0;
    uint64_t sentOn = 0;
    // The wait is keyed by the node's own id. `sentOn` is handed to waitForConnection after a
    // timeout, so that a connection already replaced is not replaced again.
    const QVSemaphoreTracker::Result result = sendAndWaitForAnswer(
        std::to_string(node.messageId()),
        [&] { return mChatClient && mChatClient->send(node, start, lastFull, this, -1, true); },
        code, &sentOn);
    if (result == QVSemaphoreTracker::NOTIFIED) {
      // An answer with a code below 1 is success and leaves `error` untouched; the messages
      // themselves reach the cache through processRoamingSync.
      if (code < 1) return;
      errorLine() << "fetchHistory failed, error: " << code;
      error.setErrorCode(code, "");
      return;
    }
    if (result == QVSemaphoreTracker::CANCELLED && code == kCancelledLogout) {
      errorLine() << "fetchHistory failed, user logout";
      break;
    }
    if (result == QVSemaphoreTracker::CANCELLED) {
      errorLine() << "fetchHistory connect or disconnect, try again: " << attempts;
      continue;
    }
    if (result != QVSemaphoreTracker::TIMEOUT) break;
    errorLine() << "fetchHistory wait server response timeout, reconnect and then try again: "
                << attempts;
    // The connection that did not answer is replaced, unless another request has done so
    // already.
    if (waitForConnection(true, "fetchHistory", sentOn) == QVSessionManager::OUTCOME_LOGGED_OUT) {
      break;
    }
  }
  // Reached by every `break` and by running out of attempts. An error already set by the caller is
  // kept.
  if (error.mErrorCode == QVError::NO_ERROR) error.setErrorCode(QVError::SERVER_UNKNOWN_ERROR, "");
}

void QVChatManager::processRoamingSync(const protocol::SyncDL& downlink) {
  const std::string conversationId =
      QVStringUtil::lowercaseString(protocol::JID(downlink.queue()).userName());
  if (conversationId.empty()) return;
  if (downlink.metaSize() > 0) {
    // `owned` keeps the copies alive for the call, while handleMessageList sees plain pointers;
    // these stay valid as the vector grows because each copy has its own heap allocation.
    std::vector<std::unique_ptr<protocol::Message>> owned;
    std::vector<protocol::Message*> messages;
    for (int i = 0; i < downlink.metaSize(); ++i) {
      owned.push_back(std::make_unique<protocol::Message>(downlink.meta(i)));
      messages.push_back(owned.back().get());
    }
    handleMessageList(messages, true, conversationId);
  }
  // An empty page can still carry the end mark or a next key, so both are handled outside the size
  // check, after any messages are cached.
  if (downlink.isLast()) {
    getRoamingMessageObjectWithConversationId(conversationId, true)->setIsLast(true);
  }
  // 0 means no key, as in keyValue, and leaves the earlier key standing. Others are kept as
  // decimal text that keyValue can read back: 1234 becomes "1234".
  if (downlink.nextKey() != 0) {
    getRoamingMessageObjectWithConversationId(conversationId, true)
        ->setRoamingKey(std::to_string(downlink.nextKey()));
  }
}

}  // namespace quorvex

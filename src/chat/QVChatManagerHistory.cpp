// History pages for the caller: served from the conversation's history cache while it holds
// enough, fetched from the server otherwise; and the searches across every conversation.
#include <algorithm>
#include <memory>
#include <string>

#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVConversationPrivate.h"
#include "QVDatabase.h"
#include "QVStringUtil.h"
#include "QVTextMessageBody.h"

namespace quorvex {

namespace {

// A search across every conversation never asks the database for more than this.
const int kMaxSearchCount = 400;
const char kHistoryRequestText[] = "roam";

}  // namespace

QVCursorResultRaw<std::shared_ptr<QVMessage>> QVChatManager::fetchHistoryMessages(
    const std::string& conversationId, QVConversation::QVConversationType type, QVError& error,
    int pageSize, const std::string& startMsgId) {
  Messages page;
  std::string cursor;
  const std::string key = QVStringUtil::lowercaseString(conversationId);
  std::shared_ptr<QVRoamingMessageObject> cache =
      getRoamingMessageObjectWithConversationId(key, true);
  // Another fetch of this conversation is running: it owns the cache until it ends.
  if (!cache->beginRoaming()) return {page, cursor};
  const int count = cache->getMessageCount();
  if (count >= 1 && cache->isBeginWithMessageId(startMsgId)) {
    // The cursor's message closed the previous page.
    cache->deleteMessage(startMsgId);
    if (count > pageSize) {
      getHistoryFromRoamingCache(cache, page, pageSize);
      cursor = cache->getFirstMessageId();
    } else if (cache->getIsLast()) {
      getHistoryFromRoamingCache(cache, page, pageSize);
      cache->clearAllMessage();
    } else {
      const std::string startKey = cache->getRoamingKey();
      cache->setRoamingKey("");
      fetchHistoryFromServer(cache, key, type, error, pageSize, startKey, "", page, cursor);
    }
  } else {
    cache->clearAllMessage();
    cache->setIsLast(false);
    cache->setRoamingKey("");
    fetchHistoryFromServer(cache, key, type, error, pageSize, startMsgId, "", page, cursor);
  }
  cache->setIsRoaming(false);
  return {page, cursor};
}

void QVChatManager::fetchHistoryFromServer(std::shared_ptr<QVRoamingMessageObject>& cache,
                                           const std::string& key,
                                           QVConversation::QVConversationType type,
                                           QVError& error, int pageSize, std::string startKey,
                                           const std::string& lastFullRoamKey, Messages& page,
                                           std::string& cursor) {
  int count = 0;
  do {
    count = cache->getMessageCount();
    const std::string nextKey = cache->getRoamingKey();
    if (!nextKey.empty()) {
      startKey = nextKey;
      cache->setRoamingKey("");
    }
    auto request = QVMessage::createSendMessage(
        loginUser(), key, std::make_shared<QVTextMessageBody>(kHistoryRequestText),
        QVMessage::CHAT);
    request->setChatType(static_cast<QVMessage::QVChatType>(type));
    sendRoamingRequest(request, startKey, lastFullRoamKey, error);
    // An answer that brought no message and no key of its own moves nothing: asking again
    // would get it again.
    const std::string answeredKey = cache->getRoamingKey();
    if (error.mErrorCode == QVError::NO_ERROR && cache->getMessageCount() == count &&
        (answeredKey.empty() || answeredKey == startKey)) {
      cache->setIsLast(true);
    }
  } while (count - 1 < pageSize && !cache->getIsLast() && error.mErrorCode == QVError::NO_ERROR);
  if (error.mErrorCode != QVError::NO_ERROR) return;
  // Judged on what the cache holds now: a last answer may have brought more than a page,
  // and the messages the page leaves are still to be served.
  const bool moreThanAPage = cache->getMessageCount() > pageSize;
  getHistoryFromRoamingCache(cache, page, pageSize);
  cursor = moreThanAPage ? cache->getFirstMessageId() : std::string();
}

void QVChatManager::getHistoryFromRoamingCache(std::shared_ptr<QVRoamingMessageObject>& cache,
                                               Messages& out, int count) {
  const Messages served = cache->getMessagesAfterIndex(cache->getMessageCount() - count, true);
  Messages toStore;
  for (const std::shared_ptr<QVMessage>& message : served) {
    out.push_back(message);
    if (isCommandMessage(message)) continue;
    if (mDatabase && !mDatabase->isMessageAlreadyExist(message->msgId())) {
      toStore.push_back(message);
    }
  }
  if (toStore.empty()) return;
  // Looked up before the rows go in: a conversation cached by then has counted none of them,
  // one made later counts them from the file.
  const std::shared_ptr<QVConversation> conversation =
      getConversationOfMessage(toStore.front(), false);
  if (!mDatabase->insertMessages(toStore, true) || !conversation) return;
  conversation->privateState()->updateConversation(toStore, true);
}

std::shared_ptr<QVMessage> QVChatManager::getMessage(const std::string& msgId) {
  return mDatabase ? mDatabase->loadMessage(msgId) : nullptr;
}

QVChatManager::Messages QVChatManager::loadMoreMessages(
    long long timestamp, QVMessageBody::QVMessageBodyType type, int count, const std::string& from,
    QVConversation::QVMessageSearchDirection direction) {
  if (!mDatabase) return {};
  return mDatabase->loadMoreConversationMessages("", timestamp, type,
                                                 std::min(count, kMaxSearchCount), from, direction);
}

QVChatManager::Messages QVChatManager::loadMoreMessages(
    long long timestamp, const std::string& keywords, int count, const std::string& from,
    QVConversation::QVMessageSearchDirection direction) {
  if (!mDatabase) return {};
  return mDatabase->loadMoreConversationMessages("", timestamp, keywords,
                                                 std::min(count, kMaxSearchCount), from, direction);
}

}  // namespace quorvex

// What received messages and acknowledgements do once their events reach the callback
// thread (conversations created or updated, read marks, thumbnail downloads queued), which
// conversations received messages may touch, and the group read-acknowledgement notices.
#include <memory>
#include <string>

#include "QVChatConfigs.h"
#include "QVChatJsonReader.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVConversationManager.h"
#include "QVConversationPrivate.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

Logstream errorLine() { return QVLog::getInstance(0)->getErrorLogStream(); }

// Under the map's own lock: another thread may replace the map meanwhile.
template <class Map>
bool holdsKey(Map& map, const std::string& key) {
  bool found = false;
  synchronize(map, [&] { found = map.find(key) != map.end(); });
  return found;
}

template <class Map>
bool isEmpty(Map& map) {
  bool empty = true;
  synchronize(map, [&] { empty = map.empty(); });
  return empty;
}

}  // namespace

// --- Which conversations received messages may touch ---

bool QVChatManager::shouldCreateConversationForMessage(std::shared_ptr<QVMessage> message) {
  if (!message || message->chatType() == QVMessage::CHAT) return true;
  QVMyGroupsInterface* groups = mGroupManager.load();
  if (groups && isEmpty(mJoinedGroups)) {
    QVError error;
    onUpdateMyGroupList(groups->allMyGroups(error));
  }
  const std::string id = message->conversationId();
  if (holdsKey(mJoinedGroups, id)) return true;
  if (holdsKey(mJoinedChatrooms, id)) {
    message->setChatType(QVMessage::CHAT_ROOM);
    return true;
  }
  if (message->chatType() == QVMessage::CHAT_ROOM || !groups) return false;
  QVError error;
  const std::shared_ptr<QVGroup> group = groups->fetchGroupSpecification(id, error, false);
  if (!group || error.mErrorCode != QVError::NO_ERROR || group->groupMemberType() == -1) {
    return false;
  }
  groups->insertMyGroup(group);
  return true;
}

bool QVChatManager::isAutoDownloadMessage(std::shared_ptr<QVMessage> message) const {
  if (!message || !mConfigManager) return false;
  for (const std::shared_ptr<QVMessageBody>& body : message->bodies()) {
    if (!body) continue;
    const QVMessageBody::QVMessageBodyType kind = body->type();
    if (kind != QVMessageBody::IMAGE && kind != QVMessageBody::VIDEO &&
        kind != QVMessageBody::VOICE) {
      continue;
    }
    const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
    return configs && configs->getAutoDownloadThumbnail();
  }
  return false;
}

// --- Work of the events on the callback thread ---

bool QVChatManager::receivedMessagesWork(const Messages& messages, bool isRoaming) {
  if (messages.empty()) return false;
  const std::shared_ptr<QVMessage>& first = messages.front();
  const bool shouldCreate = shouldCreateConversationForMessage(first);
  errorLine() << "callbackReceievedMessages : shouldCreate : " << (shouldCreate ? 1 : 0);
  // A joined room's messages may come as group messages: the whole list is the room's.
  if (first->chatType() == QVMessage::CHAT_ROOM) {
    for (const std::shared_ptr<QVMessage>& message : messages) {
      message->setChatType(QVMessage::CHAT_ROOM);
    }
  }
  const std::shared_ptr<QVChatConfigs> configs =
      mConfigManager ? mConfigManager->getChatConfigs() : nullptr;
  if (configs && configs->getTransferAttachments()) {
    for (const std::shared_ptr<QVMessage>& message : messages) {
      if (!isAutoDownloadMessage(message)) continue;
      mDownloadThumbnailAttachmentsQueue->addTask(
          [this, message, shouldCreate] { downloadAttachments(message, true, shouldCreate); });
    }
  }
  if (!shouldCreate) return false;
  const std::shared_ptr<QVConversation> conversation = getConversationOfMessage(first, false);
  if (!conversation) {
    // Made from the file, which holds what is stored of the messages already.
    getConversationOfMessage(first, true);
  } else if (!isRoaming) {
    // A history page is counted by the fetch that stores it, and only what it stores.
    conversation->privateState()->updateConversation(messages, true);
  }
  return !isRoaming;
}

void QVChatManager::readReceiptsWork(const Messages& messages) {
  if (messages.empty()) return;
  const bool shouldCreate = shouldCreateConversationForMessage(messages.front());
  errorLine() << "callbackGroupReadAckReceipts : shouldCreate : " << (shouldCreate ? 1 : 0);
  for (const std::shared_ptr<QVMessage>& message : messages) {
    const std::shared_ptr<QVConversation> conversation =
        getConversationOfMessage(message, shouldCreate);
    errorLine() << "callbackGroupReadAckReceipts : markMessageAsRead";
    // A conversation that neither exists nor may be made has nothing to mark; the
    // listeners still hear of the acknowledgement.
    if (conversation) conversation->markMessageAsRead(message->msgId(), true);
  }
}

void QVChatManager::conversationReadReceiptsWork(const std::string& from, const std::string& to) {
  errorLine() << "callbackConversationHasReadReceipts";
  if (QVStringUtil::lowercaseString(from) == loginUser()) {
    // The user read the conversation on another device.
    const auto conversation =
        mConversationManager->conversationWithType(to, QVConversation::CHAT, false, true);
    if (!conversation) return;
    errorLine() << "callbackConversationHasReadReceipts conversation exist";
    conversation->markAllMessagesAsRead(true);
    return;
  }
  // The peer read the user's messages.
  const auto conversation =
      mConversationManager->conversationWithType(from, QVConversation::CHAT, false, true);
  if (!conversation) return;
  errorLine() << "callbackConversationHasReadReceipts conversation 1v1 exist";
  conversation->markAllSendMessagesAsReadAck(true, true);
}

// --- Group read-acknowledgement notices, on the connection thread ---

void QVChatManager::handleGroupReadAckStr(std::string text) {
  QVLog::getInstance(0)->getDebugLogStream() << "this is group message read ack " << text;
  QVChatJsonReader::Counts counts;
  if (!QVChatJsonReader::readGroupAckNotice(text, counts)) return;
  bool changed = false;
  for (const auto& entry : counts) {
    const std::shared_ptr<QVMessage> message = findMessage(entry.first);
    if (!message || !mDatabase) continue;
    mDatabase->updateGroupReadAckCount(message, entry.second, true);
    changed = true;
  }
  if (!changed) return;
  deliver([](QVChatManagerListener* listener) { listener->onUpdateGroupReadAcks(); });
}

}  // namespace quorvex

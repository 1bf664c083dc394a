// History from the server and searches across every conversation.
#include "QVChatManager.h"

namespace quorvex {

// History and searches are not built yet: every answer is empty.
QVCursorResultRaw<std::shared_ptr<QVMessage>> QVChatManager::fetchHistoryMessages(
    const std::string& /*conversationId*/, QVConversation::QVConversationType /*type*/,
    QVError& /*error*/, int /*pageSize*/, const std::string& /*startMsgId*/) {
  return {};
}

void QVChatManager::cacheRoamingMessage(const std::string& /*conversationId*/,
                                        std::shared_ptr<QVMessage> /*message*/) {}

std::shared_ptr<QVMessage> QVChatManager::getMessage(const std::string& /*msgId*/) {
  return nullptr;
}

QVChatManager::Messages QVChatManager::loadMoreMessages(
    long long /*timestamp*/, QVMessageBody::QVMessageBodyType /*type*/, int /*count*/,
    const std::string& /*from*/, QVConversation::QVMessageSearchDirection /*direction*/) {
  return {};
}

QVChatManager::Messages QVChatManager::loadMoreMessages(
    long long /*timestamp*/, const std::string& /*keywords*/, int /*count*/,
    const std::string& /*from*/, QVConversation::QVMessageSearchDirection /*direction*/) {
  return {};
}

}  // namespace quorvex

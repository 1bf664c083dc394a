// Read acknowledgements, recall and resend.
#include "QVChatManager.h"

namespace quorvex {

// Acknowledgements, recall and resend are not built yet: these do nothing.
void QVChatManager::sendReadAckForMessage(std::shared_ptr<QVMessage> /*message*/) {}

void QVChatManager::sendReadAckForGroupMessage(std::shared_ptr<QVMessage> /*message*/,
                                               std::string /*content*/) {}

void QVChatManager::sendReadAckForConversation(const std::string& /*conversationId*/,
                                               QVError& /*error*/) {}

void QVChatManager::recallMessage(std::shared_ptr<QVMessage> /*message*/, QVError& /*error*/) {}

void QVChatManager::resendMessage(std::shared_ptr<QVMessage> /*message*/) {}

}  // namespace quorvex

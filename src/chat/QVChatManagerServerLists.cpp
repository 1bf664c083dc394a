// Lists the service keeps: the read acknowledgements of a group message and the user's
// conversations.
#include "QVChatManager.h"

namespace quorvex {

// The REST queries are not built yet: every answer is empty.
QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>> QVChatManager::fetchGroupReadAcks(
    const std::string& /*msgId*/, const std::string& /*groupId*/, QVError& /*error*/,
    int /*pageSize*/, int* /*totalCount*/, const std::string& /*startAckId*/) {
  return {};
}

QVChatManager::Conversations QVChatManager::getConversationsFromServer(QVError& /*error*/) {
  return {};
}

}  // namespace quorvex

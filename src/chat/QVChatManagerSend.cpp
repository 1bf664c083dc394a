// Sending messages and the server's answers to tracked sends.
#include "QVChatManager.h"

namespace quorvex {

// The send pipeline is not built yet: nothing is sent and no answer is awaited.
void QVChatManager::sendMessage(std::shared_ptr<QVMessage> /*message*/) {}

void QVChatManager::handleSync(const protocol::SyncDL& /*answer*/) {}

}  // namespace quorvex

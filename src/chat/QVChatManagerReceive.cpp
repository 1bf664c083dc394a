// Received messages and acknowledgements: the protocol handlers on the connection thread and
// the work their events do on the callback thread before the listeners hear them.
#include "QVChatManager.h"

namespace quorvex {

// The receive pipeline is not built yet: received lists and notices are not looked at.
void QVChatManager::handleMessageList(const std::vector<protocol::Message*>& /*messages*/,
                                      bool /*isRoaming*/, std::string /*conversationId*/) {}

void QVChatManager::handleGroupReadAckStr(std::string /*text*/) {}

// A history page is stored and filed, never announced as received.
bool QVChatManager::receivedMessagesWork(const Messages& /*messages*/, bool isRoaming) {
  return !isRoaming;
}

void QVChatManager::readReceiptsWork(const Messages& /*messages*/) {}

void QVChatManager::conversationReadReceiptsWork(const std::string& /*from*/,
                                                 const std::string& /*to*/) {}

}  // namespace quorvex

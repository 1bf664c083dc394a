// Maintenance operations: renaming a participant throughout the store, the log upload and
// remote debug commands.
#include "QVChatManager.h"

namespace quorvex {

// Not built yet: nothing is renamed or uploaded, and no command is taken for a debug
// command.
bool QVChatManager::updateParticipant(const std::string& /*from*/, const std::string& /*to*/) {
  return false;
}

void QVChatManager::uploadLog() {}

bool QVChatManager::handleDebugCommand(std::shared_ptr<QVMessage> /*message*/,
                                       bool /*mayExecute*/) {
  return false;
}

}  // namespace quorvex

// Maintenance operations: renaming a participant throughout the store, and the log upload.
#include "QVChatManager.h"

namespace quorvex {

// Not built yet: nothing is renamed or uploaded.
bool QVChatManager::updateParticipant(const std::string& /*from*/, const std::string& /*to*/) {
  return false;
}

void QVChatManager::uploadLog() {}

}  // namespace quorvex

// History pages the server sends in answer to a history request.
#include "QVChatManager.h"
#include "SyncDL.h"

namespace quorvex {

// Nothing of a history page is kept yet: no history request is ever sent.
void QVChatManager::processRoamingSync(const protocol::SyncDL& /*downlink*/) {}

}  // namespace quorvex

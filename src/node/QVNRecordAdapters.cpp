/*
 * Adapts a core operation that lists conversations to a script call, with the wrapper class,
 * element type and setter given as template arguments.
 */
#include "QVNRecordAdapters.h"

#include "QVNAdapterFrame.h"
#include "QVNConversation.h"

namespace quorvex {

using namespace adapter;

Napi::Value process_QVConversationList_Param_Func(
    const Napi::CallbackInfo& info, std::function<QVConversationList()> operation) {
  return runAdapter<WrapperListResult<QVNConversation, std::shared_ptr<QVConversation>,
                                      &QVNConversation::setConversation>>(info, operation);
}

}  // namespace quorvex

// The call adapters whose results are records with script classes of their own: a list of
// conversations here; a group and a chat room join with their wrapper classes, each one line
// over the frame (QVNAdapterFrame.h) with adapter::WrapperResult of its wrapper's setter:
//
//   return runAdapter<WrapperResult<QVNGroup, std::shared_ptr<QVGroup>, &QVNGroup::setGroup>,
//                     StringArg, ErrorArg>(info, operation);
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNRECORDADAPTERS_H
#define QUORVEX_QVNRECORDADAPTERS_H

#include <napi.h>

#include <functional>
#include <memory>
#include <vector>

#include "QVConversation.h"

namespace quorvex {

using QVConversationList = std::vector<std::shared_ptr<QVConversation>>;

// No argument test: an array of new "QVConversation" objects in the core list's order.
Napi::Value process_QVConversationList_Param_Func(
    const Napi::CallbackInfo& info, std::function<QVConversationList()> operation);

}  // namespace quorvex

#endif  // QUORVEX_QVNRECORDADAPTERS_H

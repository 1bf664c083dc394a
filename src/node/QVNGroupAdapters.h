// The call adapters whose result is a group: a new "QVGroup" object made just before the
// call and given the group the operation returns, also an empty one (the object then holds
// none, and the "QVError" argument tells what went wrong). Each is one line over the frame
// (QVNAdapterFrame.h); the name says the argument kinds in order, as for every adapter:
//
//   Napi::Value QVNGroupManager::joinPublicGroup(const Napi::CallbackInfo& info) {
//     return process_QVGroupPtr_Param_String_Error_Func(info, [this](auto& id, QVError& error) {
//       return mManager->joinPublicGroup(id, error);
//     });
//   }
//
// A mismatch of the argument count or types returns undefined and calls nothing; a "QVError"
// argument of another class throws the unwrap's TypeError and calls nothing.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNGROUPADAPTERS_H
#define QUORVEX_QVNGROUPADAPTERS_H

#include <napi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVError.h"
#include "QVGroup.h"

namespace quorvex {

using QVGroupPtr = std::shared_ptr<QVGroup>;

Napi::Value process_QVGroupPtr_Param_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, QVError&)> operation);

Napi::Value process_QVGroupPtr_Param_String_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, const std::string&, QVError&)> operation);

// The member list as script gave it, each element through the script's string conversion.
Napi::Value process_QVGroupPtr_Param_String_MenberList_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, const std::vector<std::string>&, QVError&)>
        operation);

Napi::Value process_QVGroupPtr_Param_String_String_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, const std::string&, const std::string&,
                             QVError&)>
        operation);

}  // namespace quorvex

#endif  // QUORVEX_QVNGROUPADAPTERS_H

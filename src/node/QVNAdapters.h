// The call adapters the manager and value wrappers hand their script methods to: each takes
// the script call's information and the bound core operation, checks and converts the
// arguments, calls the operation once on the script's thread and returns its result as a
// script value (QVNAdapterFrame.h gives the steps they share). The name says the result
// kind, then the argument kinds in order:
//
//   Napi::Value QVNContactManager::allContacts(const Napi::CallbackInfo& info) {
//     return process_VecString_Param_Error_Func(
//         info, [this](QVError& error) { return mManager->allContacts(error); });
//   }
//
// On a mismatch the value adapters return undefined and the void ones return at once; the
// operation is then not called. A "QVError" or "QVMessage" argument of another class throws
// the unwrap's TypeError, and a "QVMessage" holding no message throws a TypeError too.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNADAPTERS_H
#define QUORVEX_QVNADAPTERS_H

#include <napi.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVError.h"
#include "QVMessage.h"

namespace quorvex {

using QVMucMemberList = std::vector<std::string>;
using QVMucMuteList = std::vector<std::pair<std::string, long long>>;

Napi::Value process_VecString_Param_Error_Func(
    const Napi::CallbackInfo& info, std::function<std::vector<std::string>(QVError&)> operation);

void process_Void_Param_String_QVError_Func(
    const Napi::CallbackInfo& info, std::function<void(const std::string&, QVError&)> operation);

void process_Void_Param_String_String_QVError_Func(
    const Napi::CallbackInfo& info,
    std::function<void(const std::string&, const std::string&, QVError&)> operation);

Napi::Value process_QVError_Param_String_String_Func(
    const Napi::CallbackInfo& info,
    std::function<std::shared_ptr<QVError>(const std::string&, const std::string&)> operation);

void process_Void_Param_QVMessagePtr_Func(
    const Napi::CallbackInfo& info, std::function<void(std::shared_ptr<QVMessage>)> operation);

Napi::Value process_Bool_Param_QVMessagePtr_Func(
    const Napi::CallbackInfo& info, std::function<bool(std::shared_ptr<QVMessage>)> operation);

Napi::Value process_QVMessagePtr_Param_Func(const Napi::CallbackInfo& info,
                                            std::function<std::shared_ptr<QVMessage>()> operation);

Napi::Value process_QVMessagePtr_Param_String_Func(
    const Napi::CallbackInfo& info,
    std::function<std::shared_ptr<QVMessage>(const std::string&)> operation);

Napi::Value process_QVMucMemberList_Param_Func(const Napi::CallbackInfo& info,
                                               std::function<QVMucMemberList()> operation);

Napi::Value process_QVMucMuteList_Param_Func(const Napi::CallbackInfo& info,
                                             std::function<QVMucMuteList()> operation);

// The two numbers go to the operation in argument order (a page number, then a page size).
Napi::Value process_QVMucMuteList_Param_String_Int_Int_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVMucMuteList(const std::string&, int, int, QVError&)> operation);

Napi::Value process_QVMucMemberList_Param_String_Int_Int_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVMucMemberList(const std::string&, int, int, QVError&)> operation);

Napi::Value process_String_Param_String_Error_Func(
    const Napi::CallbackInfo& info, std::function<std::string(const std::string&, QVError&)> operation);

}  // namespace quorvex

#endif  // QUORVEX_QVNADAPTERS_H

/*
 * Ties each script call shape to the shared runAdapter frame by naming converter types: the
 * result's first, then one for each script argument in the order the operation takes them. The
 * bodies neither check nor convert anything themselves, and they keep no state between calls. A
 * list therefore has to agree with the signature of its std::function position by position, so the
 * two are changed together.
 */
#include "QVNAdapters.h"

#include "QVNAdapterFrame.h"

namespace quorvex {

using namespace adapter;

Napi::Value process_VecString_Param_Error_Func(
    const Napi::CallbackInfo& info, std::function<std::vector<std::string>(QVError&)> operation) {
  // The list and the error travel apart: the list is the return value, while the operation writes
  // its error through script argument 0.
  return runAdapter<StringListResult, ErrorArg>(info, operation);
}

void process_Void_Param_String_QVError_Func(
    const Napi::CallbackInfo& info, std::function<void(const std::string&, QVError&)> operation) {
  runAdapter<VoidResult, StringArg, ErrorArg>(info, operation);
}

void process_Void_Param_String_String_QVError_Func(
    const Napi::CallbackInfo& info,
    std::function<void(const std::string&, const std::string&, QVError&)> operation) {
  // Both strings use the same converter, so a caller that swaps them passes the type check; only
  // the argument order tells them apart.
  runAdapter<VoidResult, StringArg, StringArg, ErrorArg>(info, operation);
}

Napi::Value process_QVError_Param_String_String_Func(
    const Napi::CallbackInfo& info,
    std::function<std::shared_ptr<QVError>(const std::string&, const std::string&)> operation) {
  // Here the error is the result itself, so the list has no ErrorArg and script passes just the
  // two strings.
  return runAdapter<ErrorResult, StringArg, StringArg>(info, operation);
}

void process_Void_Param_QVMessagePtr_Func(
    const Napi::CallbackInfo& info, std::function<void(std::shared_ptr<QVMessage>)> operation) {
  // The operation receives a shared_ptr by value, so it can keep the message after the script call
  // has returned.
  runAdapter<VoidResult, MessageArg>(info, operation);
}

Napi::Value process_Bool_Param_QVMessagePtr_Func(
    const Napi::CallbackInfo& info, std::function<bool(std::shared_ptr<QVMessage>)> operation) {
  return runAdapter<BoolResult, MessageArg>(info, operation);
}

Napi::Value process_QVMessagePtr_Param_Func(const Napi::CallbackInfo& info,
                                            std::function<std::shared_ptr<QVMessage>()> operation) {
  return runAdapter<MessageResult>(info, operation);
}

Napi::Value process_QVMessagePtr_Param_String_Func(
    const Napi::CallbackInfo& info,
    std::function<std::shared_ptr<QVMessage>(const std::string&)> operation) {
  return runAdapter<MessageResult, StringArg>(info, operation);
}

Napi::Value process_QVMucMemberList_Param_Func(const Napi::CallbackInfo& info,
                                               std::function<QVMucMemberList()> operation) {
  // QVMucMemberList is an alias of std::vector<std::string>, so the plain string list converter
  // serves it.
  return runAdapter<StringListResult>(info, operation);
}

Napi::Value process_QVMucMuteList_Param_Func(const Napi::CallbackInfo& info,
                                             std::function<QVMucMuteList()> operation) {
  // A mute list holds pairs of a string and a long long, which is why it has its own converter.
  return runAdapter<MuteListResult>(info, operation);
}

Napi::Value process_QVMucMuteList_Param_String_Int_Int_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVMucMuteList(const std::string&, int, int, QVError&)> operation) {
  // A script call with ("g", 2, 50, error) reaches the operation as ("g", 2, 50, error), the error
  // being argument 3.
  return runAdapter<MuteListResult, StringArg, IntArg, IntArg, ErrorArg>(info, operation);
}

Napi::Value process_QVMucMemberList_Param_String_Int_Int_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVMucMemberList(const std::string&, int, int, QVError&)> operation) {
  return runAdapter<StringListResult, StringArg, IntArg, IntArg, ErrorArg>(info, operation);
}

Napi::Value process_String_Param_String_Error_Func(
    const Napi::CallbackInfo& info, std::function<std::string(const std::string&, QVError&)> operation) {
  return runAdapter<StringResult, StringArg, ErrorArg>(info, operation);
}

}  // namespace quorvex

/*
 * Binds each call shape that returns a group to runAdapter by listing its kinds: the result first,
 * then one kind for each script argument in call order. The kinds must match the operation's
 * parameters in number, order and type, since the converted arguments reach it in that order. No
 * function here tests or converts anything itself.
 */
#include "QVNGroupAdapters.h"

#include "QVNAdapterKinds.h"

namespace quorvex {

using namespace adapter;

Napi::Value process_QVGroupPtr_Param_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, QVError&)> operation) {
  return runAdapter<GroupResult, StringArg, ErrorArg>(info, operation);
}

Napi::Value process_QVGroupPtr_Param_String_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, const std::string&, QVError&)> operation) {
  return runAdapter<GroupResult, StringArg, StringArg, ErrorArg>(info, operation);
}

Napi::Value process_QVGroupPtr_Param_String_MenberList_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, const std::vector<std::string>&, QVError&)>
        operation) {
  // MemberListArg supplies the vector of names.
  return runAdapter<GroupResult, StringArg, MemberListArg, ErrorArg>(info, operation);
}

Napi::Value process_QVGroupPtr_Param_String_String_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVGroupPtr(const std::string&, const std::string&, const std::string&,
                             QVError&)>
        operation) {
  return runAdapter<GroupResult, StringArg, StringArg, StringArg, ErrorArg>(info, operation);
}

}  // namespace quorvex

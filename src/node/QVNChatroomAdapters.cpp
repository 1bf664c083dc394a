/*
 * Runs chat-room operations on arguments converted from a script call and wraps the room they
 * return. Each adapter is one instantiation of runAdapter: the first template argument is the
 * result kind, the others are the argument kinds in script order.
 */
#include "QVNChatroomAdapters.h"

namespace quorvex {

using namespace adapter;

Napi::Value process_QVChatroomPtr_Param_String_Func(
    const Napi::CallbackInfo& info, std::function<QVChatroomPtr(const std::string&)> operation) {
  return runAdapter<ChatroomResult, StringArg>(info, operation);
}

Napi::Value process_QVChatroomPtr_Param_String_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVChatroomPtr(const std::string&, const std::string&, QVError&)> operation) {
  return runAdapter<ChatroomResult, StringArg, StringArg, ErrorArg>(info, operation);
}

Napi::Value process_QVChatroomPtr_Param_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVChatroomPtr(const std::string&, QVError&)> operation) {
  return runAdapter<ChatroomResult, StringArg, ErrorArg>(info, operation);
}

Napi::Value process_QVChatroomPtr_Param_String_MenberList_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVChatroomPtr(const std::string&, const std::vector<std::string>&, QVError&)>
        operation) {
  // The kinds must agree with the operation's parameters position by position: string, member
  // list, error.
  return runAdapter<ChatroomResult, StringArg, MemberListArg, ErrorArg>(info, operation);
}

}  // namespace quorvex

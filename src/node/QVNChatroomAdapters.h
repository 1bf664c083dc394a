// The call adapters whose result is a chat room: a new "QVChatroom" object made just before
// the call and given the room the operation returns, also an empty one (the object then holds
// none, and the "QVError" argument tells what went wrong). Each is one line over the frame
// (QVNAdapterFrame.h); the name says the argument kinds in order, as for every adapter:
//
//   Napi::Value QVNChatroomManager::joinChatroom(const Napi::CallbackInfo& info) {
//     return process_QVChatroomPtr_Param_String_Error_Func(info, [manager](auto& id, auto& e) {
//       return manager->joinChatroom(id, e);
//     });
//   }
//
// A mismatch of the argument count or types returns undefined and calls nothing; a "QVError"
// argument of another class throws the unwrap's TypeError and calls nothing.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCHATROOMADAPTERS_H
#define QUORVEX_QVNCHATROOMADAPTERS_H

#include <napi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVChatroom.h"
#include "QVError.h"
#include "QVNAdapterFrame.h"
#include "QVNChatroom.h"

namespace quorvex {

using QVChatroomPtr = std::shared_ptr<QVChatroom>;

namespace adapter {

// Result kinds of the frame: a room in a new "QVChatroom", and a list of them.
using ChatroomResult = WrapperResult<QVNChatroom, QVChatroomPtr, &QVNChatroom::setChatroom>;
using ChatroomListResult =
    WrapperListResult<QVNChatroom, QVChatroomPtr, &QVNChatroom::setChatroom>;

}  // namespace adapter

Napi::Value process_QVChatroomPtr_Param_String_Func(
    const Napi::CallbackInfo& info, std::function<QVChatroomPtr(const std::string&)> operation);

Napi::Value process_QVChatroomPtr_Param_String_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVChatroomPtr(const std::string&, const std::string&, QVError&)> operation);

Napi::Value process_QVChatroomPtr_Param_String_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVChatroomPtr(const std::string&, QVError&)> operation);

// The member list as script gave it, each element through the script's string conversion.
Napi::Value process_QVChatroomPtr_Param_String_MenberList_Error_Func(
    const Napi::CallbackInfo& info,
    std::function<QVChatroomPtr(const std::string&, const std::vector<std::string>&, QVError&)>
        operation);

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATROOMADAPTERS_H

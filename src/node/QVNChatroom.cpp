/*
 * Answers script's questions about one chat room by asking the held core room again on each call.
 * Init maps the script names to a template for plain values, a template for string lists, and two
 * separate methods for the mutes and the setting. The plain getter passes the room pointer on even
 * when it is null, while the others test it first because they dereference it themselves.
 */
#include "QVNChatroom.h"

#include "QVNAdapters.h"
#include "QVNMucSetting.h"
#include "QVNValue.h"
#include "QVNWrapperList.h"

namespace quorvex {

Napi::Object QVNChatroom::Init(Napi::Env env, Napi::Object exports) {
  using C = QVChatroom;
  using W = QVNChatroom;
  return defineClass(
      env, exports,
      {InstanceMethod<&W::get<&C::chatroomId>>("chatroomId"),
       InstanceMethod<&W::get<&C::chatroomSubject>>("chatroomSubject"),
       InstanceMethod<&W::get<&C::chatroomDescription>>("chatroomDescription"),
       InstanceMethod<&W::get<&C::owner>>("owner"),
       InstanceMethod<&W::chatroomSetting>("chatroomSetting"),
       InstanceMethod<&W::get<&C::chatroomMemberCount>>("chatroomMemberCount"),
       InstanceMethod<&W::get<&C::chatroomMemberMaxCount>>("chatroomMemberMaxCount"),
       InstanceMethod<&W::names<&C::chatroomMembers>>("chatroomMembers"),
       InstanceMethod<&W::names<&C::chatroomBans>>("chatroomBans"),
       InstanceMethod<&W::names<&C::chatroomAdmins>>("chatroomAdmins"),
       InstanceMethod<&W::chatroomMutes>("chatroomMutes"),
       InstanceMethod<&W::get<&C::chatroomMemberType>>("chatroomMemberType"),
       InstanceMethod<&W::get<&C::chatroomAnnouncement>>("chatroomAnnouncement")});
}

Napi::Object QVNChatroom::NewInstance(Napi::Env env) { return newInstance(env); }

QVNChatroom::QVNChatroom(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNChatroom>(info) {}

template <auto Get>
Napi::Value QVNChatroom::get(const Napi::CallbackInfo& info) {
  // The getter is a template argument, so a further plain value needs only its line in Init.
  return QVNValue::read<Get>(info.Env(), mChatroom);
}

// The operation keeps a share of the room of its own, as the adapters' operations do.
template <std::vector<std::string> (QVChatroom::*Get)() const>
Napi::Value QVNChatroom::names(const Napi::CallbackInfo& info) {
  // Without this test the lambda below would capture a null pointer and dereference it when run.
  if (!mChatroom) return info.Env().Undefined();
  return process_QVMucMemberList_Param_Func(info,
                                            [room = mChatroom] { return (*room.*Get)(); });
}

Napi::Value QVNChatroom::chatroomMutes(const Napi::CallbackInfo& info) {
  if (!mChatroom) return info.Env().Undefined();
  // Mutes need a method apart from names, since their entries are key and value pairs and not
  // plain strings.
  return process_QVMucMuteList_Param_Func(info,
                                          [room = mChatroom] { return room->chatroomMutes(); });
}

Napi::Value QVNChatroom::chatroomSetting(const Napi::CallbackInfo& info) {
  if (!mChatroom) return info.Env().Undefined();
  // The setting is read at once and passed straight to the wrapper, with no operation or adapter
  // between.
  return QVNWrapperList::wrap<&QVNMucSetting::setSetting>(info.Env(),
                                                          mChatroom->chatroomSetting());
}

}  // namespace quorvex

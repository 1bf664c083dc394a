// The script class "QVChatroom": a read-only view of one chat room of the chat-room manager,
// made by native code whenever a room goes to script (the manager's answers, cursor and page
// results, room events). Every read goes to the room at the moment of the call, so a change
// the core makes later shows through an object script already holds.
//
// Methods, in order (none takes arguments): "chatroomId", "chatroomSubject",
// "chatroomDescription", "owner", "chatroomSetting", "chatroomMemberCount",
// "chatroomMemberMaxCount", "chatroomMembers", "chatroomBans", "chatroomAdmins" (the admins
// present in the room), "chatroomMutes" (an array of {key, value}), "chatroomMemberType" (-1
// none, 0 member, 1 admin, 2 owner) and "chatroomAnnouncement". Each answers undefined while
// the object holds no room, as one made by script does. "chatroomSetting" answers a new
// "QVMucSetting" over the room's own setting record, not a copy (one holding none when the
// room has none yet): its setters change the room in memory.
//
// Ownership: a share of the core room, which therefore outlives the user's membership and the
// manager's caches while the object lives.
//
// Thread safety: loop thread only; the room locks its own state against the core's threads.
#ifndef QUORVEX_QVNCHATROOM_H
#define QUORVEX_QVNCHATROOM_H

#include <napi.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVChatroom.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatroom : public QVNObjectWrap<QVNChatroom> {
 public:
  static constexpr const char* kClassName = "QVChatroom";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setChatroom to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNChatroom(const Napi::CallbackInfo& info);

  // Replaces the held room; null empties the object again.
  void setChatroom(std::shared_ptr<QVChatroom> chatroom) { mChatroom = std::move(chatroom); }
  // The held room; null when there is none.
  const std::shared_ptr<QVChatroom>& chatroom() const { return mChatroom; }

 private:
  template <auto Get>
  Napi::Value get(const Napi::CallbackInfo& info);
  template <std::vector<std::string> (QVChatroom::*Get)() const>
  Napi::Value names(const Napi::CallbackInfo& info);
  Napi::Value chatroomMutes(const Napi::CallbackInfo& info);
  Napi::Value chatroomSetting(const Napi::CallbackInfo& info);

  std::shared_ptr<QVChatroom> mChatroom;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATROOM_H

/*
 * Turns a script array of named events into calls on a chat-room listener and makes them in order
 * on one separate thread. The work has two phases: chatroomCall first reads each event into a
 * closure over core values, then the thread runs the closures. Script values and room lookups
 * belong to the first phase, because Node-API values may be used only on the loop thread. A RoomOf
 * function decides where the rooms come from, so the parsing is the same for both sources.
 */
#include "QVNChatroomTestHooks.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QVChatroom.h"
#include "QVNChatroom.h"
#include "QVNChatroomManagerListener.h"
#include "QVNHookRecords.h"

namespace quorvex {
namespace test {

namespace {

using Room = std::shared_ptr<QVChatroom>;
using Names = std::vector<std::string>;
using Call = std::function<void(QVChatroomManagerListener&)>;
using RoomOf = std::function<Room(const std::string&)>;

std::string text(const Napi::Value& value) { return QVNHookRecords::text(value); }
Names names(const Napi::Value& value) { return QVNHookRecords::texts(value); }

// Returns an empty function for a name it doesn't know, which the caller must test before use.
// Places past the end of the event array read as undefined, so short events can be parsed too.
Call chatroomCall(const Napi::Array& e, const RoomOf& roomOf) {
  using L = QVChatroomManagerListener;
  const std::string name = text(e.Get(0u));
  const Napi::Value a1 = e.Get(1u);
  const Napi::Value a2 = e.Get(2u);
  const Napi::Value a3 = e.Get(3u);
  // The room is resolved while parsing, not when the call is made, since roomOf may run script
  // code.
  const Room room = a1.IsNull() || a1.IsUndefined() ? nullptr : roomOf(text(a1));
  if (name == "onLeaveChatroom") {
    const auto reason = static_cast<QVMuc::QVMucLeaveReason>(a2.ToNumber().Int32Value());
    return [room, reason](L& l) { l.onLeaveChatroom(room, reason); };
  }
  if (name == "onAddMutesFromChatroom") {
    return [room, m = names(a2), t = a3.ToNumber().Int64Value()](L& l) {
      l.onAddMutesFromChatroom(room, m, t);
    };
  }
  if (name == "onAllMembersMuteChangedFromChatroom") {
    return [room, muted = a2.ToBoolean().Value()](L& l) {
      l.onAllMembersMuteChangedFromChatroom(room, muted);
    };
  }
  using List = void (L::*)(Room, const Names&);
  // Operations with the same signature share one table of member pointers, so another event of
  // that shape needs only a row; other shapes need a branch of their own.
  const std::pair<const char*, List> withList[] = {
      {"onRemoveMutesFromChatroom", &L::onRemoveMutesFromChatroom},
      {"onAddWhiteListFromChatroom", &L::onAddWhiteListFromChatroom},
      {"onRemoveWhiteListFromChatroom", &L::onRemoveWhiteListFromChatroom},
  };
  for (const auto& [known, op] : withList) {
    if (name == known) return [room, op, m = names(a2)](L& l) { (l.*op)(room, m); };
  }
  using One = void (L::*)(Room, const std::string&);
  const std::pair<const char*, One> withOne[] = {
      {"onMemberJoinedChatroom", &L::onMemberJoinedChatroom},
      {"onMemberLeftChatroom", &L::onMemberLeftChatroom},
      {"onAddAdminFromChatroom", &L::onAddAdminFromChatroom},
      {"onRemoveAdminFromChatroom", &L::onRemoveAdminFromChatroom},
      {"onUpdateAnnouncementFromChatroom", &L::onUpdateAnnouncementFromChatroom},
  };
  for (const auto& [known, op] : withOne) {
    if (name == known) return [room, op, t = text(a2)](L& l) { (l.*op)(room, t); };
  }
  if (name == "onAssignOwnerFromChatroom") {
    return [room, t2 = text(a2), t3 = text(a3)](L& l) {
      l.onAssignOwnerFromChatroom(room, t2, t3);
    };
  }
  return nullptr;
}

// Rooms made for this call only, one per id.
RoomOf newRooms() {
  // The map is shared, so copies of the returned function find the same rooms. The lookup inserts
  // a null entry for a new id and fills it at once: events for "r1", "r2" and "r1" make two rooms,
  // and the first and third get the same object.
  auto rooms = std::make_shared<std::map<std::string, Room>>();
  return [rooms](const std::string& id) {
    Room& room = (*rooms)[id];
    if (!room) room = std::make_shared<QVChatroom>(id);
    return room;
  };
}

// The manager's own rooms, asked for through its script method "chatroomWithId" on the loop
// thread.
RoomOf managerRooms(Napi::Object manager) {
  // The captured object is a local handle, so the returned function may be used only within the
  // hook call that made it. Without the method, or when it returns something other than a wrapped
  // room, the event goes out with a null room.
  return [manager](const std::string& id) -> Room {
    const Napi::Value method = manager.Get("chatroomWithId");
    if (!method.IsFunction()) return nullptr;
    const Napi::Value room =
        method.As<Napi::Function>().Call(manager, {Napi::String::New(manager.Env(), id)});
    if (room.IsEmpty() || !QVNChatroom::isInstance(room)) return nullptr;
    return QVNChatroom::Unwrap(room)->chatroom();
  };
}

// Events of an unknown name throw before any call is made.
Napi::Value fireChatroomEvents(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const QVNChatroomManagerListener* wrapper = QVNChatroomManagerListener::Unwrap(info[0]);
  QVChatroomManagerListener* listener = wrapper ? wrapper->part().get() : nullptr;
  if (!listener || !info[1].IsArray()) return Napi::Value();
  const RoomOf roomOf =
      info[2].IsObject() ? managerRooms(info[2].As<Napi::Object>()) : newRooms();
  const Napi::Array events = info[1].As<Napi::Array>();
  std::vector<Call> calls;
  for (uint32_t i = 0; i < events.Length(); ++i) {
    Call call = chatroomCall(events.Get(i).As<Napi::Array>(), roomOf);
    if (!call) {
      Napi::Error::New(env, "unknown event " + text(events.Get(i))).ThrowAsJavaScriptException();
      return Napi::Value();
    }
    calls.push_back(std::move(call));
  }
  // The calls are borrowed by reference, and the join below must therefore stay ahead of every
  // return from here on.
  std::thread thread([listener, &calls] {
    for (const Call& call : calls) call(*listener);
  });
  thread.join();
  return env.Undefined();
}

}  // namespace

void QVNChatroomTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  hooks.Set("fireChatroomEvents",
            Napi::Function::New(env, fireChatroomEvents, "fireChatroomEvents"));
}

}  // namespace test
}  // namespace quorvex

// The script class "QVChatroomManager": script's handle on the chat-room manager of one
// client. Script gets one from "getChatroomManager" of a "QVClient" (each call a new object
// over the same manager) and creates, finds, joins, leaves, administers and pages through chat
// rooms with it.
//
//   const rooms = client.getChatroomManager();
//   const error = new QVError();
//   const room = rooms.joinChatroom("100000000000001", error);
//   room.chatroomSubject();              // undefined when the join failed: see error
//
// 29 methods in registration order: "addListener", "removeListener", "clearListeners",
// "chatroomWithId", "fetchAllChatrooms", "createChatroom", "destroyChatroom",
// "changeChatroomSubject", "changeChatroomDescription", "changeChatroomExtension",
// "fetchChatroomSpecification", "fetchChatroomMembers", "joinChatroom", "leaveChatroom",
// "fetchChatroomsWithCursor", "fetchChatroomsWithPage", "joinedChatroomById",
// "transferChatroomOwner", "addChatroomAdmin", "removeChatroomAdmin", "muteChatroomMembers",
// "unmuteChatroomMembers", "fetchChatroomMutes", "removeChatroomMembers",
// "blockChatroomMembers", "unblockChatroomMembers", "fetchChatroomBans",
// "fetchChatroomAnnouncement", "updateChatroomAnnouncement". The white-list and whole-room
// mute operations of the core have no script method.
//
// An object not bound to a manager (one made by script) answers undefined to all of them and
// does nothing; so does a call with too few arguments or one of the wrong kind, and a
// "QVMucSetting" that holds no setting. An object argument of another class throws a TypeError
// and reaches no core call. Core failures are only in the "QVError" argument; the method still
// answers its kind of value (an object holding no room, an empty array, an empty result).
//
// Ownership: the object borrows the core manager, which belongs to the client, and keeps the
// client's script object alive while it lives. A registered listener is kept alive by the
// client's store for this manager until it leaves the manager's listener set, through any
// "QVChatroomManager" of the client.
//
// Thread safety: loop thread only; every method waits for the core call, and most core calls
// wait for the service.
#ifndef QUORVEX_QVNCHATROOMMANAGER_H
#define QUORVEX_QVNCHATROOMMANAGER_H

#include <napi.h>

#include <string>
#include <vector>

#include "QVChatroomManager.h"
#include "QVNChatroomAdapters.h"
#include "QVNClientHold.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatroomManager : public QVNObjectWrap<QVNChatroomManager> {
 public:
  static constexpr const char* kClassName = "QVChatroomManager";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An unbound object, for setChatroomManager to bind.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNChatroomManager(const Napi::CallbackInfo& info);

  // Binds the object to manager when it is the chat-room manager of this system (a manager of
  // another implementation leaves it unbound); client is the client it belongs to.
  void setChatroomManager(QVChatroomManagerInterface& manager, QVNClientHold client);

 private:
  using M = QVChatroomManager;
  using Names = std::vector<std::string>;

  // The bound manager; null while unbound or once the client has ended.
  QVChatroomManager* manager() const;

  // --- Listeners ---
  void addListener(const Napi::CallbackInfo& info);
  void removeListener(const Napi::CallbackInfo& info);
  void clearListeners(const Napi::CallbackInfo& info);

  // --- Rooms, lists and queries ---
  Napi::Value fetchAllChatrooms(const Napi::CallbackInfo& info);
  Napi::Value createChatroom(const Napi::CallbackInfo& info);
  Napi::Value fetchChatroomSpecification(const Napi::CallbackInfo& info);
  Napi::Value fetchChatroomMembers(const Napi::CallbackInfo& info);
  Napi::Value fetchChatroomsWithCursor(const Napi::CallbackInfo& info);
  Napi::Value fetchChatroomsWithPage(const Napi::CallbackInfo& info);
  Napi::Value muteChatroomMembers(const Napi::CallbackInfo& info);
  Napi::Value fetchChatroomMutes(const Napi::CallbackInfo& info);
  Napi::Value fetchChatroomBans(const Napi::CallbackInfo& info);
  Napi::Value fetchChatroomAnnouncement(const Napi::CallbackInfo& info);

  // The rows that are one adapter over one core operation.
  template <QVChatroomPtr (M::*Op)(const std::string&)>
  Napi::Value roomOfId(const Napi::CallbackInfo& info);
  template <QVChatroomPtr (M::*Op)(const std::string&, QVError&)>
  Napi::Value roomOfIdError(const Napi::CallbackInfo& info);
  template <QVChatroomPtr (M::*Op)(const std::string&, const std::string&, QVError&)>
  Napi::Value roomOfIdText(const Napi::CallbackInfo& info);
  template <QVChatroomPtr (M::*Op)(const std::string&, const Names&, QVError&)>
  Napi::Value roomOfIdMembers(const Napi::CallbackInfo& info);
  template <void (M::*Op)(const std::string&, QVError&)>
  void withId(const Napi::CallbackInfo& info);

  // Not owned; null while unbound.
  QVChatroomManager* mManager = nullptr;
  QVNClientHold mClient;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATROOMMANAGER_H

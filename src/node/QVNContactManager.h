// The script class "QVContactManager": script's handle on the contact manager of one client.
// Script gets one from "getContactManager" of a "QVClient" (each call a new object over the
// same manager) and reads the contacts and the block list, invites, deletes, accepts and
// declines contacts and blocks and unblocks users through it.
//
//   const contacts = client.getContactManager();
//   const error = new QVError();
//   contacts.inviteContact("bob", "hi", error);   // waits for the server's answer
//   contacts.allContacts(error);                   // ["bob", ...] once bob accepted
//
// 16 methods in order: "registerContactListener", "removeContactListener", "allContacts",
// "getContactsFromServer", "getContactsFromDB", "inviteContact", "deleteContact",
// "acceptInvitation", "declineInvitation", "blacklist", "getBlackListFromServer",
// "getBlackListFromDB", "saveBlackList", "addToBlackList", "removeFromBlackList",
// "getSelfIdsOnOtherPlatform". The error object goes where each row puts it:
// "deleteContact"(user, error, keepConversation) takes it second, "addToBlackList"(user,
// bothDirections, error) last.
//
// An object not bound to a manager (one made by script) answers undefined to all of them and
// does nothing; so does a call with too few arguments or one of the wrong kind. An object
// argument of another class throws a TypeError and reaches no core call. Core failures are
// only in the "QVError" argument; the lists are then empty.
//
// Ownership: the object borrows the core manager, which belongs to the client, and keeps the
// client's script object alive while it lives. A registered listener is kept alive by the
// client's store for this manager until it is removed through any "QVContactManager" of the
// client.
//
// Thread safety: loop thread only; the operations wait for the server's answer.
#ifndef QUORVEX_QVNCONTACTMANAGER_H
#define QUORVEX_QVNCONTACTMANAGER_H

#include <napi.h>

#include <string>
#include <vector>

#include "QVContactManager.h"
#include "QVNClientHold.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNContactManager : public QVNObjectWrap<QVNContactManager> {
 public:
  static constexpr const char* kClassName = "QVContactManager";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An unbound object, for setContactManager to bind.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNContactManager(const Napi::CallbackInfo& info);

  // Binds the object to manager when it is the contact manager of this system (a manager of
  // another implementation leaves it unbound); client is the client it belongs to.
  void setContactManager(QVContactManagerInterface& manager, QVNClientHold client);

 private:
  // The bound manager; null while unbound or once the client has ended.
  QVContactManager* manager() const;

  void registerContactListener(const Napi::CallbackInfo& info);
  void removeContactListener(const Napi::CallbackInfo& info);
  // The rows that read a list with an error argument.
  template <std::vector<std::string> (QVContactManager::*Op)(QVError&)>
  Napi::Value names(const Napi::CallbackInfo& info);
  // The rows that take a user and an error.
  template <void (QVContactManager::*Op)(const std::string&, QVError&)>
  void withUser(const Napi::CallbackInfo& info);
  void inviteContact(const Napi::CallbackInfo& info);
  void deleteContact(const Napi::CallbackInfo& info);
  void saveBlackList(const Napi::CallbackInfo& info);
  void addToBlackList(const Napi::CallbackInfo& info);
  void removeFromBlackList(const Napi::CallbackInfo& info);

  // Not owned; null while unbound.
  QVContactManager* mManager = nullptr;
  QVNClientHold mClient;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCONTACTMANAGER_H

/*
 * Forwards script calls to the core contact manager, with the shared adapters converting arguments
 * and results. Each script method first asks manager() for the bound pointer and returns without
 * touching the core when it is null, so setContactManager must have bound the object before a call
 * has any effect. Rows with the same signature share the names and withUser templates; rows with
 * their own argument order build a typed function for runAdapter. The two listener methods also
 * work with the client's listener store, which has to hold a listener for as long as the core can
 * call it.
 */
#include "QVNContactManager.h"

#include <functional>
#include <utility>

#include "QVNAdapterKinds.h"
#include "QVNAdapters.h"
#include "QVNClient.h"
#include "QVNContactListener.h"

namespace quorvex {

using namespace adapter;

Napi::Object QVNContactManager::Init(Napi::Env env, Napi::Object exports) {
  using M = QVContactManager;
  using W = QVNContactManager;
  return defineClass(
      env, exports,
      {InstanceMethod<&W::registerContactListener>("registerContactListener"),
       InstanceMethod<&W::removeContactListener>("removeContactListener"),
       InstanceMethod<&W::names<&M::allContacts>>("allContacts"),
       InstanceMethod<&W::names<&M::getContactsFromServer>>("getContactsFromServer"),
       InstanceMethod<&W::names<&M::getContactsFromDB>>("getContactsFromDB"),
       InstanceMethod<&W::inviteContact>("inviteContact"),
       InstanceMethod<&W::deleteContact>("deleteContact"),
       InstanceMethod<&W::withUser<&M::acceptInvitation>>("acceptInvitation"),
       InstanceMethod<&W::withUser<&M::declineInvitation>>("declineInvitation"),
       InstanceMethod<&W::names<&M::blacklist>>("blacklist"),
       InstanceMethod<&W::names<&M::getBlackListFromServer>>("getBlackListFromServer"),
       InstanceMethod<&W::names<&M::getBlackListFromDB>>("getBlackListFromDB"),
       InstanceMethod<&W::saveBlackList>("saveBlackList"),
       InstanceMethod<&W::addToBlackList>("addToBlackList"),
       InstanceMethod<&W::removeFromBlackList>("removeFromBlackList"),
       InstanceMethod<&W::names<&M::getSelfIdsOnOtherPlatform>>("getSelfIdsOnOtherPlatform")});
}

Napi::Object QVNContactManager::NewInstance(Napi::Env env) { return newInstance(env); }

QVNContactManager::QVNContactManager(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNContactManager>(info) {}

void QVNContactManager::setContactManager(QVContactManagerInterface& manager,
                                          QVNClientHold client) {
  // The cast gives null for another implementation; mClient is then left as it was, and manager()
  // answers null whatever it holds.
  mManager = dynamic_cast<QVContactManager*>(&manager);
  if (mManager) mClient = std::move(client);
}

QVContactManager* QVNContactManager::manager() const {
  // The client is asked on each call because mManager is only borrowed: once core() is empty the
  // pointer may dangle and must not be handed out.
  return mClient.core() ? mManager : nullptr;
}

// The client's store keeps the native listener, and its script object alive, for as long as
// the core holds it; one the store cannot keep is not handed to the core.
void QVNContactManager::registerContactListener(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager || info.Length() < 1 || !info[0].IsObject()) return;
  QVNContactListener* listener = QVNContactListener::Unwrap(info[0]);
  if (!listener || !listener->part()) return;
  QVContactListener* core = listener->part().get();
  // Hold before registering: the core may call the listener from its callback thread as soon as it
  // is registered, so the store's share must exist by then. The store is given the manager and the
  // listener, not this wrapper, so another script object over the same manager can remove it.
  if (!mClient.client()->listeners().hold(manager, core, listener->Value(), listener->part())) {
    return;
  }
  manager->registerContactListener(core);
}

void QVNContactManager::removeContactListener(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager || info.Length() < 1 || !info[0].IsObject()) return;
  QVNContactListener* listener = QVNContactListener::Unwrap(info[0]);
  if (!listener || !listener->part()) return;
  QVContactListener* core = listener->part().get();
  // The reverse order of registering: the core lets go of its raw pointer first, and only then
  // does the store give up its share. Releasing first could free a listener the core still calls.
  manager->removeContactListener(core);
  mClient.client()->listeners().release(manager, core);
}

// Op is a template argument because InstanceMethod takes the method itself as one, so each row of
// the table needs its own instantiation.
template <std::vector<std::string> (QVContactManager::*Op)(QVError&)>
Napi::Value QVNContactManager::names(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_VecString_Param_Error_Func(
      info, [manager](QVError& error) { return (manager->*Op)(error); });
}

template <void (QVContactManager::*Op)(const std::string&, QVError&)>
void QVNContactManager::withUser(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager) return;
  process_Void_Param_String_QVError_Func(
      info, [manager](const std::string& user, QVError& error) { (manager->*Op)(user, error); });
}

void QVNContactManager::inviteContact(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager) return;
  // Two strings, then the error: ("bob", "hi", error) invites bob with the reason "hi".
  process_Void_Param_String_String_QVError_Func(
      info, [manager](const std::string& user, const std::string& reason, QVError& error) {
        manager->inviteContact(user, reason, error);
      });
}

// (user, error, keepConversation): the error second.
void QVNContactManager::deleteContact(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager) return;
  std::function<void(const std::string&, QVError&, bool)> remove =
      [manager](const std::string& user, QVError& error, bool keepConversation) {
        manager->deleteContact(user, error, keepConversation);
      };
  // The tags must match both the script's argument order and the parameters of remove: ("bob",
  // error, true) gives user "bob", the error object, then keepConversation true.
  runAdapter<VoidResult, StringArg, ErrorArg, BoolArg>(info, remove);
}

// Each element through the script's string conversion: [1, 2] blocks "1" and "2".
void QVNContactManager::saveBlackList(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager) return;
  std::function<void(const std::vector<std::string>&, QVError&)> save =
      [manager](const std::vector<std::string>& users, QVError& error) {
        manager->saveBlackList(users, error);
      };
  runAdapter<VoidResult, MemberListArg, ErrorArg>(info, save);
}

// (user, bothDirections, error): the error last.
void QVNContactManager::addToBlackList(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager) return;
  std::function<void(const std::string&, bool, QVError&)> block =
      [manager](const std::string& user, bool bothDirections, QVError& error) {
        manager->addToBlackList(user, bothDirections, error);
      };
  // BoolArg stands before ErrorArg, the other way round from deleteContact: ("bob", true, error)
  // reaches the core as user "bob" with bothDirections true.
  runAdapter<VoidResult, StringArg, BoolArg, ErrorArg>(info, block);
}

// The core takes the user by value, so this row cannot share withUser's pointer type.
void QVNContactManager::removeFromBlackList(const Napi::CallbackInfo& info) {
  QVContactManager* manager = this->manager();
  if (!manager) return;
  process_Void_Param_String_QVError_Func(info, [manager](const std::string& user, QVError& error) {
    manager->removeFromBlackList(user, error);
  });
}

}  // namespace quorvex

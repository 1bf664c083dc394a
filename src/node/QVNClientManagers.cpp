// The manager getters of "QVClient": each call makes a new wrapper object bound to the
// core client's manager, holding the client alive; nothing is cached.
#include "QVChatManagerInterface.h"
#include "QVClient.h"
#include "QVContactManagerInterface.h"
#include "QVGroupManagerInterface.h"
#include "QVNChatManager.h"
#include "QVNClient.h"
#include "QVNClientHold.h"
#include "QVNContactManager.h"
#include "QVNGroupManager.h"

namespace quorvex {

// An ended client's object stays unbound.
Napi::Value QVNClient::getChatManager(const Napi::CallbackInfo& info) {
  Napi::Object object = QVNChatManager::NewInstance(info.Env());
  if (object.IsEmpty()) return Napi::Value();
  QVClient* client = core();
  QVChatManagerInterface* manager = client ? client->getChatManager() : nullptr;
  if (manager) QVNChatManager::Unwrap(object)->setChatManager(*manager, QVNClientHold(this));
  return object;
}

Napi::Value QVNClient::getContactManager(const Napi::CallbackInfo& info) {
  Napi::Object object = QVNContactManager::NewInstance(info.Env());
  if (object.IsEmpty()) return Napi::Value();
  QVClient* client = core();
  QVContactManagerInterface* manager = client ? client->getContactManager() : nullptr;
  if (manager) QVNContactManager::Unwrap(object)->setContactManager(*manager, QVNClientHold(this));
  return object;
}

Napi::Value QVNClient::getGroupManager(const Napi::CallbackInfo& info) {
  Napi::Object object = QVNGroupManager::NewInstance(info.Env());
  if (object.IsEmpty()) return Napi::Value();
  QVClient* client = core();
  QVGroupManagerInterface* manager = client ? client->getGroupManager() : nullptr;
  if (manager) QVNGroupManager::Unwrap(object)->setGroupManager(*manager, QVNClientHold(this));
  return object;
}

}  // namespace quorvex

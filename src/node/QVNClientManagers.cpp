// QVNClient: the manager getters. Each call makes a new wrapper object bound to the client's
// manager; nothing is cached, so two calls give two objects over one manager.
#include "QVNChatManager.h"
#include "QVNClient.h"
#include "QVNChatroomManager.h"
#include "QVNClientHold.h"
#include "QVNContactManager.h"
#include "QVNGroupManager.h"

namespace quorvex {

namespace {

// W::NewInstance bound to *manager through bind, holding the client; undefined without one.
template <class W, class Interface>
Napi::Value boundManager(Napi::Env env, Interface* manager,
                         void (W::*bind)(Interface&, QVNClientHold), QVNClient* client) {
  if (!manager) return env.Undefined();
  Napi::Object object = W::NewInstance(env);
  if (object.IsEmpty()) return Napi::Value();
  W* wrapper = W::Unwrap(object);
  if (!wrapper) return Napi::Value();
  (wrapper->*bind)(*manager, QVNClientHold(client, object));
  return object;
}

}  // namespace

Napi::Value QVNClient::getChatManager(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  return boundManager(info.Env(), client->getChatManager(), &QVNChatManager::setChatManager,
                      this);
}

Napi::Value QVNClient::getContactManager(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  return boundManager(info.Env(), client->getContactManager(),
                      &QVNContactManager::setContactManager, this);
}

Napi::Value QVNClient::getGroupManager(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  return boundManager(info.Env(), client->getGroupManager(), &QVNGroupManager::setGroupManager,
                      this);
}

Napi::Value QVNClient::getChatroomManager(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  return boundManager(info.Env(), client->getChatroomManager(),
                      &QVNChatroomManager::setChatroomManager, this);
}

}  // namespace quorvex

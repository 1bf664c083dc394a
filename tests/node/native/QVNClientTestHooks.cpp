/*
 * Gives scripts a few controls over the client and its process-wide state that act on the core
 * directly. The hooks that take a client unwrap it first and return an empty value without acting
 * when that fails. They share no state of their own, so they can be called in any order.
 */
#include "QVNClientTestHooks.h"

#include <chrono>
#include <string>
#include <utility>

#include "QVChatClient.h"
#include "QVClient.h"
#include "QVHttpRequest.h"
#include "QVNAsyncLogin.h"
#include "QVNClient.h"

namespace quorvex {
namespace test {

namespace {

Napi::Value setHttpsCaFile(const Napi::CallbackInfo& info) {
  // The current overrides are read and written back whole, so that setting the CA file leaves the
  // other fields as they were.
  QVHttpRequest::TestOverrides overrides = QVHttpRequest::testOverrides();
  overrides.caFile = info[0].ToString().Utf8Value();
  QVHttpRequest::setTestOverrides(overrides);
  return info.Env().Undefined();
}

Napi::Value ping(const Napi::CallbackInfo& info) {
  const QVNClient* client = QVNClient::Unwrap(info[0]);
  if (!client || !client->core()) return Napi::Value();
  client->core()->chatClient()->sendPing();
  return info.Env().Undefined();
}

Napi::Value liveClients(const Napi::CallbackInfo& info) {
  return Napi::Number::New(info.Env(), QVClient::liveClientCount());
}

// Has the signature of napi_queue_async_work but queues nothing and reports failure, so the login
// start below meets a refused queue without the real host having to fail.
napi_status refuseToQueue(napi_env, napi_async_work) { return napi_generic_failure; }

// (client, user, password, function): "asyncLogin" with a host that refuses to queue it.
Napi::Value refusedAsyncLogin(const Napi::CallbackInfo& info) {
  QVNClient* client = QVNClient::Unwrap(info[0]);
  if (!client || !client->core() || !info[3].IsFunction()) return Napi::Value();
  QVNAsyncLogin::start(client->Value(), client->clientCore(), info[1].ToString().Utf8Value(),
                       info[2].ToString().Utf8Value(), info[3].As<Napi::Function>(),
                       &refuseToQueue);
  return info.Env().Undefined();
}

// (client, milliseconds): how long the client's end waits for a login it asked to stop.
Napi::Value setLoginStopBound(const Napi::CallbackInfo& info) {
  // Only the wrapper is needed here, so unlike ping this doesn't ask for a core client.
  QVNClient* client = QVNClient::Unwrap(info[0]);
  if (!client) return Napi::Value();
  client->setLoginStopBound(std::chrono::milliseconds(info[1].ToNumber().Int64Value()));
  return info.Env().Undefined();
}

}  // namespace

void QVNClientTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"setHttpsCaFile", setHttpsCaFile},
      {"ping", ping},
      {"liveClients", liveClients},
      {"refusedAsyncLogin", refusedAsyncLogin},
      {"setLoginStopBound", setLoginStopBound},
  };
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name));
  }
}

}  // namespace test
}  // namespace quorvex

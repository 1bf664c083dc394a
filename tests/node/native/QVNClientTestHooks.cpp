#include "QVNClientTestHooks.h"

#include <string>
#include <utility>

#include "QVChatClient.h"
#include "QVClient.h"
#include "QVHttpRequest.h"
#include "QVNClient.h"

namespace quorvex {
namespace test {

namespace {

Napi::Value setHttpsCaFile(const Napi::CallbackInfo& info) {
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

}  // namespace

void QVNClientTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"setHttpsCaFile", setHttpsCaFile},
      {"ping", ping},
      {"liveClients", liveClients},
  };
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name));
  }
}

}  // namespace test
}  // namespace quorvex

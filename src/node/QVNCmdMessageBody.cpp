#include "QVNCmdMessageBody.h"

#include <cstdint>
#include <string>

namespace quorvex {

namespace {

// One element of "setParams": false, with a script error pending, when it is not an object
// whose "key" and "value" read as strings.
bool readParam(Napi::Env env, Napi::Value element, uint32_t index,
               QVCmdMessageBody::Params* params) {
  std::string key;
  std::string value;
  if (element.IsObject()) {
    const Napi::Object pair = element.As<Napi::Object>();
    const Napi::Value keyValue = pair.Get("key");
    if (env.IsExceptionPending()) return false;
    const Napi::Value valueValue = pair.Get("value");
    if (env.IsExceptionPending()) return false;
    if (QVNValue::fromScript(keyValue, &key) && QVNValue::fromScript(valueValue, &value)) {
      params->emplace_back(std::move(key), std::move(value));
      return true;
    }
  }
  Napi::TypeError::New(env, "setParams: element " + std::to_string(index) +
                                " is not an object with a string key and a string value")
      .ThrowAsJavaScriptException();
  return false;
}

}  // namespace

Napi::Object QVNCmdMessageBody::Init(Napi::Env env, Napi::Object exports) {
  using B = QVCmdMessageBody;
  using W = QVNCmdMessageBody;
  return defineClass(
      env, exports,
      {typeGetter(), getter<&B::action>("action"), setter<&B::setAction>("setAction"),
       InstanceMethod<&W::params>("params"), InstanceMethod<&W::setParams>("setParams")});
}

Napi::Object QVNCmdMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNCmdMessageBody::QVNCmdMessageBody(const Napi::CallbackInfo& info)
    : QVNBodyWrap<QVNCmdMessageBody, QVCmdMessageBody>(info) {
  std::string action;
  if (info.Length() >= 1 && QVNValue::fromScript(info[0], &action)) {
    hold(std::make_shared<QVCmdMessageBody>(action));
  }
}

Napi::Value QVNCmdMessageBody::params(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const std::shared_ptr<QVCmdMessageBody> held = body();
  if (!held) return env.Undefined();
  const QVCmdMessageBody::Params params = held->params();
  Napi::Array list = Napi::Array::New(env, params.size());
  for (uint32_t i = 0; i < params.size(); ++i) {
    Napi::Object pair = Napi::Object::New(env);
    pair.Set("key", params[i].first);
    pair.Set("value", params[i].second);
    list.Set(i, pair);
  }
  return list;
}

// The new list is built whole before it replaces the old one, so a bad element changes
// nothing. The length is read again before every element: a getter may change the Array.
void QVNCmdMessageBody::setParams(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const std::shared_ptr<QVCmdMessageBody> held = body();
  if (!held || info.Length() < 1 || !info[0].IsArray()) return;
  const Napi::Array list = info[0].As<Napi::Array>();
  QVCmdMessageBody::Params params;
  for (uint32_t i = 0; i < list.Length(); ++i) {
    const Napi::Value element = list.Get(i);
    if (env.IsExceptionPending() || !readParam(env, element, i, &params)) return;
  }
  held->setParams(params);
}

}  // namespace quorvex

#include "QVNCustomMessageBody.h"

#include <cstdint>
#include <string>

namespace quorvex {

namespace {

// The keys Object.keys would list: own, enumerable, strings (index keys as their decimal
// text). Empty, with the script error pending, when the host fails (a throwing proxy trap).
Napi::Array ownKeys(Napi::Env env, Napi::Object object) {
  napi_value keys = nullptr;
  const napi_status status = napi_get_all_property_names(
      env, object, napi_key_own_only,
      static_cast<napi_key_filter>(napi_key_enumerable | napi_key_skip_symbols),
      napi_key_numbers_to_strings, &keys);
  if (status != napi_ok) {
    if (!env.IsExceptionPending()) Napi::Error::New(env).ThrowAsJavaScriptException();
    return Napi::Array();
  }
  return Napi::Array(env, keys);
}

}  // namespace

Napi::Object QVNCustomMessageBody::Init(Napi::Env env, Napi::Object exports) {
  using B = QVCustomMessageBody;
  using W = QVNCustomMessageBody;
  return defineClass(env, exports,
                     {typeGetter(), getter<&B::event>("event"), setter<&B::setEvent>("setEvent"),
                      InstanceMethod<&W::exts>("exts"), InstanceMethod<&W::setExts>("setExts")});
}

Napi::Object QVNCustomMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNCustomMessageBody::QVNCustomMessageBody(const Napi::CallbackInfo& info)
    : QVNBodyWrap<QVNCustomMessageBody, QVCustomMessageBody>(info) {
  std::string event;
  if (info.Length() >= 1 && QVNValue::fromScript(info[0], &event)) {
    hold(std::make_shared<QVCustomMessageBody>(event));
  }
}

// Defined, not assigned: a key such as "__proto__" becomes an own property instead of
// reaching the prototype's setter.
Napi::Value QVNCustomMessageBody::exts(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const std::shared_ptr<QVCustomMessageBody> held = body();
  if (!held) return env.Undefined();
  Napi::Object object = Napi::Object::New(env);
  for (const auto& [key, value] : held->exts()) {
    object.DefineProperty(Napi::PropertyDescriptor::Value(
        Napi::String::New(env, key), Napi::String::New(env, value), napi_default_jsproperty));
  }
  return object;
}

// The new list is built whole before it replaces the old one, so a bad value changes nothing.
void QVNCustomMessageBody::setExts(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  const std::shared_ptr<QVCustomMessageBody> held = body();
  if (!held || info.Length() < 1 || !info[0].IsObject()) return;
  const Napi::Object object = info[0].As<Napi::Object>();
  const Napi::Array keys = ownKeys(env, object);
  if (keys.IsEmpty()) return;
  QVCustomMessageBody::Exts exts;
  for (uint32_t i = 0; i < keys.Length(); ++i) {
    const Napi::Value key = keys.Get(i);
    const Napi::Value value = object.Get(key);
    if (env.IsExceptionPending()) return;
    if (value.IsNull()) continue;
    std::string text;
    if (!QVNValue::fromScript(value, &text)) {
      Napi::TypeError::New(env, "setExts: the value of \"" + key.As<Napi::String>().Utf8Value() +
                                    "\" is neither a string nor null")
          .ThrowAsJavaScriptException();
      return;
    }
    exts.emplace_back(key.As<Napi::String>().Utf8Value(), std::move(text));
  }
  held->setExts(exts);
}

}  // namespace quorvex

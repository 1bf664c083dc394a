/*
 * Holds the longer steps of the argument and result kinds that runAdapter drives. A convert fills
 * a held value before the operation runs, and a wrap builds the script value from what it
 * returned. A false from convert or prepare ends the adapter before the operation is called.
 */
#include "QVNAdapterFrame.h"

namespace quorvex {
namespace adapter {

bool MemberListArg::convert(const Napi::Value& value, Held& held) {
  const Napi::Env env = value.Env();
  const Napi::Array array = value.As<Napi::Array>();
  // Read once, so a toString that grows the array during the loop adds no names.
  const uint32_t length = array.Length();
  held.clear();
  held.reserve(length);
  for (uint32_t i = 0; i < length; ++i) {
    const Napi::Value element = array.Get(i);
    // Get can itself run script, such as a getter on an index, so it needs its own check.
    if (env.IsExceptionPending()) return false;
    const Napi::String text = element.ToString();
    if (env.IsExceptionPending()) return false;
    held.push_back(text.Utf8Value());
  }
  return true;
}

bool ErrorArg::convert(const Napi::Value& value, Held& held) {
  QVNError* error = QVNError::Unwrap(value);
  if (!error) return false;
  held = &error->error();
  return true;
}

bool MessageArg::convert(const Napi::Value& value, Held& held) {
  held = QVNWrapperList::held<&QVNMessage::getMessage>(value);
  return held != nullptr;
}

Napi::Value StringListResult::wrap(Napi::Env env, Prepared&, const Core& names) {
  return QVNWrapperList::strings(env, names);
}

Napi::Value MuteListResult::wrap(Napi::Env env, Prepared&, const Core& mutes) {
  Napi::Array array = Napi::Array::New(env, mutes.size());
  // Keeps the core's order: the pair ("bob", 5000) at index 0 becomes {key: "bob", value: 5000}
  // there.
  for (size_t i = 0; i < mutes.size(); ++i) {
    Napi::Object entry = Napi::Object::New(env);
    entry.Set("key", Napi::String::New(env, mutes[i].first));
    entry.Set("value", Napi::Number::New(env, static_cast<double>(mutes[i].second)));
    array.Set(static_cast<uint32_t>(i), entry);
  }
  return array;
}

bool ErrorResult::prepare(Napi::Env env, Prepared& prepared) {
  Napi::Object made = QVNError::NewInstance(env);
  // Stopping here keeps the operation from running with no object to carry its error.
  if (made.IsEmpty()) return false;
  prepared.object = made;
  return true;
}

Napi::Value ErrorResult::wrap(Napi::Env env, Prepared& prepared, const Core& error) {
  QVNError* native = QVNError::Unwrap(prepared.object);
  if (!native) return env.Undefined();
  native->setError(error);
  return prepared.object;
}

}  // namespace adapter
}  // namespace quorvex

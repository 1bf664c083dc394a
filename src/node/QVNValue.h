// The conversions between script values and the core's plain values that the wrappers share:
// booleans, signed and unsigned 32-bit integers, doubles, UTF-8 texts and enumerations
// (which cross as their integer).
//
// fromScript tests the kind first and reads nothing from a value of another kind, so a
// setter can ignore a wrong argument as the classes do; numbers become signed 32-bit
// integers by the host's conversion (2.9 gives 2, 2**32 + 5 gives 5).
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNVALUE_H
#define QUORVEX_QVNVALUE_H

#include <napi.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace quorvex {

class QVNValue {
 public:
  static Napi::Value toScript(Napi::Env env, bool value) { return Napi::Boolean::New(env, value); }
  static Napi::Value toScript(Napi::Env env, int32_t value) {
    return Napi::Number::New(env, value);
  }
  static Napi::Value toScript(Napi::Env env, uint32_t value) {
    return Napi::Number::New(env, value);
  }
  static Napi::Value toScript(Napi::Env env, double value) { return Napi::Number::New(env, value); }
  static Napi::Value toScript(Napi::Env env, const std::string& value) {
    return Napi::String::New(env, value);
  }
  template <class Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
  static Napi::Value toScript(Napi::Env env, Enum value) {
    return toScript(env, static_cast<std::underlying_type_t<Enum>>(value));
  }

  static bool fromScript(const Napi::Value& value, bool* out) {
    if (!value.IsBoolean()) return false;
    *out = value.As<Napi::Boolean>().Value();
    return true;
  }
  static bool fromScript(const Napi::Value& value, int32_t* out) {
    if (!value.IsNumber()) return false;
    *out = value.As<Napi::Number>().Int32Value();
    return true;
  }
  static bool fromScript(const Napi::Value& value, std::string* out) {
    if (!value.IsString()) return false;
    *out = value.As<Napi::String>().Utf8Value();
    return true;
  }
  template <class Enum, std::enable_if_t<std::is_enum_v<Enum>, int> = 0>
  static bool fromScript(const Napi::Value& value, Enum* out) {
    int32_t number = 0;
    if (!fromScript(value, &number)) return false;
    *out = static_cast<Enum>(number);
    return true;
  }

  // The plain type a setter `void (C::*)(A)` takes.
  template <class C, class A>
  static std::decay_t<A> argumentOf(void (C::*)(A));
};

}  // namespace quorvex

#endif  // QUORVEX_QVNVALUE_H

// The conversions between script values and the core's plain values that the wrappers share:
// booleans, signed and unsigned 32-bit integers, 64-bit integers, floats and doubles, UTF-8
// texts and enumerations (which cross as their integer).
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
  static Napi::Value toScript(Napi::Env env, float value) {
    return Napi::Number::New(env, static_cast<double>(value));
  }
  // 64-bit integers become the nearest double: exact up to 2**53.
  static Napi::Value toScript(Napi::Env env, long long value) {
    return Napi::Number::New(env, static_cast<double>(value));
  }
  static Napi::Value toScript(Napi::Env env, unsigned long value) {
    return Napi::Number::New(env, static_cast<double>(value));
  }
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
  // The host's int64 conversion: fraction dropped, exact for every integer a Number holds.
  static bool fromScript(const Napi::Value& value, long long* out) {
    if (!value.IsNumber()) return false;
    *out = value.As<Napi::Number>().Int64Value();
    return true;
  }
  static bool fromScript(const Napi::Value& value, double* out) {
    if (!value.IsNumber()) return false;
    *out = value.As<Napi::Number>().DoubleValue();
    return true;
  }
  // The nearest float.
  static bool fromScript(const Napi::Value& value, float* out) {
    if (!value.IsNumber()) return false;
    *out = value.As<Napi::Number>().FloatValue();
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

  // What a wrapper's getter over one core accessor answers: Get of *record for script,
  // converted to As first when one is given; undefined when there is no record.
  template <auto Get, class As = void, class Record>
  static Napi::Value read(Napi::Env env, const Record& record) {
    if (!record) return env.Undefined();
    if constexpr (std::is_void_v<As>) {
      return toScript(env, ((*record).*Get)());
    } else {
      return toScript(env, static_cast<As>(((*record).*Get)()));
    }
  }
  // What a wrapper's setter over one core accessor does: Set of *record with the argument,
  // when there is a record and the argument is of the kind Set takes (a missing argument,
  // undefined, never is); otherwise nothing.
  template <auto Set, class Record>
  static void write(const Record& record, const Napi::Value& argument) {
    decltype(argumentOf(Set)) value{};
    if (record && fromScript(argument, &value)) ((*record).*Set)(value);
  }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNVALUE_H

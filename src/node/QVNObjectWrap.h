// The base of every script class of the binding, and the pattern each class follows.
//
// A wrapper class T derives from QVNObjectWrap<T> and declares
//
//   static constexpr const char* kClassName = "QVError";   // the script class name
//   static Napi::Object Init(Napi::Env env, Napi::Object exports) {
//     return defineClass(env, exports, {InstanceMethod<&T::method>("method"), ...});
//   }
//   static Napi::Object NewInstance(Napi::Env env) { return newInstance(env); }
//   explicit T(const Napi::CallbackInfo& info);
//
// and the module entry (qvnnapi.cpp) calls T::Init at the class's place in its table.
//
// What the base gives every class:
// - a type tag, put on each object before the class's own constructor body runs;
// - one checked unwrap, Unwrap(value), for arguments and receivers alike: a value that is
//   not an object of exactly this class yields nullptr and a TypeError naming the class.
//   It hides ObjectWrap::Unwrap, so the receiver of every method and accessor is checked
//   too: QVError.prototype.setErrorCode.call(aLog, ...) throws instead of misreading memory;
// - the constructor kept per environment (QVNEnvironment), so an object made from native
//   code belongs to the environment it is made in, a worker's included.
//
// Ownership: the script object owns the native part, which is deleted when the object is
// finalised (node-addon-api's ObjectWrap). Parts that core threads can hold keep their
// shared state apart from the wrapper (QVNCallback and QVNCallbackPart show how).
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNOBJECTWRAP_H
#define QUORVEX_QVNOBJECTWRAP_H

#include <napi.h>

#include <string>
#include <vector>

#include "QVNEnvironment.h"
#include "QVNTypeTag.h"

namespace quorvex {

template <class T>
class QVNObjectWrap : public Napi::ObjectWrap<T> {
 public:
  using Members = std::vector<typename Napi::ObjectWrap<T>::PropertyDescriptor>;

  static const napi_type_tag& typeTag() {
    static const napi_type_tag tag = QVNTypeTag::forClass(T::kClassName);
    return tag;
  }

  // True when value is an object of this class. Never throws.
  static bool isInstance(Napi::Value value) {
    return QVNTypeTag::has(value.Env(), value, typeTag());
  }

  // The checked unwrap: the native part of an object of this class, or nullptr with a
  // pending TypeError naming the class.
  static T* Unwrap(Napi::Value value) {
    const Napi::Env env = value.Env();
    void* native = nullptr;
    if (!isInstance(value) || napi_unwrap(env, value, &native) != napi_ok || !native) {
      if (!env.IsExceptionPending()) QVNTypeTag::throwNotA(env, T::kClassName);
      return nullptr;
    }
    return static_cast<T*>(native);
  }

 protected:
  explicit QVNObjectWrap(const Napi::CallbackInfo& info) : Napi::ObjectWrap<T>(info) {
    QVNTypeTag::tag(info.Env(), info.This().As<Napi::Object>(), typeTag());
  }

  // The body of every T::Init: defines the class with its members in the given order (each
  // with the default attributes), keeps the constructor for this environment and sets it
  // on the exports. A failure of the host is left pending for the module load to throw.
  static Napi::Object defineClass(Napi::Env env, Napi::Object exports, const Members& members) {
    QVNEnvironment* environment = QVNEnvironment::of(env);
    if (!environment) return exports;
    Napi::HandleScope scope(env);
    Napi::Function constructor = Napi::ObjectWrap<T>::DefineClass(env, T::kClassName, members);
    if (env.IsExceptionPending()) return exports;
    environment->setConstructor(T::kClassName, constructor);
    exports.Set(T::kClassName, constructor);
    return exports;
  }

  // The body of every T::NewInstance: an object made through this environment's
  // constructor with the given arguments (none by default); empty, with the script error
  // pending, when that fails.
  static Napi::Object newInstance(Napi::Env env, const std::vector<napi_value>& arguments = {}) {
    QVNEnvironment* environment = QVNEnvironment::of(env);
    Napi::Function constructor =
        environment ? environment->constructor(T::kClassName) : Napi::Function();
    if (constructor.IsEmpty()) {
      Napi::Error::New(env, std::string(T::kClassName) + " is not defined here")
          .ThrowAsJavaScriptException();
      return Napi::Object();
    }
    return constructor.New(arguments);
  }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNOBJECTWRAP_H

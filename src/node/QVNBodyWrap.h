// The base of the nine message body wrappers: the script class T over core bodies of class
// Body. It gives T its typed view of the held body and the methods most bodies are made of:
//
//   getter<&QVLocationMessageBody::latitude>("latitude")       // undefined without a body
//   setter<&QVLocationMessageBody::setLatitude>("setLatitude") // acts on a matching argument 0
//
// A getter answers undefined when no body is held and ignores its arguments. A setter acts
// only when a body is held and argument 0 is of the kind its core setter takes (QVNValue);
// otherwise it does nothing, and it always answers undefined.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNBODYWRAP_H
#define QUORVEX_QVNBODYWRAP_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVNBodyHolder.h"
#include "QVNObjectWrap.h"
#include "QVNValue.h"

namespace quorvex {

template <class T, class Body>
class QVNBodyWrap : public QVNObjectWrap<T>, public QVNBodyHolder {
 public:
  using Members = typename QVNObjectWrap<T>::Members;
  using Descriptor = typename Napi::ObjectWrap<T>::PropertyDescriptor;
  using CoreBody = Body;

  // The held body as its own class; empty when none is held.
  std::shared_ptr<Body> body() const { return std::static_pointer_cast<Body>(mBody); }
  // Replaces the held body; an empty pointer empties the wrapper.
  void hold(std::shared_ptr<Body> body) { mBody = std::move(body); }

 protected:
  explicit QVNBodyWrap(const Napi::CallbackInfo& info) : QVNObjectWrap<T>(info) {}

  // The method answering Get of the held body, converted to As when one is given.
  template <auto Get, class As = void>
  static Descriptor getter(const char* name) {
    return method(name, &QVNBodyWrap::template get<Get, As>);
  }
  template <auto Set>
  static Descriptor setter(const char* name) {
    return method(name, &QVNBodyWrap::template set<Set>);
  }
  // "type": the body's kind as an unsigned 32-bit number, as every body class answers it.
  static Descriptor typeGetter() { return getter<&QVMessageBody::type, uint32_t>("type"); }

  // A method of T made of a member of this base or of a class between it and T.
  template <class Owner>
  static Descriptor method(const char* name,
                           Napi::Value (Owner::*callback)(const Napi::CallbackInfo&)) {
    return Napi::ObjectWrap<T>::InstanceMethod(
        name, static_cast<Napi::Value (T::*)(const Napi::CallbackInfo&)>(callback));
  }
  template <class Owner>
  static Descriptor method(const char* name, void (Owner::*callback)(const Napi::CallbackInfo&)) {
    return Napi::ObjectWrap<T>::InstanceMethod(
        name, static_cast<void (T::*)(const Napi::CallbackInfo&)>(callback));
  }

 private:
  template <auto Get, class As>
  Napi::Value get(const Napi::CallbackInfo& info) {
    return QVNValue::read<Get, As>(info.Env(), body());
  }

  template <auto Set>
  void set(const Napi::CallbackInfo& info) {
    QVNValue::write<Set>(body(), info[0]);
  }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNBODYWRAP_H

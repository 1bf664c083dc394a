// The base of "QVImageSize" and "QVVideoSize": a width and a height, carried into and out
// of a body by value. A size object is never linked to a body.
//
//   const size = new QVImageSize(640, 480);   // a missing or non-number value is 0
//   size.width = 720;                        // a non-number leaves the value as it was
//
// Two read-write accessors, "width" then "height", and no methods.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNSIZEWRAP_H
#define QUORVEX_QVNSIZEWRAP_H

#include <napi.h>

#include "QVNObjectWrap.h"
#include "QVNValue.h"

namespace quorvex {

template <class T, class Size>
class QVNSizeWrap : public QVNObjectWrap<T> {
 public:
  using CoreSize = Size;

  static Napi::Object Init(Napi::Env env, Napi::Object exports) {
    return QVNObjectWrap<T>::defineClass(
        env, exports, {accessor<&Size::width>("width"), accessor<&Size::height>("height")});
  }
  // A size of 0 by 0.
  static Napi::Object NewInstance(Napi::Env env) { return QVNObjectWrap<T>::newInstance(env); }

  const Size& size() const { return mSize; }
  void assign(const Size& size) { mSize = size; }

 protected:
  explicit QVNSizeWrap(const Napi::CallbackInfo& info) : QVNObjectWrap<T>(info) {
    QVNValue::fromScript(info[0], &mSize.width);
    QVNValue::fromScript(info[1], &mSize.height);
  }

 private:
  template <double Size::*Field>
  static typename Napi::ObjectWrap<T>::PropertyDescriptor accessor(const char* name) {
    return Napi::ObjectWrap<T>::InstanceAccessor(
        name, static_cast<Napi::Value (T::*)(const Napi::CallbackInfo&)>(&QVNSizeWrap::get<Field>),
        static_cast<void (T::*)(const Napi::CallbackInfo&, const Napi::Value&)>(
            &QVNSizeWrap::set<Field>));
  }
  template <double Size::*Field>
  Napi::Value get(const Napi::CallbackInfo& info) {
    return QVNValue::toScript(info.Env(), mSize.*Field);
  }
  template <double Size::*Field>
  void set(const Napi::CallbackInfo&, const Napi::Value& value) {
    QVNValue::fromScript(value, &(mSize.*Field));
  }

  Size mSize;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNSIZEWRAP_H

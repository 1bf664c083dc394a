// The script class "QVCallback": the success, failure and progress functions of one core
// operation that finishes later. Script assigns the functions through three write-only
// accessors; the core holds and calls the object's native part, QVNCallbackPart, which
// hands each event to the loop thread.
//
//   const cb = new QVCallback(new QVCallbackObserverHandle());
//   cb.onProgress = (percent) => ...;   // any other value is ignored; reads give undefined
//
// Ownership: the wrapper holds one share of the native part; core holders and pending
// records hold the others. The functions live on this object (QVNScriptSlots), which the
// native part holds strongly only while an operation will report to it (QVNCallbackPart).
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCALLBACK_H
#define QUORVEX_QVNCALLBACK_H

#include <napi.h>

#include <memory>

#include "QVNCallbackPart.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNCallback : public QVNObjectWrap<QVNCallback> {
 public:
  static constexpr const char* kClassName = "QVCallback";
  using QVNCbType = QVNCallbackPart::QVNCbType;

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // Calls the constructor without the observer handle it needs, so it throws; kept for the
  // pattern every class follows.
  static Napi::Object NewInstance(Napi::Env env);

  // Argument 0 must be a "QVCallbackObserverHandle" object; further arguments are ignored.
  explicit QVNCallback(const Napi::CallbackInfo& info);

  // The native part; what a core holder gets is part()->coreHolder().
  const std::shared_ptr<QVNCallbackPart>& part() const { return mPart; }

 private:
  void setOnSuccessCallback(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnFailCallback(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setOnProgressCallback(const Napi::CallbackInfo& info, const Napi::Value& value);
  void setFunction(QVNCbType kind, const Napi::Value& value);

  std::shared_ptr<QVNCallbackPart> mPart;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCALLBACK_H

// The script class "QVCallbackObserverHandle": the companion object that the "QVCallback"
// constructor takes. Its native part holds a core QVCallbackObserverHandle, whose alive flag
// clears when the object is finalised. Delivery of a script callback does not depend on it.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCALLBACKOBSERVERHANDLE_H
#define QUORVEX_QVNCALLBACKOBSERVERHANDLE_H

#include <napi.h>

#include "QVCallbackObserverHandle.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNCallbackObserverHandle : public QVNObjectWrap<QVNCallbackObserverHandle> {
 public:
  static constexpr const char* kClassName = "QVCallbackObserverHandle";

  // No methods and no accessors.
  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  // Reads no arguments.
  explicit QVNCallbackObserverHandle(const Napi::CallbackInfo& info);

  const QVCallbackObserverHandle& handle() const { return mHandle; }

 private:
  QVCallbackObserverHandle mHandle;
  QVNLiveCount mLive{kClassName};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCALLBACKOBSERVERHANDLE_H

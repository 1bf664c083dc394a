// The script class "QVChatConfigs": the client configuration script builds with
//
//   new QVChatConfigs(resourceFolder, workFolder, appKey[, deviceId])
//
// and adjusts with its 56 methods before (or after) it passes it to "createQVClient". Each
// method is one call of the core QVChatConfigs; a setter given no argument or one of the
// wrong type does nothing.
//
// Ownership: the object holds a share of the core configuration; a client's configuration
// manager and every "QVChatPrivateConfigs" view hold others, so changes made through the
// object reach a running client.
//
// Thread safety: loop thread only; the core configuration locks itself against the
// client's reads.
#ifndef QUORVEX_QVNCHATCONFIGS_H
#define QUORVEX_QVNCHATCONFIGS_H

#include <napi.h>

#include <memory>

#include "QVChatConfigs.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatConfigs : public QVNObjectWrap<QVNChatConfigs> {
 public:
  static constexpr const char* kClassName = "QVChatConfigs";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // Calls the constructor without the three texts it needs, so it throws; kept for the
  // pattern every class follows.
  static Napi::Object NewInstance(Napi::Env env);

  // Three strings and an optional number; anything less throws "Invalid params numbers.".
  explicit QVNChatConfigs(const Napi::CallbackInfo& info);

  // The configuration for a client; empty when the constructor failed.
  std::shared_ptr<QVChatConfigs> getQVChatConfigs() const { return mConfigs; }

 private:
  // A method over one option: a setter takes argument 0 when it is of the option's kind
  // (numbers as signed 32-bit values); a getter answers the option, converted to As when
  // one is given (the unsigned numbers).
  template <auto Set>
  void set(const Napi::CallbackInfo& info);
  template <auto Get, class As = void>
  Napi::Value get(const Napi::CallbackInfo& info);
  void setLogLevel(const Napi::CallbackInfo& info);
  Napi::Value privateConfigs(const Napi::CallbackInfo& info);

  std::shared_ptr<QVChatConfigs> mConfigs;
  QVNLiveCount mLive{kClassName};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATCONFIGS_H

// The script class "QVChatPrivateConfigs": a view of the private-deployment settings that
// belong to one client configuration ("QVChatConfigs"'s "privateConfigs" makes one). Every
// view of a configuration shows the same settings; a view made by script with new shows
// nothing (its getters answer undefined, its setters do nothing).
//
// Ownership: the view points at the settings and holds a share of the configuration that
// owns them, so they live as long as the view.
//
// Thread safety: loop thread only; the settings lock themselves against the client's reads.
#ifndef QUORVEX_QVNCHATPRIVATECONFIGS_H
#define QUORVEX_QVNCHATPRIVATECONFIGS_H

#include <napi.h>

#include <memory>

#include "QVChatConfigs.h"
#include "QVChatPrivateConfigs.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNChatPrivateConfigs : public QVNObjectWrap<QVNChatPrivateConfigs> {
 public:
  static constexpr const char* kClassName = "QVChatPrivateConfigs";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  // Reads no arguments; the view starts empty.
  explicit QVNChatPrivateConfigs(const Napi::CallbackInfo& info);

  // Points the view at settings, keeping the configuration that owns them.
  void setChatPrivateConfigs(QVChatPrivateConfigs* settings, std::shared_ptr<QVChatConfigs> owner);

 private:
  // An accessor over one setting: undefined, or nothing done, while the view shows none; a
  // value of the wrong kind is ignored.
  template <auto Get>
  Napi::Value get(const Napi::CallbackInfo& info);
  template <auto Set>
  void set(const Napi::CallbackInfo& info, const Napi::Value& value);

  QVChatPrivateConfigs* mSettings = nullptr;
  std::shared_ptr<QVChatConfigs> mOwner;
  QVNLiveCount mLive{kClassName};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCHATPRIVATECONFIGS_H

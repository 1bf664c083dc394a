// The script class "QVLoginInfo": the login of a client as it stands at each call, from the
// client's login record: "loginUser", "loginPassword" and "loginToken", each a string, or
// undefined for an object that holds no record (one made by script).
//
// Ownership: the record lives inside the core client; the object keeps the client's script
// object alive (QVNClientHold), so the record outlives it.
//
// Thread safety: loop thread only. The record's fields are read as copies under the locks
// its writers take, since a login on a host pool thread may be writing them.
#ifndef QUORVEX_QVNLOGININFO_H
#define QUORVEX_QVNLOGININFO_H

#include <napi.h>

#include <string>

#include "QVLoginInfo.h"
#include "QVNClientHold.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNLoginInfo : public QVNObjectWrap<QVNLoginInfo> {
 public:
  static constexpr const char* kClassName = "QVLoginInfo";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNLoginInfo(const Napi::CallbackInfo& info);

  // Points the object at a client's login record, holding the client with it.
  void setLoginInfo(QVLoginInfo& record, QVNClientHold client);

 private:
  Napi::Value getLoginUser(const Napi::CallbackInfo& info);
  Napi::Value getLoginPassword(const Napi::CallbackInfo& info);
  Napi::Value getLoginToken(const Napi::CallbackInfo& info);
  Napi::Value read(Napi::Env env, std::string (QVLoginInfo::*copy)() const) const;

  QVLoginInfo* mRecord = nullptr;
  QVNClientHold mClient;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLOGININFO_H

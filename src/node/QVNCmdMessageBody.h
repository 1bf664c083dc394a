// The script class "QVCmdMessageBody": a command for the receiving client, an action and its
// parameters (key-value pairs in order; keys may repeat).
//
//   const body = new QVCmdMessageBody("refresh");
//   body.setParams([{key: "scope", value: "contacts"}]);
//   body.params();   // [{key: "scope", value: "contacts"}]
//
// Methods, in order: "type" (6), "action", "setAction", "params", "setParams". "setParams"
// takes an Array of objects with String "key" and "value" and replaces the whole list; an
// element of any other shape throws a TypeError and leaves the list as it was.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCMDMESSAGEBODY_H
#define QUORVEX_QVNCMDMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVCmdMessageBody.h"
#include "QVNBodyWrap.h"

namespace quorvex {

class QVNCmdMessageBody : public QVNBodyWrap<QVNCmdMessageBody, QVCmdMessageBody> {
 public:
  static constexpr const char* kClassName = "QVCmdMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setCmdMessageBody to fill.
  static Napi::Object NewInstance(Napi::Env env);

  // Argument 0 a string (the action), or the object stays empty.
  explicit QVNCmdMessageBody(const Napi::CallbackInfo& info);

  void setCmdMessageBody(std::shared_ptr<QVCmdMessageBody> body) { hold(std::move(body)); }

 private:
  Napi::Value params(const Napi::CallbackInfo& info);
  void setParams(const Napi::CallbackInfo& info);
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCMDMESSAGEBODY_H

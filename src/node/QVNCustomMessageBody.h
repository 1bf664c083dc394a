// The script class "QVCustomMessageBody": an application-defined event with its own
// key-value pairs, in order.
//
//   const body = new QVCustomMessageBody("gift");
//   body.setExts({name: "rose", count: "3"});
//   body.exts();   // {name: "rose", count: "3"}
//
// Methods, in order: "type" (7), "event", "setEvent", "exts", "setExts". "setExts" takes the
// argument's own enumerable string keys (an inherited key is never stored), skips a null
// value and replaces the whole list; a value that is neither a string nor null throws a
// TypeError and leaves the list as it was. "exts" gives each key as an own property of a new
// plain object ("__proto__" included); of a key listed twice, the later value.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNCUSTOMMESSAGEBODY_H
#define QUORVEX_QVNCUSTOMMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVCustomMessageBody.h"
#include "QVNBodyWrap.h"

namespace quorvex {

class QVNCustomMessageBody : public QVNBodyWrap<QVNCustomMessageBody, QVCustomMessageBody> {
 public:
  static constexpr const char* kClassName = "QVCustomMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setCustomMessageBody to fill.
  static Napi::Object NewInstance(Napi::Env env);

  // Argument 0 a string (the event), or the object stays empty.
  explicit QVNCustomMessageBody(const Napi::CallbackInfo& info);

  void setCustomMessageBody(std::shared_ptr<QVCustomMessageBody> body) { hold(std::move(body)); }

 private:
  Napi::Value exts(const Napi::CallbackInfo& info);
  void setExts(const Napi::CallbackInfo& info);
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCUSTOMMESSAGEBODY_H

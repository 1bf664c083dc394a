// The script class "QVStringCursorResult": one page of names (the members of a group or a chat
// room) as the service handed it out, with the cursor of the next page.
//
//   const page = groupManager.fetchGroupMembers(id, cursor, 20, error);
//   page.result();           // ["bob", "carol"], a new array each call
//   page.nextPageCursor();   // "" on the last page
//
// Methods, in order: "nextPageCursor", "result"; both take no arguments and answer undefined
// while the object holds nothing (as one made by script does).
//
// Ownership: the object owns its own copy of the page, made by setStringCursorResult and never
// changed afterwards.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNSTRINGCURSORRESULT_H
#define QUORVEX_QVNSTRINGCURSORRESULT_H

#include <napi.h>

#include <memory>
#include <string>

#include "QVCursorResultRaw.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNStringCursorResult : public QVNObjectWrap<QVNStringCursorResult> {
 public:
  static constexpr const char* kClassName = "QVStringCursorResult";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setStringCursorResult to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNStringCursorResult(const Napi::CallbackInfo& info);

  // Holds a copy of result, replacing any held one.
  void setStringCursorResult(const QVCursorResultRaw<std::string>& result);

 private:
  Napi::Value nextPageCursor(const Napi::CallbackInfo& info);
  Napi::Value result(const Napi::CallbackInfo& info);

  std::unique_ptr<const QVCursorResultRaw<std::string>> mResult;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNSTRINGCURSORRESULT_H

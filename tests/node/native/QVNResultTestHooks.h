// The hooks of the test build that stand in for the managers' side: the pages their queries
// answer with.
//
// - stringCursorResult(names, cursor), messageCursorResult(messages, cursor): a new
//   "QVStringCursorResult" or "QVCursorResult" of messages over that page.
// - pageResult(count, kind): a new "QVPageResult" of that kind with an empty page.
// - objectCursorResult(messages, cursor, kind): a "QVCursorResult" of kind 0 or 1 whose
//   elements are the messages' records (of another class than the kind's).
#ifndef QUORVEX_QVNRESULTTESTHOOKS_H
#define QUORVEX_QVNRESULTTESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNResultTestHooks {
 public:
  static void addTo(Napi::Env env, Napi::Object hooks);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNRESULTTESTHOOKS_H

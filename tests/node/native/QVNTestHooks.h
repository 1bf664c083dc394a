// The "__testHooks" export of the test build's module (never of the product): what the
// script tests need to stand in for the core and to look inside the binding.
//
// - fireCallback(cb, events): one std::thread holding a core share of cb's native part
//   calls it with each event in order ({kind: "success"}, {kind: "fail", code,
//   description} or {kind: "fail"} without a record, {kind: "progress", progress}); the
//   thread is joined before the hook returns, so every delivery comes after it.
// - fireProgress(cb, threads, perThread): threads std::threads, each posting the progress
//   values t * perThread + i in order; joined before returning.
// - startProgress(cb, threads, perThread): the same without waiting; joinThreads() waits.
// - holdCallback(cb) -> id; fireHeld(id, events) fires through that share from a thread;
//   releaseCallback(id) drops the share on a std::thread of its own.
// - startBareThreadSafeFunction(fn, threads, perThread): the same traffic through a bare
//   Napi::ThreadSafeFunction calling fn(value), the yardstick of the hand-off's cost.
// - liveCount(className): live native parts of a class (QVNLiveCount).
// - pendingRecords(): records of this environment posted and not yet completed.
// - flushLog(): waits until the main log has written and handed on every line so far.
// - eventLoop(failingHost): get_uv_event_loop, with a host that cannot answer when asked.
// - the message hooks of QVNMessageTestHooks, the group and contact hooks of
//   QVNGroupTestHooks, the adapter probe of QVNAdapterTestHooks, the client hooks of
//   QVNClientTestHooks, the result hooks of QVNResultTestHooks, the chat hooks of
//   QVNChatTestHooks and the chat-room hooks of QVNChatroomTestHooks.
#ifndef QUORVEX_QVNTESTHOOKS_H
#define QUORVEX_QVNTESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNTestHooks {
 public:
  static Napi::Object create(Napi::Env env);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNTESTHOOKS_H

// The hooks of the test build that stand in for the chat manager's side: its listener events,
// raised from core threads.
//
// - fireChatEvent(listener, kind, {messages, message, error, conversations}): one std::thread
//   calls the listener's event of that kind (0 to 7, in accessor order) with the records the
//   given "QVMessage" and "QVConversation" objects hold (the error as {code, description},
//   none when absent); joined before the hook returns, so every delivery comes after it.
// - startChatEvents(listener, message, threads, perThread): threads std::threads, each
//   raising onReceiveMessages of one message perThread times; joinChatEvents() waits.
#ifndef QUORVEX_QVNCHATTESTHOOKS_H
#define QUORVEX_QVNCHATTESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNChatTestHooks {
 public:
  static void addTo(Napi::Env env, Napi::Object hooks);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNCHATTESTHOOKS_H

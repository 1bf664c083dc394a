// Keeps a session's callback thread busy in a task of the test until released (at the latest
// when this object goes), as a loaded machine may: whatever is posted there meanwhile, a
// connection's notice to the listeners among it, waits behind that task.
//
//   std::future<int> login;                  // declared first: it goes after the release
//   HeldCallbackThread held(*session);
//   login = std::async(std::launch::async, [&] { ... session->login(...) ... });
//   ...
//   held.release();
//
// Used from the test's thread only.
#ifndef QUORVEX_TESTS_SESSION_HELDCALLBACKTHREAD_H
#define QUORVEX_TESTS_SESSION_HELDCALLBACKTHREAD_H

#include <memory>

#include "QVSessionManager.h"
#include "QVTaskQueueThread.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

class HeldCallbackThread {
 public:
  explicit HeldCallbackThread(QVSessionManager& session) {
    session.getCallbackThread()->executeTask([gate = mGate] { gate->wait(); });
  }
  ~HeldCallbackThread() { release(); }
  HeldCallbackThread(const HeldCallbackThread&) = delete;
  HeldCallbackThread& operator=(const HeldCallbackThread&) = delete;

  void release() {
    if (mReleased) return;
    mReleased = true;
    mGate->open();
  }

 private:
  std::shared_ptr<Gate> mGate = std::make_shared<Gate>();
  bool mReleased = false;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_HELDCALLBACKTHREAD_H

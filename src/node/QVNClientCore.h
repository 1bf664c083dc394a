// The core client of one "QVClient" object, shared with the object's running asynchronous
// logins: a login's pool thread keeps it alive, and the end of the client waits for the
// logins before it destroys the core.
//
// Ownership: owns the core client and, once the client has ended, the native parts of the
// listeners that were registered with it, which go only after the core client has (so no
// core thread can call one that is gone).
//
// Thread safety: client() and end() on the loop thread; loginQueued() there too, and
// loginEnded() on the pool thread of the login.
#ifndef QUORVEX_QVNCLIENTCORE_H
#define QUORVEX_QVNCLIENTCORE_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "QVClient.h"

namespace quorvex {

class QVNClientCore {
 public:
  explicit QVNClientCore(std::unique_ptr<QVClient> client);
  ~QVNClientCore();
  QVNClientCore(const QVNClientCore&) = delete;
  QVNClientCore& operator=(const QVNClientCore&) = delete;

  // Null once the client has ended.
  QVClient* client() const { return mEnded ? nullptr : mClient.get(); }

  // A login is counted once it is queued, so one the host refused is never waited for. The
  // pool thread may end it before the loop thread has counted it: the count then passes
  // through -1 and comes back to 0, and end(), which runs on the loop thread, never sees the
  // step between.
  void loginQueued();
  void loginEnded();

  // Ends the client: a running login is asked to stop through logout and waited for (at
  // most `bound`), then the core client is destroyed and the listener parts let go. When a
  // login outlasts the bound, both are left to the last login's share of this object.
  void end(std::vector<std::shared_ptr<void>> listenerParts, std::chrono::milliseconds bound);

 private:
  bool waitForLogins(std::chrono::milliseconds bound);

  // Declared before the client, so that they go after it.
  std::vector<std::shared_ptr<void>> mListenerParts;
  std::unique_ptr<QVClient> mClient;
  bool mEnded = false;
  std::mutex mLock;
  std::condition_variable mLoginsDone;
  int mRunningLogins = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCLIENTCORE_H

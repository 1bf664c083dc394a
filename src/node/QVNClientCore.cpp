/*
 * Ends a core client without pulling it from under a login on a pool thread: queued logins raise a
 * count, finished ones lower it, and end() asks for a logout and waits for zero before it destroys
 * the client and then the listener parts.
 */
#include "QVNClientCore.h"

#include <utility>

#include "QVLog.h"

namespace quorvex {

QVNClientCore::QVNClientCore(std::unique_ptr<QVClient> client) : mClient(std::move(client)) {}

QVNClientCore::~QVNClientCore() = default;

void QVNClientCore::loginQueued() {
  std::lock_guard<std::mutex> lock(mLock);
  ++mRunningLogins;
}

void QVNClientCore::loginEnded() {
  std::lock_guard<std::mutex> lock(mLock);
  if (--mRunningLogins == 0) mLoginsDone.notify_all();
}

bool QVNClientCore::waitForLogins(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(mLock);
  return mLoginsDone.wait_for(lock, bound, [this] { return mRunningLogins == 0; });
}

void QVNClientCore::end(std::vector<std::shared_ptr<void>> listenerParts,
                        std::chrono::milliseconds bound) {
  if (mEnded) return;
  mEnded = true;
  for (std::shared_ptr<void>& part : listenerParts) mListenerParts.push_back(std::move(part));
  bool loginRunning = false;
  {
    // The lock is let go before logout(): a finishing login needs it in loginEnded(), and could
    // not finish if this thread kept it.
    std::lock_guard<std::mutex> lock(mLock);
    loginRunning = mRunningLogins > 0;
  }
  if (loginRunning) {
    // The logout ends a login still waiting for the server, and waits for one that holds
    // the client's lock.
    if (mClient) mClient->logout();
    if (!waitForLogins(bound)) {
      QVLog::getInstance(0)->getErrorLogStream()
          << "QVClient: a login outlasted the end of its client; the core goes with it";
      // The destructor then frees the client before the parts, since members go in reverse order
      // of declaration.
      return;
    }
  }
  mClient.reset();
  mListenerParts.clear();
}

}  // namespace quorvex

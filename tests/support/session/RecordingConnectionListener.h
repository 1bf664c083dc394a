// A connection listener for tests: keeps every call it gets (with the thread it came on) and
// waits for them with a bound (test::kLongEnough). Safe from any thread.
#ifndef QUORVEX_TESTS_SESSION_RECORDINGCONNECTIONLISTENER_H
#define QUORVEX_TESTS_SESSION_RECORDINGCONNECTIONLISTENER_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "QVConnectionListener.h"
#include "QVError.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

class RecordingConnectionListener : public QVConnectionListener {
 public:
  void onConnect() override {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mConnects;
    mThreads.push_back(std::this_thread::get_id());
    mChanged.notify_all();
  }
  void onDisconnect(std::shared_ptr<QVError> error) override {
    std::lock_guard<std::mutex> lock(mMutex);
    mDisconnects.push_back(error ? error->mErrorCode : -1);
    mDescriptions.push_back(error ? error->mDescription : std::string());
    mThreads.push_back(std::this_thread::get_id());
    mChanged.notify_all();
  }
  void onPong() override {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mPongs;
    mChanged.notify_all();
  }

  int connects() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mConnects;
  }
  int pongs() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPongs;
  }
  // The codes of the onDisconnect calls, in order, and their descriptions.
  std::vector<int> disconnects() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDisconnects;
  }
  std::vector<std::string> descriptions() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mDescriptions;
  }
  // The threads of every onConnect and onDisconnect call, in order.
  std::vector<std::thread::id> threads() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mThreads;
  }

  bool waitForConnects(int count) const {
    return waitUntil([&] { return mConnects >= count; });
  }
  bool waitForDisconnects(std::size_t count) const {
    return waitUntil([&] { return mDisconnects.size() >= count; });
  }
  bool waitForPongs(int count) const {
    return waitUntil([&] { return mPongs >= count; });
  }

 private:
  template <class Predicate>
  bool waitUntil(Predicate predicate) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, kLongEnough, predicate);
  }

  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  int mConnects = 0;
  int mPongs = 0;
  std::vector<int> mDisconnects;
  std::vector<std::string> mDescriptions;
  std::vector<std::thread::id> mThreads;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SESSION_RECORDINGCONNECTIONLISTENER_H

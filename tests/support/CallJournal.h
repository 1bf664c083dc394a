// What a recording test double was told: each call as one line of text ("added bob",
// "onFail 402 File uploading failure"), with the thread it came on, in the order of the
// calls; waits for calls with a bound (kLongEnough), and a hook that runs after each call.
// The recording listeners, callbacks and managers of the tests derive from it or hold one.
// Safe from any thread.
#ifndef QUORVEX_TESTS_CALLJOURNAL_H
#define QUORVEX_TESTS_CALLJOURNAL_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Waiting.h"

namespace quorvex {
namespace test {

class CallJournal {
 public:
  void add(const std::string& call) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mCalls.push_back(call);
      mThreads.push_back(std::this_thread::get_id());
      hook = mOnCall;
      mChanged.notify_all();
    }
    if (hook) hook();
  }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mThreads;
  }
  // The calls whose first word is `event` ("onFail" finds "onFail 402 ..."), in order.
  std::vector<std::string> callsOf(const std::string& event) const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> found;
    for (const std::string& call : mCalls) {
      if (call.compare(0, event.size(), event) == 0 &&
          (call.size() == event.size() || call[event.size()] == ' ')) {
        found.push_back(call);
      }
    }
    return found;
  }
  bool waitForCalls(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, kLongEnough, [&] { return mCalls.size() >= count; });
  }
  // Runs after every call, outside the journal's lock, on the caller's thread.
  void onCall(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnCall = std::move(hook);
  }

 private:
  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  std::vector<std::string> mCalls;
  std::vector<std::thread::id> mThreads;
  std::function<void()> mOnCall;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CALLJOURNAL_H

// Helpers for tests that coordinate with other threads without sleeping for fixed times.
#ifndef QUORVEX_TESTS_WAITING_H
#define QUORVEX_TESTS_WAITING_H

#include <chrono>
#include <future>
#include <thread>

namespace quorvex {
namespace test {

// How long a test waits for something that should happen at once. Generous: the tests also
// run under the sanitizers on a loaded machine.
constexpr std::chrono::seconds kLongEnough{20};

// Polls predicate until it holds (true) or kLongEnough has passed (false).
template <class Predicate>
bool eventually(Predicate predicate) {
  const auto deadline = std::chrono::steady_clock::now() + kLongEnough;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A door that threads wait at until the test opens it.
class Gate {
 public:
  Gate() : mOpened(mPromise.get_future().share()) {}
  void open() { mPromise.set_value(); }
  void wait() const { mOpened.wait(); }

 private:
  std::promise<void> mPromise;
  std::shared_future<void> mOpened;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_WAITING_H

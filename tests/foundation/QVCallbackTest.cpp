/*
 * Checks that a callback reaches its functions only while the observer handle it was made with
 * exists. A helper builds callbacks whose functions record into a caller's counters, so a test can
 * tell a suppressed call from one that ran and returned false. Destroying the handle is what
 * silences them; the callback object itself stays usable.
 */
#include "QVCallback.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvex {
namespace {

struct Calls {
  int success = 0;
  int fail = 0;
  // Starts at -1 so that an untouched value differs from a reported 0 percent.
  int progress = -1;
  std::shared_ptr<QVError> lastError;
};

// The functions capture the counters by reference, so the counters must outlive any call made
// through the returned callback.
std::shared_ptr<QVCallback> makeCallback(const QVCallbackObserverHandle& handle, Calls& calls,
                                         bool failResult = true) {
  return std::make_shared<QVCallback>(
      handle,
      [&calls] {
        ++calls.success;
        return true;
      },
      [&calls, failResult](std::shared_ptr<QVError> error) {
        ++calls.fail;
        calls.lastError = error;
        return failResult;
      },
      [&calls](int percent) { calls.progress = percent; });
}

TEST(QVCallbackTest, CallsThroughWhileTheHandleLives) {
  QVCallbackObserverHandle handle;
  Calls calls;
  auto callback = makeCallback(handle, calls, false);
  auto error = std::make_shared<QVError>(402, "");
  EXPECT_TRUE(callback->onSuccess());
  EXPECT_FALSE(callback->onFail(error));  // exactly what the function returned
  EXPECT_EQ(calls.lastError, error);
  callback->onProgress(40);
  EXPECT_EQ(calls.progress, 40);
}

TEST(QVCallbackTest, SilentOnceTheHandleIsGone) {
  Calls calls;
  std::shared_ptr<QVCallback> callback;
  {
    QVCallbackObserverHandle handle;
    callback = makeCallback(handle, calls);
  }
  // The recorded success function returns true, so false here can only come from the callback
  // declining to call it.
  EXPECT_FALSE(callback->onSuccess());
  EXPECT_FALSE(callback->onFail(std::make_shared<QVError>(1, "")));
  callback->onProgress(50);
  EXPECT_EQ(calls.success, 0);
  EXPECT_EQ(calls.fail, 0);
  EXPECT_EQ(calls.progress, -1);
}

TEST(QVCallbackTest, OneHandleSilencesAllItsCallbacksButNoOthers) {
  Calls first, second, other;
  // Handles on the heap can be destroyed at a chosen moment while the callbacks made from them
  // live on.
  auto keptHandle = std::make_unique<QVCallbackObserverHandle>();
  auto handle = std::make_unique<QVCallbackObserverHandle>();
  auto a = makeCallback(*handle, first);
  auto b = makeCallback(*handle, second);
  auto c = makeCallback(*keptHandle, other);
  handle.reset();
  EXPECT_FALSE(a->onSuccess());
  EXPECT_FALSE(b->onSuccess());
  EXPECT_TRUE(c->onSuccess());
}

TEST(QVCallbackTest, DefaultProgressDoesNothing) {
  QVCallbackObserverHandle handle;
  QVCallback callback(handle, [] { return true; },
                      [](std::shared_ptr<QVError>) { return true; });
  callback.onProgress(10);
  EXPECT_TRUE(callback.onSuccess());
}

}  // namespace
}  // namespace quorvex

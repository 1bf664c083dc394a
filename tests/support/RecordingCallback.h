// An operation callback for tests whose reports are calls of its journal (CallJournal.h),
// each with the thread it came on: "onSuccess", "onFail <code> <description>",
// "onProgress <percent>".
//
//   test::RecordingCallback recorded;
//   manager.upload(path, recorded.callback(), error);
//   ... once the callback thread has run what was posted ...
//   EXPECT_EQ(recorded.callsOf("onFail"), (Texts{"onFail 402 File uploading failure"}));
//
// The callback lives as long as its holders; this object silences it when it goes. Safe from
// any thread.
#ifndef QUORVEX_TESTS_RECORDINGCALLBACK_H
#define QUORVEX_TESTS_RECORDINGCALLBACK_H

#include <memory>
#include <string>

#include "CallJournal.h"
#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"

namespace quorvex {
namespace test {

class RecordingCallback : public CallJournal {
 public:
  RecordingCallback()
      : mCallback(std::make_shared<QVCallback>(
            mHandle,
            [this] {
              add("onSuccess");
              return true;
            },
            [this](std::shared_ptr<QVError> error) {
              add(error ? "onFail " + std::to_string(error->mErrorCode) + " " + error->mDescription
                        : "onFail <null>");
              return true;
            },
            [this](int percent) { add("onProgress " + std::to_string(percent)); })) {}
  RecordingCallback(const RecordingCallback&) = delete;
  RecordingCallback& operator=(const RecordingCallback&) = delete;

  std::shared_ptr<QVCallback> callback() const { return mCallback; }

 private:
  QVCallbackObserverHandle mHandle;
  std::shared_ptr<QVCallback> mCallback;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_RECORDINGCALLBACK_H

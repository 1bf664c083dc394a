// Collects the lines a log instance delivers to its receivers, for tests that check what a
// component logged.
//
//   test::LogCapture capture;                 // main log
//   component.doSomething();
//   EXPECT_TRUE(capture.contains("QVDatabase::open failed"));
//
// It collects the lines finished after it was made: lines() and contains() first wait until
// the log has delivered every line finished before the call. The capture removes itself from
// the log when it goes away.
#ifndef QUORVEX_TESTS_LOGCAPTURE_H
#define QUORVEX_TESTS_LOGCAPTURE_H

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVLogCallbackInterface.h"

namespace quorvex {
namespace test {

class LogCapture : public QVLogCallbackInterface {
 public:
  explicit LogCapture(int logType = 0);
  ~LogCapture() override;
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void onLogCallback(const std::string& line) override;

  std::vector<std::string> lines();
  // The lines without their time prefix "[YYYY/MM/DD HH:MM:SS:mmm]: ".
  std::vector<std::string> texts();
  // True when some line holds the text.
  bool contains(const std::string& text);
  // How many lines hold the text.
  size_t count(const std::string& text);
  // The threads the lines arrived on, one entry per line.
  std::vector<std::thread::id> threads();

 private:
  int mLogType;
  std::mutex mMutex;
  std::vector<std::string> mLines;
  std::vector<std::thread::id> mThreads;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_LOGCAPTURE_H

// The fixture of the log tests: both instances fresh, writing into a temporary folder, on a
// clock that stands at 7 March 2021, 09:05:02.045 local time until a test moves it.
#ifndef QUORVEX_TESTS_QVLOGFIXTURE_H
#define QUORVEX_TESTS_QVLOGFIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "QVLog.h"
#include "TempDir.h"

namespace quorvex {
namespace test {

using std::chrono::milliseconds;
using std::chrono::system_clock;

// The line prefix "[2021/03/07 09:05:02:045]: " is this long.
constexpr size_t kPrefixLength = 27;

// 7 March 2021, 09:05:02.045 local time, whatever the time zone of the machine.
inline system_clock::time_point march7() {
  static const system_clock::time_point point = [] {
    std::tm local{};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 2;
    local.tm_isdst = -1;
    // Computed once: mktime is not to be raced against the log's own time conversions.
    return system_clock::from_time_t(std::mktime(&local)) + milliseconds(45);
  }();
  return point;
}

inline std::atomic<int64_t> gOffsetMs{0};
inline system_clock::time_point testClock() { return march7() + milliseconds(gOffsetMs.load()); }

inline std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Names of the regular files in a folder, sorted.
inline std::vector<std::string> sortedFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class QVLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QVLog::destroy();
    gOffsetMs = 0;
    for (int type : {0, 1}) {
      QVLog* log = QVLog::getInstance(type);
      log->setClock(testClock);
      log->setLogPath(dir.path());
    }
    ASSERT_TRUE(mainLog()->flush());
  }
  void TearDown() override { QVLog::destroy(); }

  static QVLog* mainLog() { return QVLog::getInstance(0); }
  static QVLog* messageLog() { return QVLog::getInstance(1); }

  std::string mainFile() const { return dir.file("quorvex.log"); }
  std::string messageFile() const { return dir.file("qv_msg.log"); }

  // One main-log line of exactly `length` bytes, prefix included.
  static void writeLineOfLength(size_t length) {
    mainLog()->getLogStream() << std::string(length - kPrefixLength, 'x');
  }
  // Main-log lines of at most 64 KiB whose lengths add up to `total` (at least a prefix).
  static void writeBytes(int64_t total) { writeBytesTo(0, total); }
  static void writeBytesTo(int type, int64_t total) {
    const int64_t prefix = static_cast<int64_t>(kPrefixLength);
    while (total > 0) {
      int64_t length = std::min<int64_t>(total, 64 * 1024);
      // What is left must still make a line of its own.
      if (total - length > 0 && total - length < prefix) length = total - prefix;
      const std::string text(static_cast<size_t>(length - prefix), 'x');
      if (type == 1) {
        messageLog()->getMsgLogStream() << text;
      } else {
        mainLog()->getLogStream() << text;
      }
      total -= length;
    }
  }
  std::vector<std::string> rotatedFiles(const std::string& base = "quorvex") const {
    std::vector<std::string> names;
    const std::regex shape(base + "_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.log");
    for (const std::string& name : sortedFiles(dir.path())) {
      if (std::regex_match(name, shape)) names.push_back(name);
    }
    return names;
  }

  TempDir dir;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_QVLOGFIXTURE_H

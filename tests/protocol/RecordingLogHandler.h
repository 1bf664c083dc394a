// A log handler for tests that keeps every line it receives; safe from several threads.
#ifndef QUORVEX_TESTS_PROTOCOL_RECORDINGLOGHANDLER_H
#define QUORVEX_TESTS_PROTOCOL_RECORDINGLOGHANDLER_H

#include <mutex>
#include <string>
#include <vector>

#include "LogHandler.h"

namespace quorvex {
namespace protocol {

class RecordingLogHandler : public LogHandler {
 public:
  struct Line {
    LogLevel level;
    LogArea area;
    std::string text;
  };

  void handleLog(LogLevel level, LogArea area, std::string const& text) override {
    std::lock_guard<std::mutex> guard(mMutex);
    mLines.push_back(Line{level, area, text});
  }

  std::vector<Line> lines() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mLines;
  }

  // The first line that starts with the prefix, if any.
  bool find(const std::string& prefix, Line& found) const {
    std::lock_guard<std::mutex> guard(mMutex);
    for (const Line& line : mLines) {
      if (line.text.compare(0, prefix.size(), prefix) == 0) {
        found = line;
        return true;
      }
    }
    return false;
  }

 private:
  mutable std::mutex mMutex;
  std::vector<Line> mLines;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PROTOCOL_RECORDINGLOGHANDLER_H

#include "LogCapture.h"

#include "QVLog.h"

namespace quorvex {
namespace test {

LogCapture::LogCapture(int logType) : mLogType(logType) {
  // Lines finished before the capture was made are delivered first, to nobody here: they
  // would otherwise arrive late and pass for lines of what the test does next.
  QVLog::getInstance(mLogType)->flush();
  QVLog::getInstance(mLogType)->addLogCallback(this);
}

LogCapture::~LogCapture() { QVLog::getInstance(mLogType)->removeLogCallback(this); }

void LogCapture::onLogCallback(const std::string& line) {
  std::lock_guard<std::mutex> lock(mMutex);
  mLines.push_back(line);
  mThreads.push_back(std::this_thread::get_id());
}

std::vector<std::string> LogCapture::lines() {
  QVLog::getInstance(mLogType)->flush();
  std::lock_guard<std::mutex> lock(mMutex);
  return mLines;
}

std::vector<std::string> LogCapture::texts() {
  std::vector<std::string> result;
  for (const std::string& line : lines()) {
    const size_t end = line.find("]: ");
    result.push_back(end == std::string::npos ? line : line.substr(end + 3));
  }
  return result;
}

bool LogCapture::contains(const std::string& text) {
  for (const std::string& line : lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

size_t LogCapture::count(const std::string& text) {
  size_t found = 0;
  for (const std::string& line : lines()) found += line.find(text) != std::string::npos ? 1 : 0;
  return found;
}

std::vector<std::thread::id> LogCapture::threads() {
  QVLog::getInstance(mLogType)->flush();
  std::lock_guard<std::mutex> lock(mMutex);
  return mThreads;
}

}  // namespace test
}  // namespace quorvex

// What a line of the main log costs: end to end (formatted, written, flushed to the file,
// rotated every 2 MiB), and on the caller's thread alone, which must not wait for the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "QVFileCompressor.h"
#include "QVLog.h"
#include "QVPathUtil.h"

namespace {

using quorvex::QVLog;
using quorvex::QVPathUtil;

// A scratch log folder for one benchmark, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorvex-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) mPath = buffer.data();
  }
  ~ScratchFolder() {
    if (!mPath.empty()) QVPathUtil::removeFile(mPath);
  }
  const std::string& path() const { return mPath; }

 private:
  std::string mPath;
};

// A typical line: a class and method name, an identifier and a number.
void logOneLine(QVLog* log, int64_t i) {
  log->getLogStream() << "QVChatManager::sendMessage msgId: 1234567890123456789 to: "
                         "appkey#demo_user_0042@example.com/mobile seq: "
                      << i << " status: " << true;
}

QVLog* freshLog(const ScratchFolder& folder) {
  QVLog::destroy();
  QVLog* log = QVLog::getInstance(0);
  log->setLogPath(folder.path());
  log->flush();
  return log;
}

int64_t rotatedFileCount(QVLog* log) {
  int64_t count = 0;
  for (const std::string& name : log->getLogFiles()) {
    if (name != "quorvex.log") ++count;
  }
  return count;
}

// Lines per second through the whole log, each batch waited for until it is on disk.
// A batch of 20,000 lines of about 150 bytes rotates the file once or twice.
void BM_MainLogLinesToDisk(benchmark::State& state) {
  ScratchFolder folder;
  QVLog* log = freshLog(folder);
  const int64_t batch = state.range(0);
  int64_t i = 0;
  for (auto _ : state) {
    for (int64_t n = 0; n < batch; ++n) logOneLine(log, i++);
    log->flush(std::chrono::minutes(5));
  }
  state.SetItemsProcessed(i);
  state.counters["rotated_files_left"] = static_cast<double>(rotatedFileCount(log));
  QVLog::destroy();
}
BENCHMARK(BM_MainLogLinesToDisk)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The caller's cost per line: the writer drains the queue meanwhile, but the time it needs
// to catch up between batches is not counted.
void BM_MainLogCallerCostPerLine(benchmark::State& state) {
  ScratchFolder folder;
  QVLog* log = freshLog(folder);
  const int64_t batch = 1000;
  int64_t i = 0;
  for (auto _ : state) {
    for (int64_t n = 0; n < batch; ++n) logOneLine(log, i++);
    state.PauseTiming();
    log->flush(std::chrono::minutes(5));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(i);
  QVLog::destroy();
}
BENCHMARK(BM_MainLogCallerCostPerLine)->Unit(benchmark::kMicrosecond);

// Callers on several threads at once, end to end.
void BM_MainLogManyCallers(benchmark::State& state) {
  static ScratchFolder* folder = nullptr;
  if (state.thread_index() == 0) {
    folder = new ScratchFolder;
    freshLog(*folder);
  }
  int64_t i = 0;
  // The loop starts and ends with every thread together, so the set-up above and the
  // tear-down below never meet a line in flight.
  for (auto _ : state) logOneLine(QVLog::getInstance(0), i++);
  state.SetItemsProcessed(i);
  if (state.thread_index() == 0) {
    QVLog::getInstance(0)->flush(std::chrono::minutes(5));
    QVLog::destroy();
    delete folder;
    folder = nullptr;
  }
}
BENCHMARK(BM_MainLogManyCallers)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

// The raw library beside the two above: the same line stamped with the local time by
// snprintf and written with fwrite into a buffered FILE on the caller's own thread, the
// way a bare C program would log. No thread hand-off, no rotation, flushed per batch.
void BM_RawFwriteSameLines(benchmark::State& state) {
  ScratchFolder folder;
  std::FILE* file = std::fopen((folder.path() + "/raw.log").c_str(), "ab");
  if (!file) {
    state.SkipWithError("cannot open the raw file");
    return;
  }
  const int64_t batch = 1000;
  int64_t i = 0;
  char line[512];
  for (auto _ : state) {
    for (int64_t n = 0; n < batch; ++n, ++i) {
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
      const int millis = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds).count());
      const std::time_t whole = static_cast<std::time_t>(seconds.count());
      std::tm local{};
      localtime_r(&whole, &local);
      const int length = std::snprintf(
          line, sizeof line,
          "[%d/%02d/%02d %02d:%02d:%02d:%03d]: QVChatManager::sendMessage msgId: "
          "1234567890123456789 to: appkey#demo_user_0042@example.com/mobile seq: %lld "
          "status: %d\n",
          local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
          local.tm_sec, millis, static_cast<long long>(i), 1);
      std::fwrite(line, 1, static_cast<size_t>(length), file);
    }
    std::fflush(file);
  }
  state.SetItemsProcessed(i);
  std::fclose(file);
}
BENCHMARK(BM_RawFwriteSameLines)->Unit(benchmark::kMicrosecond);

// A debug line while debug lines are off.
void BM_DisabledDebugLine(benchmark::State& state) {
  ScratchFolder folder;
  QVLog* log = freshLog(folder);
  log->setLogLevel(QVLog::LOG_ERROR);
  int64_t i = 0;
  for (auto _ : state) log->getDebugLogStream() << "QVDatabase::loadMessages count: " << i++;
  QVLog::destroy();
}
BENCHMARK(BM_DisabledDebugLine);

// Bundling one full rotated log file (2 MiB of log lines).
void BM_BundleOneLogFile(benchmark::State& state) {
  ScratchFolder folder;
  const std::string source = folder.path() + "/quorvex_2021-03-07_09-05-02.log";
  {
    std::FILE* file = std::fopen(source.c_str(), "wb");
    if (!file) {
      state.SkipWithError("cannot write the source file");
      return;
    }
    const std::string line =
        "[2021/03/07 09:05:02:045]: QVChatManager::sendMessage msgId: 1234567890123456789 seq: ";
    for (int64_t written = 0, i = 0; written < QVLog::kRotationBytes; ++i) {
      const std::string full = line + std::to_string(i) + "\n";
      std::fwrite(full.data(), 1, full.size(), file);
      written += static_cast<int64_t>(full.size());
    }
    std::fclose(file);
  }
  const std::string bundle = folder.path() + "/bundle.gz";
  for (auto _ : state) {
    quorvex::QVFileCompressor compressor;
    compressor.createGZFile(bundle);
    benchmark::DoNotOptimize(compressor.addFileToGZ(source));
    compressor.closeGZFile();
  }
  state.SetBytesProcessed(state.iterations() * QVPathUtil::fileSize(source));
  state.counters["bundle_bytes"] = static_cast<double>(QVPathUtil::fileSize(bundle));
}
BENCHMARK(BM_BundleOneLogFile)->Unit(benchmark::kMillisecond);

}  // namespace

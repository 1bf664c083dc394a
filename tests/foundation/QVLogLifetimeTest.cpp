// The log taken apart while other threads use it: lines, settings and receivers from many
// threads while another thread destroys both instances again and again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "QVLog.h"
#include "QVLogFixture.h"
#include "TempDir.h"
#include "Waiting.h"

namespace quorvex {
namespace {

using test::fileLines;
using test::TempDir;

// Rounds of lines, each with a destroy() in its middle, and the lines of one writer in one.
constexpr int kRounds = 20;
constexpr int64_t kLinesPerRound = 100;

// Fresh instances write into the working folder until a folder is set, so the test runs in
// a folder of its own.
class QVLogLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QVLog::destroy();
    char current[PATH_MAX];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    mPrevious = current;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    QVLog::destroy();
    ASSERT_EQ(chdir(mPrevious.c_str()), 0);
  }

  TempDir dir;

 private:
  std::string mPrevious;
};

// Freed by its owner right after removeLogCallback returns: a call after that is a use after
// free, which the address sanitizer reports.
struct CountingReceiver : QVLogCallbackInterface {
  void onLogCallback(const std::string&) override { ++lines; }
  std::atomic<int> lines{0};
};

size_t countMatching(const std::vector<std::string>& lines, const std::regex& shape) {
  size_t count = 0;
  for (const std::string& line : lines) count += std::regex_match(line, shape) ? 1 : 0;
  return count;
}

TEST_F(QVLogLifetimeTest, ThreadsLogWhileTheLogIsDestroyedAndNoLineIsLostOrTorn) {
  // The line writers go in rounds, and each round's destroy() is called halfway through it:
  // a destroy that had to wait for a busy lock still meets lines in flight.
  std::atomic<int> roundsOpen{0};
  std::atomic<int64_t> handedOver[2] = {{0}, {0}};  // always-written lines, per log type
  auto handedOverInAll = [&] { return handedOver[0].load() + handedOver[1].load(); };
  auto eachRound = [&](const std::function<void(int64_t)>& writeLine) {
    for (int round = 0; round < kRounds; ++round) {
      if (!test::eventually([&] { return roundsOpen.load() > round; })) return;
      for (int64_t n = 0; n < kLinesPerRound; ++n) writeLine(round * kLinesPerRound + n);
    }
  };
  std::vector<std::thread> writers;
  // Line writers keep the pointer they took once: it must stay valid across every destroy.
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&, t] {
      const int type = t % 2;
      QVLog* log = QVLog::getInstance(type);
      eachRound([&](int64_t n) {
        if (type == 0) {
          log->getLogStream() << "main thread " << t << " line " << n;
          log->getDebugLogStream() << "debug thread " << t << " line " << n;
        } else {
          log->getMsgLogStream() << "message thread " << t << " line " << n;
        }
        ++handedOver[type];
      });
    });
  }
  // Receivers that come and go, each freed at once after its removal.
  writers.emplace_back([&] {
    QVLog* log = QVLog::getInstance(0);
    eachRound([&](int64_t n) {
      auto receiver = std::make_unique<CountingReceiver>();
      log->addLogCallback(receiver.get());
      log->getLogStream() << "receiver line " << n;
      ++handedOver[0];
      log->removeLogCallback(receiver.get());
    });
  });
  // Settings, listings and waits on whichever instance is current, all along.
  std::atomic<bool> stop{false};
  std::thread settings([&] {
    for (int n = 0; !stop.load(); ++n) {
      QVLog* log = QVLog::getInstance(n % 2);
      log->setLogLevel(n % 3 == 0 ? QVLog::LOG_ERROR : QVLog::LOG_DEBUG);
      EXPECT_LE(log->getLogLevel(), QVLog::LOG_ERROR);
      log->setOutputToConsole(false);
      EXPECT_FALSE(log->logPath().empty());
      log->getLogFiles();
      log->flush(std::chrono::milliseconds(50));
    }
  });

  const int64_t linesPerRound = static_cast<int64_t>(writers.size()) * kLinesPerRound;
  for (int round = 0; round < kRounds; ++round) {
    const int64_t before = handedOverInAll();
    roundsOpen = round + 1;
    const bool halfway =
        test::eventually([&] { return handedOverInAll() >= before + linesPerRound / 2; });
    QVLog::destroy();
    const bool whole =
        test::eventually([&] { return handedOverInAll() == before + linesPerRound; });
    EXPECT_TRUE(halfway && whole) << "round " << round;
    if (!halfway || !whole) break;
  }
  roundsOpen = kRounds;  // a round that stalled: let the writers finish before they are joined
  for (std::thread& writer : writers) writer.join();
  stop = true;
  settings.join();
  QVLog::destroy();

  // Every instance wrote into this folder; destroy() wrote out what each had queued.
  const std::vector<std::string> mainLines = fileLines(dir.file("quorvex.log"));
  const std::vector<std::string> messageLines = fileLines(dir.file("qv_msg.log"));
  const std::string prefix = R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3}\]: )";
  const std::regex mainShape(prefix + R"((main thread \d line|receiver line) \d+)");
  const std::regex debugShape(prefix + R"(debug thread \d line \d+)");
  const std::regex messageShape(prefix + R"(message thread \d line \d+)");
  EXPECT_EQ(countMatching(mainLines, mainShape), static_cast<size_t>(handedOver[0].load()));
  EXPECT_EQ(countMatching(mainLines, mainShape) + countMatching(mainLines, debugShape),
            mainLines.size());
  EXPECT_EQ(countMatching(messageLines, messageShape), static_cast<size_t>(handedOver[1].load()));
  EXPECT_EQ(countMatching(messageLines, messageShape), messageLines.size());
}

TEST_F(QVLogLifetimeTest, APointerTakenBeforeDestroyReachesTheFreshInstance) {
  QVLog* log = QVLog::getInstance(0);
  log->setLogLevel(QVLog::LOG_ERROR);
  QVLog::destroy();
  EXPECT_EQ(QVLog::getInstance(0), log);
  EXPECT_EQ(log->getLogLevel(), QVLog::LOG_DEBUG);
  log->getLogStream() << "after";
  ASSERT_TRUE(log->flush());
  const std::vector<std::string> lines = fileLines(dir.file("quorvex.log"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(test::kPrefixLength), "after");
}

}  // namespace
}  // namespace quorvex

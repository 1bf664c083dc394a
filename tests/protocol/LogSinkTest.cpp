/*
 * Checks which log lines a sink passes to its registered handlers, and that registrations can
 * change while lines are being delivered. Each handler is registered by pointer with a lowest
 * level and a mask of areas, and a line must pass both to reach it. RecordingLogHandler keeps what
 * it receives, so the tests log a few lines and then compare the record. The last two tests change
 * registrations from inside a handler's call and while other threads are logging.
 */
#include "LogSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "RecordingLogHandler.h"

namespace quorvex {
namespace protocol {
namespace {

struct Case {
  LogLevel level;
  LogArea area;
  bool delivered;
};

TEST(LogSinkTest, WarningLevelWithAreaOneGetsOnlyWarningsAndErrorsOfAreaOne) {
  LogSink sink;
  RecordingLogHandler handler;
  // The mask 1 admits LogAreaClient and shuts out LogAreaConnection, so even an error of the
  // second area is held back.
  sink.registerLogHandler(LogLevelWarning, 1, &handler);

  const Case cases[] = {
      {LogLevelDebug, LogAreaClient, false},     {LogLevelWarning, LogAreaClient, true},
      {LogLevelError, LogAreaClient, true},      {LogLevelDebug, LogAreaConnection, false},
      {LogLevelWarning, LogAreaConnection, false}, {LogLevelError, LogAreaConnection, false},
  };
  size_t expected = 0;
  for (const Case& c : cases) {
    // willLog lets a caller skip building a line, so its answer has to agree with what log then
    // delivers.
    EXPECT_EQ(sink.willLog(c.level, c.area), c.delivered)
        << "level " << c.level << " area " << c.area;
    sink.log(c.level, c.area, "line");
    if (c.delivered) ++expected;
    // An assertion that stops the test is needed here: the lines are indexed after the loop, which
    // is valid only if exactly the expected two arrived.
    ASSERT_EQ(handler.lines().size(), expected) << "level " << c.level << " area " << c.area;
  }
  const auto lines = handler.lines();
  EXPECT_EQ(lines[0].level, LogLevelWarning);
  EXPECT_EQ(lines[1].level, LogLevelError);
  EXPECT_EQ(lines[1].area, LogAreaClient);
}

TEST(LogSinkTest, ShortCallsLogAtTheirLevelAndPassTheTextUnchanged) {
  LogSink sink;
  RecordingLogHandler handler;
  sink.registerLogHandler(LogLevelDebug, 0xffffff, &handler);
  sink.dbg(LogAreaConnection, "one\ntwo");
  sink.warn(LogAreaClient, "");
  sink.err(LogAreaConnection, "three");

  const auto lines = handler.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevelDebug);
  EXPECT_EQ(lines[0].text, "one\ntwo");
  EXPECT_EQ(lines[1].level, LogLevelWarning);
  EXPECT_EQ(lines[1].area, LogAreaClient);
  EXPECT_EQ(lines[2].level, LogLevelError);
  EXPECT_EQ(lines[2].text, "three");
}

TEST(LogSinkTest, TheSameHandlerTwiceIsHeldOnceWithTheSecondLevelAndMask) {
  LogSink sink;
  RecordingLogHandler handler;
  sink.registerLogHandler(LogLevelDebug, LogAreaClient, &handler);
  // Registering again replaces the level and the mask together. With a second entry or a merged
  // mask, "old mask" or "old level" would get through as well and the count would exceed 1.
  sink.registerLogHandler(LogLevelError, LogAreaConnection, &handler);

  sink.err(LogAreaConnection, "reaches");
  sink.err(LogAreaClient, "old mask");
  sink.warn(LogAreaConnection, "old level");
  ASSERT_EQ(handler.lines().size(), 1u);
  EXPECT_EQ(handler.lines()[0].text, "reaches");
}

TEST(LogSinkTest, ALineOfAreaZeroReachesNobody) {
  LogSink sink;
  RecordingLogHandler handler;
  EXPECT_FALSE(sink.willLog(LogLevelError, LogAreaClient));
  sink.registerLogHandler(LogLevelDebug, 0xffffff, &handler);
  // Zero shares no bit with any mask, so neither the full mask nor the error level lets the line
  // through.
  EXPECT_FALSE(sink.willLog(LogLevelError, static_cast<LogArea>(0)));
  sink.err(static_cast<LogArea>(0), "nowhere");
  EXPECT_TRUE(handler.lines().empty());
}

TEST(LogSinkTest, RemovedHandlersHearNothingAndUnknownOnesChangeNothing) {
  LogSink sink;
  RecordingLogHandler kept;
  RecordingLogHandler removed;
  RecordingLogHandler neverRegistered;
  sink.registerLogHandler(LogLevelDebug, 0xffffff, &kept);
  sink.registerLogHandler(LogLevelDebug, 0xffffff, &removed);
  sink.removeLogHandler(&removed);
  sink.removeLogHandler(&neverRegistered);
  sink.dbg(LogAreaClient, "after");
  EXPECT_EQ(kept.lines().size(), 1u);
  EXPECT_TRUE(removed.lines().empty());
}

TEST(LogSinkTest, ANullRegistrationIsNeverCalled) {
  LogSink sink;
  RecordingLogHandler handler;
  sink.registerLogHandler(LogLevelDebug, 0xffffff, nullptr);
  // A null handler writes nothing, so nothing is worth building for it.
  EXPECT_FALSE(sink.willLog(LogLevelError, LogAreaClient));
  // The null registered before must not stop a real handler from being added and served.
  sink.registerLogHandler(LogLevelDebug, 0xffffff, &handler);
  sink.err(LogAreaClient, "safe");
  EXPECT_EQ(handler.lines().size(), 1u);
}

// A handler that takes itself out on its first line, from inside the call.
class LeavingHandler : public LogHandler {
 public:
  explicit LeavingHandler(LogSink& sink) : mSink(sink) {}
  void handleLog(LogLevel, LogArea, std::string const&) override {
    ++calls;
    // This runs while the sink is still delivering the line. A sink that held a non-recursive lock
    // during the call would deadlock here, and one that walked its live list would have the
    // current entry removed under it.
    mSink.removeLogHandler(this);
    mSink.registerLogHandler(LogLevelError, LogAreaClient, &late);
  }
  int calls = 0;
  RecordingLogHandler late;

 private:
  LogSink& mSink;
};

TEST(LogSinkTest, AHandlerMayChangeTheRegistrationsFromInsideItsCall) {
  LogSink sink;
  LeavingHandler handler(sink);
  sink.registerLogHandler(LogLevelDebug, 0xffffff, &handler);
  // This line reaches the handler, which swaps itself for late. The second line then goes to late
  // alone, so each of them ends with a count of 1.
  sink.err(LogAreaClient, "first");
  sink.err(LogAreaClient, "second");
  EXPECT_EQ(handler.calls, 1);
  // Registered during the first line: only the second reaches it.
  ASSERT_EQ(handler.late.lines().size(), 1u);
  EXPECT_EQ(handler.late.lines()[0].text, "second");
}

TEST(LogSinkTest, RegistrationsMayChangeWhileOtherThreadsLog) {
  LogSink sink;
  RecordingLogHandler steady;
  sink.registerLogHandler(LogLevelDebug, 0xffffff, &steady);

  constexpr int kThreads = 4;
  constexpr int kLinesEach = 2000;
  // Holds the threads back until all are created, so that their logging overlaps with the
  // registrations below.
  std::atomic<bool> go{false};
  std::vector<std::thread> loggers;
  for (int t = 0; t < kThreads; ++t) {
    loggers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kLinesEach; ++i) sink.warn(LogAreaConnection, "busy");
    });
  }
  // The vector gets its full size at once, so the handlers' addresses stay fixed, and it outlives
  // the joins: a line still on its way to a handler when it is removed would find a live object.
  std::vector<RecordingLogHandler> churn(8);
  go = true;
  for (int round = 0; round < 200; ++round) {
    RecordingLogHandler& handler = churn[static_cast<size_t>(round) % churn.size()];
    sink.registerLogHandler(LogLevelDebug, LogAreaConnection, &handler);
    sink.removeLogHandler(&handler);
  }
  for (auto& logger : loggers) logger.join();
  // The steady handler must get exactly 4 * 2000 = 8000 lines, none lost or doubled by the changes
  // around it. What the churned handlers received depends on timing, so it is not checked.
  EXPECT_EQ(steady.lines().size(), static_cast<size_t>(kThreads * kLinesEach));
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

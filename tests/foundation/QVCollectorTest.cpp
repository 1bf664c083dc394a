/*
 * Checks stopwatch arithmetic, its text form and the log lines built from it. Tags are mostly made
 * from a fixed span, so the expected text is exact and does not depend on how fast the test runs.
 * The collector tests write through the static collect calls into a freshly set up log, capture
 * the lines and compare them without their prefix. The log level decides which of those lines
 * appear.
 */
#include "QVCollector.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "LogCapture.h"
#include "QVLogFixture.h"

namespace quorvex {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using test::kPrefixLength;

QVTimeTag spanOf(std::chrono::steady_clock::duration span) {
  const auto start = std::chrono::steady_clock::now();
  return QVTimeTag(start, start + span);
}

// Whole milliseconds are kept and the rest is dropped toward zero: 1999 microseconds give 1, and
// -1999 give -1 where rounding down would give -2.
TEST(QVTimeTagTest, TimeSpentTruncatesTowardZero) {
  EXPECT_EQ(QVTimeTag().timeSpent(), 0);
  EXPECT_EQ(spanOf(microseconds(1999)).timeSpent(), 1);
  EXPECT_EQ(spanOf(microseconds(-1999)).timeSpent(), -1);
  EXPECT_EQ(spanOf(milliseconds(61005)).timeSpent(), 61005);
}

TEST(QVTimeTagTest, StartAndStopMeasureTheSteadyClock) {
  // Spans of the wall clock jump when the time is set; a stopwatch must not.
  static_assert(std::is_same_v<QVTimeTag::TimePoint, std::chrono::steady_clock::time_point>);
  QVTimeTag tag;
  tag.start();
  tag.stop();
  EXPECT_GE(tag.timeSpent(), 0);
  EXPECT_LT(tag.timeSpent(), 60000);
  // Stopping before starting puts the end at or before the start, so the span is negative, or zero
  // if the clock did not advance between the calls.
  QVTimeTag notStoppedSinceItsStart;
  notStoppedSinceItsStart.stop();
  notStoppedSinceItsStart.start();
  EXPECT_LE(notStoppedSinceItsStart.timeSpent(), 0);
}

// 61005 ms is 1 minute, 1 second and 5 ms, padded to widths 2, 2 and 3 as " 1: 1:  5". Minutes
// stop at 59 while seconds and milliseconds remain remainders, so two hours read "59: 0:  0". A
// negative span carries its sign into the nonzero parts, and -234 simply outgrows its width.
TEST(QVTimeTagTest, TimeTextIsMinutesSecondsAndMillisecondsPaddedWithBlanks) {
  struct Case {
    std::chrono::steady_clock::duration span;
    const char* text;
  };
  const Case cases[] = {
      {milliseconds(1234), " 0: 1:234"},
      {milliseconds(61005), " 1: 1:  5"},
      {milliseconds(0), " 0: 0:  0"},
      {milliseconds(59 * 60000 + 59999), "59:59:999"},
      {hours(2), "59: 0:  0"},
      {hours(24 * 30), "59: 0:  0"},  // beyond what 32 bits of milliseconds hold
      {milliseconds(-1234), " 0:-1:-234"},
  };
  for (const Case& c : cases) EXPECT_EQ(spanOf(c.span).timeStr(), c.text) << c.text;
}

class QVCollectorTest : public test::QVLogTest {
 protected:
  void SetUp() override {
    QVLogTest::SetUp();
    capture = std::make_unique<test::LogCapture>();  // on the fresh instance
  }
  // Undoes SetUp in reverse: the capture goes before the base fixture takes down the log it was
  // attached to.
  void TearDown() override {
    capture.reset();
    QVLogTest::TearDown();
  }
  // Drops the fixed-length prefix so that only the message text is compared. A line shorter than
  // the prefix would make substr throw.
  std::vector<std::string> texts() {
    std::vector<std::string> result;
    for (const std::string& line : capture->lines()) result.push_back(line.substr(kPrefixLength));
    return result;
  }
  std::unique_ptr<test::LogCapture> capture;
};

// The comparison covers wording, spacing and order. The double blank after some colons is the
// separator followed by the padding of a one-digit minute.
TEST_F(QVCollectorTest, EveryTimingLineAtLevelZero) {
  const QVTimeTag tag = spanOf(milliseconds(1234));
  QVCollector::collectLoginTime(tag);
  QVCollector::collectIMLoginTime(tag);
  QVCollector::collectRetrieveTokenTime(tag);
  QVCollector::collectRetrieveContactsFromServerTime(tag, 3);
  QVCollector::collectRetrieveGroupsFromServerTime(tag, 4);
  QVCollector::collectLoadingAllConversations(tag, 5, 60);
  QVCollector::collectLoadAllLocalGroups(tag, 7);
  QVCollector::collectLoadAllLocalChatRooms(tag, 8);
  QVCollector::collectRetrieveRoster(tag, 9);
  QVCollector::collectDownloadFileTime(tag, 1024, "http://files/a.jpg");
  QVCollector::collectUploadFileTime(tag, 2048, "/tmp/b.jpg");
  QVCollector::collectRetrieveGroupFromServer(tag, "g1");
  const std::vector<std::string> expected = {
      "[chat login time] 0: 1:234",
      "[im login time] 0: 1:234",
      "[retrieve token time] 0: 1:234",
      "[retrieve contacts from server time] time spent on loading contacts size :3 with time "
      "spent :  0: 1:234",
      "[retrieve groups from server time] time spent on loading groups size :4 with time spent "
      ":  0: 1:234",
      "[load all conversations time] time spent on loading all conversations : conversation "
      "size 5 messages count : 60 with time spent :  0: 1:234",
      "[load all local groups] load all local group with size : 7 with time spent :  0: 1:234",
      "[load all local chat rooms] load all local chat rooms with size : 8 timeSpent :  0: 1:234",
      "[retrieve roster] retrieve roster with size : 9 timeSpent :  0: 1:234",
      "[download file time] download file : http://files/a.jpg size : 1024 time spent :  0: 1:234",
      "[upload file time] upload file : /tmp/b.jpg size : 2048 time spent :  0: 1:234",
      "[sync groups time] retrieve group details from server with group id : g1 timeSpent :  0: "
      "1:234",
  };
  EXPECT_EQ(texts(), expected);
}

// Of the four calls made at each of the two levels, only the chat and IM login ones get through,
// which leaves four lines in call order.
TEST_F(QVCollectorTest, LoginTimingsAreWrittenAtEveryLevelTheOthersAtLevelZeroOnly) {
  for (QVLog::QVLogLevel level : {QVLog::LOG_WARNING, QVLog::LOG_ERROR}) {
    mainLog()->setLogLevel(level);
    const QVTimeTag tag = spanOf(milliseconds(61005));
    QVCollector::collectLoginTime(tag);
    QVCollector::collectIMLoginTime(tag);
    QVCollector::collectRetrieveTokenTime(tag);
    QVCollector::collectDownloadFileTime(tag, 1, "f");
  }
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "[chat login time] 1: 1:  5", "[im login time] 1: 1:  5",
                         "[chat login time] 1: 1:  5", "[im login time] 1: 1:  5"}));
}

}  // namespace
}  // namespace quorvex

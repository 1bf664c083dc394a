/*
 * Writes lines through the log's streams and checks where they arrive: in the main and message
 * files, on the console and at registered receivers. A line is gathered in a stream object and
 * handed over when that object ends, which for a temporary is the end of the statement. The files
 * are filled later, from a queue, so a test calls flush() or destroy() before it reads lines from
 * them. The fixture's fixed clock makes the prefix predictable, and many tests cut it off with
 * kPrefixLength to compare the text alone.
 */
#include "QVLog.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>

#include <climits>
#include <ctime>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "QVLogFixture.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace {

using test::fileLines;
using test::kPrefixLength;
using test::LogCapture;
using test::QVLogTest;
using test::TempDir;

// Based on unsigned char, so a stream that went by the underlying type would print the character
// with code 3 instead of the digit.
enum class Colour : unsigned char { RED = 3 };
enum Plain { PLAIN_SEVEN = 7 };

TEST_F(QVLogTest, LineCarriesTheLocalTimePrefix) {
  mainLog()->getLogStream() << "hello";
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(fileLines(mainFile()), std::vector<std::string>{"[2021/03/07 09:05:02:045]: hello"});
  // The raw bytes are compared too, since a list of lines does not show the final newline.
  EXPECT_EQ(TempDir::readFile(mainFile()), "[2021/03/07 09:05:02:045]: hello\n");
}

TEST_F(QVLogTest, SystemClockGivesTheCurrentLocalTime) {
  // A null clock puts the system clock back in place of the fixed one.
  mainLog()->setClock(nullptr);
  auto stamp = [] {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M", &local);
    return std::string(text);
  };
  // The minute may turn while the line is written, so stamps are taken before and after, and
  // either may match.
  const std::string before = stamp();
  mainLog()->getLogStream() << "now";
  ASSERT_TRUE(mainLog()->flush());
  const std::string after = stamp();
  const std::vector<std::string> lines = fileLines(mainFile());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d:\d{3}\]: now)")))
      << lines[0];
  // Skips the bracket and takes 16 characters, as in 2021/03/07 09:05, the form that stamp()
  // yields.
  const std::string minute = lines[0].substr(1, 16);
  EXPECT_TRUE(minute == before || minute == after) << lines[0];
}

TEST_F(QVLogTest, ValuesUseTheDefaultStreamForms) {
  const char* constText = "c";
  char mutableText[] = "m";
  // true and false give 1 and 0 with nothing between them, hence the 10 in the expected text. The
  // double is rounded to six significant digits, and both enums print their number.
  mainLog()->getLogStream() << "lit " << std::string("str ") << constText << mutableText << " "
                            << true << false << " " << static_cast<short>(-2) << " " << 7L << " "
                            << 8ULL << " " << 3.14159265 << " " << Colour::RED << " "
                            << PLAIN_SEVEN;
  ASSERT_TRUE(mainLog()->flush());
  const std::vector<std::string> lines = fileLines(mainFile());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(kPrefixLength), "lit str cm 10 -2 7 8 3.14159 3 7");
}

// A type that only an output-stream operator can write.
struct Point {
  int x;
  int y;
};
// Has to stand in Point's own namespace, where argument-dependent lookup finds it from inside the
// log stream's template.
std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << "," << point.y << ")";
}

// What a standard output stream makes of a value with its default settings.
template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// both() sends a value to the log and to a standard stream. The two lists are compared whole, so a
// missing, extra or misplaced line fails as well. There is no flush() here: the test relies on
// texts() to return after delivery.
TEST_F(QVLogTest, EveryKindOfValueIsWrittenAsTheStandardStreamWritesIt) {
  LogCapture capture;
  std::vector<std::string> expected;
  auto both = [&expected](const auto& value) {
    mainLog()->getLogStream() << value;
    expected.push_back(streamed(value));
  };
  both('x');
  both(static_cast<signed char>('y'));
  both(static_cast<unsigned char>('z'));
  both(static_cast<short>(-32768));
  both(static_cast<unsigned short>(65535));
  // The smallest int is written as a subtraction, because 2147483648 alone does not fit an int.
  both(-2147483647 - 1);
  both(4294967295u);
  both(LLONG_MIN);
  both(ULLONG_MAX);
  both(1.5f);
  both(0.1);
  both(1e-7);
  both(123456789.0);
  both(-0.0);
  both(std::numeric_limits<double>::infinity());
  both(2.5L);
  both(std::string_view("view"));
  // The length 8 counts the zero byte in the middle (4 + 1 + 3); without it the string would end
  // after "with".
  both(std::string("with\0nul", 8));
  both(Point{3, -4});
  // The standard leaves this text to the library, so it is compared with the stream's own output
  // and not with a fixed word.
  both(nullptr);
  EXPECT_EQ(capture.texts(), expected);
}

// Kept apart from the comparison with standard streams, where inserting a null const char* is
// undefined behaviour. The log defines it: the piece is left out, and the text around it stays on
// one line.
TEST_F(QVLogTest, ANullCStringWritesNothingAndTheLineGoesOn) {
  const char* missing = nullptr;
  mainLog()->getLogStream() << "before " << missing << "after";
  ASSERT_TRUE(mainLog()->flush());
  ASSERT_EQ(fileLines(mainFile()).size(), 1u);
  EXPECT_EQ(fileLines(mainFile())[0].substr(kPrefixLength), "before after");
}

// Of the streams tried here, the debug and warning ones depend on the level. The value 5 is stored
// as given, not clamped, and acts as LOG_ERROR does.
TEST_F(QVLogTest, LevelsDecideWhichStreamsWrite) {
  struct Case {
    QVLog::QVLogLevel level;
    bool debug;
    bool warning;
  };
  const Case cases[] = {{QVLog::LOG_DEBUG, true, true},
                        {QVLog::LOG_WARNING, false, true},
                        {QVLog::LOG_ERROR, false, false},
                        {static_cast<QVLog::QVLogLevel>(5), false, false}};
  for (const Case& c : cases) {
    mainLog()->setLogLevel(c.level);
    EXPECT_EQ(mainLog()->getLogLevel(), c.level);
    EXPECT_EQ(mainLog()->getDebugLogStream().enabled(), c.debug) << c.level;
    EXPECT_EQ(mainLog()->getWarningLogStream().enabled(), c.warning) << c.level;
    EXPECT_TRUE(mainLog()->getLogStream().enabled());
    EXPECT_TRUE(mainLog()->getErrorLogStream().enabled());
    EXPECT_TRUE(mainLog()->getMsgLogStream().enabled());
  }
}

TEST_F(QVLogTest, LevelTwoKeepsErrorPlainAndMessageLines) {
  mainLog()->setLogLevel(QVLog::LOG_ERROR);
  messageLog()->setLogLevel(QVLog::LOG_ERROR);
  mainLog()->getDebugLogStream() << "debug";
  mainLog()->getWarningLogStream() << "warning";
  mainLog()->getErrorLogStream() << "error";
  mainLog()->getLogStream() << "plain";
  messageLog()->getMsgLogStream() << "message";
  ASSERT_TRUE(mainLog()->flush());
  ASSERT_TRUE(messageLog()->flush());
  std::vector<std::string> texts;
  for (const std::string& line : fileLines(mainFile())) texts.push_back(line.substr(kPrefixLength));
  EXPECT_EQ(texts, (std::vector<std::string>{"error", "plain"}));
  ASSERT_EQ(fileLines(messageFile()).size(), 1u);
  EXPECT_EQ(fileLines(messageFile())[0].substr(kPrefixLength), "message");
}

TEST_F(QVLogTest, StreamKeepsTheLevelOfTheMomentItWasTaken) {
  {
    // The inner braces end the stream, and so hand over its line, before flush(). The level is
    // looked at when the stream is taken, so raising it afterwards does not drop the line.
    Logstream debug = mainLog()->getDebugLogStream();
    mainLog()->setLogLevel(QVLog::LOG_ERROR);
    debug << "taken at level 0";
  }
  ASSERT_TRUE(mainLog()->flush());
  ASSERT_EQ(fileLines(mainFile()).size(), 1u);
}

TEST_F(QVLogTest, MovedStreamWritesOneLine) {
  {
    Logstream first = mainLog()->getLogStream();
    first << "a";
    // The move passes on both the text and the duty to write it. The emptied stream becomes
    // disabled, so "ignored" goes nowhere and its end adds no second line.
    Logstream second(std::move(first));
    second << "b";
    EXPECT_FALSE(first.enabled());
    first << "ignored";
  }
  ASSERT_TRUE(mainLog()->flush());
  const std::vector<std::string> lines = fileLines(mainFile());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(kPrefixLength), "ab");
}

// Types without a log of their own, here 5 and -1, fall back to the main log, so a wrong number
// gives the caller no error.
TEST_F(QVLogTest, InstancesByType) {
  EXPECT_EQ(QVLog::getInstance(5), QVLog::getInstance(0));
  EXPECT_EQ(QVLog::getInstance(-1), QVLog::getInstance(0));
  EXPECT_NE(QVLog::getInstance(1), QVLog::getInstance(0));
}

TEST_F(QVLogTest, ConcurrentFirstUseCreatesOneInstance) {
  // Clears any instance already made, so that the threads race to create one and not just to fetch
  // it.
  QVLog::destroy();
  // Sized before the threads start, with one slot for each, so the writes need no lock; the joins
  // come before the read.
  std::vector<QVLog*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = QVLog::getInstance(0); });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::set<QVLog*>(seen.begin(), seen.end()).size(), 1u);
}

TEST_F(QVLogTest, DestroyStartsAFreshInstance) {
  mainLog()->setLogLevel(QVLog::LOG_ERROR);
  mainLog()->setOutputToConsole(true);
  QVLog::destroy();
  // This call already brings up the fresh instance. It points at the working folder and not at the
  // fixture's, so no line is written through it here.
  EXPECT_EQ(mainLog()->getLogLevel(), QVLog::LOG_DEBUG);
  EXPECT_EQ(mainLog()->logPath(), ".");
}

TEST_F(QVLogTest, MessageStreamOfTheMainInstanceGoesToTheMessageLog) {
  mainLog()->getMsgLogStream() << "via main";
  // The line sits with the message log, so this is the flush that matters for reading it; the main
  // log's flush shows that nothing arrived there.
  ASSERT_TRUE(messageLog()->flush());
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(QVPathUtil::fileSize(mainFile()), 0);
  ASSERT_EQ(fileLines(messageFile()).size(), 1u);
  EXPECT_EQ(fileLines(messageFile())[0].substr(kPrefixLength), "via main");
}

TEST_F(QVLogTest, ConsoleEchoCarriesTheTypeNumber) {
  mainLog()->setOutputToConsole(true);
  messageLog()->setOutputToConsole(true);
  testing::internal::CaptureStdout();
  mainLog()->getLogStream() << "to main";
  messageLog()->getMsgLogStream() << "to messages";
  // No flush() comes first: the echo has to be on stdout by the time the writing statement ends.
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "[0][2021/03/07 09:05:02:045]: to main\n"
            "[1][2021/03/07 09:05:02:045]: to messages\n");
}

TEST_F(QVLogTest, SetLogPathSwitchesBetweenLines) {
  TempDir other;
  mainLog()->getLogStream() << "old";
  mainLog()->setLogPath(other.path());
  mainLog()->getLogStream() << "new";
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(mainLog()->logPath(), other.path());
  ASSERT_EQ(fileLines(mainFile()).size(), 1u);
  EXPECT_EQ(fileLines(mainFile())[0].substr(kPrefixLength), "old");
  ASSERT_EQ(fileLines(other.file("quorvex.log")).size(), 1u);
  EXPECT_EQ(fileLines(other.file("quorvex.log"))[0].substr(kPrefixLength), "new");
}

// The switch has to take effect in its turn among the queued lines. Applied at once, it would send
// old lines still waiting to the new folder, so no flush() separates the two runs.
TEST_F(QVLogTest, AFolderSwitchAmidABurstKeepsItsPlaceAmongTheLines) {
  TempDir other;
  for (int i = 0; i < 5000; ++i) mainLog()->getLogStream() << "old " << i;
  mainLog()->setLogPath(other.path());
  for (int i = 0; i < 5000; ++i) mainLog()->getLogStream() << "new " << i;
  ASSERT_TRUE(mainLog()->flush());
  const std::vector<std::string> oldLines = fileLines(mainFile());
  const std::vector<std::string> newLines = fileLines(other.file("quorvex.log"));
  // Both sizes are asserted, because the loop below indexes 5000 entries in each list.
  ASSERT_EQ(oldLines.size(), 5000u);
  ASSERT_EQ(newLines.size(), 5000u);
  for (size_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(oldLines[i].substr(kPrefixLength), "old " + std::to_string(i));
    ASSERT_EQ(newLines[i].substr(kPrefixLength), "new " + std::to_string(i));
  }
}

TEST_F(QVLogTest, LinesAreLostWhileTheFolderIsMissingThenResume) {
  const std::string later = dir.file("later");
  mainLog()->setLogPath(later);
  mainLog()->getLogStream() << "lost";
  // flush() tells that the queue was worked off, not that a line reached a file: it succeeds
  // although "lost" had nowhere to go. That line is not kept for later, but the next one tries the
  // folder again.
  ASSERT_TRUE(mainLog()->flush());
  ASSERT_EQ(mkdir(later.c_str(), 0755), 0);
  mainLog()->getLogStream() << "kept";
  ASSERT_TRUE(mainLog()->flush());
  ASSERT_EQ(fileLines(later + "/quorvex.log").size(), 1u);
  EXPECT_EQ(fileLines(later + "/quorvex.log")[0].substr(kPrefixLength), "kept");
}

TEST_F(QVLogTest, DestroyWritesOutQueuedLines) {
  for (int i = 0; i < 2000; ++i) mainLog()->getLogStream() << "line " << i;
  for (int i = 0; i < 100; ++i) messageLog()->getMsgLogStream() << "message " << i;
  // Takes the place of flush(): when destroy() returns, the queued lines of both logs are in their
  // files.
  QVLog::destroy();
  const std::vector<std::string> lines = fileLines(mainFile());
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines.back().substr(kPrefixLength), "line 1999");
  EXPECT_EQ(fileLines(messageFile()).size(), 100u);
}

TEST_F(QVLogTest, LinesOfManyThreadsAreAllWrittenWhole) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 500; ++i) mainLog()->getLogStream() << "thread " << t << " line " << i;
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(mainLog()->flush());
  const std::vector<std::string> lines = fileLines(mainFile());
  EXPECT_EQ(lines.size(), 4000u);
  const std::regex shape(R"(\[2021/03/07 09:05:02:045\]: thread (\d) line (\d+))");
  std::vector<int> nextOfThread(8, 0);  // each thread's lines stay in their order
  // Threads may interleave freely, but each line must carry the number its thread's counter
  // expects, which exposes a lost, doubled or swapped line.
  for (const std::string& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
    int& next = nextOfThread[std::stoi(match[1])];
    ASSERT_EQ(std::stoi(match[2]), next) << line;
    ++next;
  }
}

// --- Receivers ---

TEST_F(QVLogTest, ReceiversGetEveryLineOnceOnTheCallbackThread) {
  LogCapture first;
  LogCapture second;
  mainLog()->addLogCallback(&first);  // a second registration keeps one entry
  for (int i = 0; i < 50; ++i) mainLog()->getLogStream() << "line " << i;
  const std::vector<std::string> lines = first.lines();
  ASSERT_EQ(lines.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(lines[i], "[2021/03/07 09:05:02:045]: line " + std::to_string(i));
  }
  EXPECT_EQ(second.lines(), lines);

  // The calls come from one thread that is not the writer's, so data a receiver shares with the
  // writing thread needs a guard or a wait.
  const std::vector<std::thread::id> threads = first.threads();
  const std::set<std::thread::id> distinct(threads.begin(), threads.end());
  ASSERT_EQ(distinct.size(), 1u);
  EXPECT_NE(*distinct.begin(), std::this_thread::get_id());
}

TEST_F(QVLogTest, CallbackThreadIsNamed) {
  struct NameReceiver : QVLogCallbackInterface {
    void onLogCallback(const std::string&) override {
      char name[32] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      names.push_back(name);
    }
    std::vector<std::string> names;
  } receiver;
  mainLog()->addLogCallback(&receiver);
  mainLog()->getLogStream() << "x";
  ASSERT_TRUE(mainLog()->flush());
  // The log holds the address of a local, so it must be removed before the test ends. After the
  // flush and the removal, names can be read without a lock.
  mainLog()->removeLogCallback(&receiver);
  ASSERT_EQ(receiver.names.size(), 1u);
  // rfind from position 0 tests for a prefix only, so the thread's name may go on after
  // LogCallback.
  EXPECT_EQ(receiver.names[0].rfind("LogCallback", 0), 0u) << receiver.names[0];
}

TEST_F(QVLogTest, RemovedReceiverGetsNoMoreLines) {
  auto capture = std::make_unique<LogCapture>();
  LogCapture stays;
  mainLog()->getLogStream() << "before";
  ASSERT_EQ(capture->lines().size(), 1u);
  // Removed while the object still lives, so its count can be read afterwards. The other capture
  // gets both lines, which shows that just one entry was taken out.
  mainLog()->removeLogCallback(capture.get());
  mainLog()->getLogStream() << "after";
  EXPECT_EQ(capture->lines().size(), 1u);
  EXPECT_EQ(stays.lines().size(), 2u);
}

TEST_F(QVLogTest, MessageLogHasReceiversOfItsOwn) {
  LogCapture mainCapture(0);
  LogCapture messageCapture(1);
  messageLog()->getMsgLogStream() << "message";
  mainLog()->getLogStream() << "main";
  ASSERT_EQ(messageCapture.lines().size(), 1u);
  EXPECT_EQ(messageCapture.lines()[0].substr(kPrefixLength), "message");
  ASSERT_EQ(mainCapture.lines().size(), 1u);
  EXPECT_EQ(mainCapture.lines()[0].substr(kPrefixLength), "main");
}

// An exception that leaves a thread's function ends the program through std::terminate, so the log
// has to catch it around the call. The second line shows that the callback thread goes on after
// the first throw.
TEST_F(QVLogTest, ThrowingReceiverDoesNotStopTheOthers) {
  struct Thrower : QVLogCallbackInterface {
    void onLogCallback(const std::string&) override { throw std::runtime_error("receiver"); }
  } thrower;
  mainLog()->addLogCallback(&thrower);
  LogCapture capture;
  mainLog()->getLogStream() << "one";
  mainLog()->getLogStream() << "two";
  EXPECT_EQ(capture.lines().size(), 2u);
  mainLog()->removeLogCallback(&thrower);
}

}  // namespace
}  // namespace quorvex

/*
 * Checks the settings object of the chat client: the values it starts with, the effect of its
 * setters, reads on one thread during writes on another, and the log level it passes on to the
 * main log. Each case builds its own object with makeConfigs(), so no setting carries over from
 * one case to the next. The log levels are different: they belong to shared QVLog instances, so
 * the last case sets them before it looks at them. The boolean settings are driven from one table
 * of getter and setter pointers.
 */
#include "QVChatConfigs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "QVLog.h"

namespace quorvex {
namespace {

// The three texts differ from one another, so a constructor that mixed up its arguments would fail
// the first case. "org#app" is also a value the threaded case accepts as a legitimate early read.
QVChatConfigs makeConfigs() { return QVChatConfigs("res", "work", "org#app", 7); }

TEST(QVChatConfigsTest, ConstructorKeepsItsArgumentsAndSetsTheDefaults) {
  QVChatConfigs configs = makeConfigs();
  EXPECT_EQ(configs.getResourcePath(), "res");
  EXPECT_EQ(configs.getWorkPath(), "work");
  EXPECT_EQ(configs.getAppKey(), "org#app");
  EXPECT_EQ(configs.getDeviceID(), 7u);
  // The number and the name are both pinned: with the name alone, a renumbered OS_LINUX would go
  // unnoticed.
  EXPECT_EQ(configs.getOs(), 2);
  EXPECT_EQ(configs.getOs(), QVChatConfigs::OS_LINUX);
  EXPECT_EQ(configs.getNumOfMessageLoaded(), 20);
  EXPECT_EQ(configs.getLogLevel(), 0);
  EXPECT_EQ(configs.getNetCallback(), nullptr);
  for (const std::string& text :
       {configs.getLogPath(), configs.getDownloadPath(), configs.getOsVersion(),
        configs.getSdkVersion(), configs.clientResource(), configs.deviceUuid(),
        configs.getDeviceName(), configs.getDnsURL(), configs.getRtcConfigUrl(),
        configs.getAppId()}) {
    EXPECT_EQ(text, "");
  }

  QVChatPrivateConfigs* privateConfigs = configs.privateConfigs();
  // An ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(privateConfigs, nullptr);
  EXPECT_TRUE(privateConfigs->enableDns());
  EXPECT_EQ(privateConfigs->chatPort(), -1);
  for (const std::string& text :
       {privateConfigs->chatServer(), privateConfigs->restServer(),
        privateConfigs->resolverServer(), privateConfigs->chatDomain(),
        privateConfigs->groupDomain(), privateConfigs->rtcUrlDomain()}) {
    EXPECT_EQ(text, "");
  }
}

// One boolean setting as a row of kFlags. The member pointers let a single loop call each getter
// and setter on whichever object it likes; the name serves only to tell the rows apart in a
// failure message.
struct Flag {
  const char* name;
  bool (QVChatConfigs::*get)() const;
  void (QVChatConfigs::*set)(bool);
  bool byDefault;
};

// The getter and setter of a row must belong to the same setting, and the last value must be the
// one a new object reports. A new row also changes the count asserted in the test below.
const Flag kFlags[] = {
    {"enable console log", &QVChatConfigs::getEnableConsoleLog,
     &QVChatConfigs::setEnableConsoleLog, false},
    {"sandbox mode", &QVChatConfigs::getIsSandboxMode, &QVChatConfigs::setIsSandboxMode, false},
    {"auto accept friend", &QVChatConfigs::getAutoAcceptFriend,
     &QVChatConfigs::setAutoAcceptFriend, false},
    {"auto accept group", &QVChatConfigs::getAutoAcceptGroup, &QVChatConfigs::setAutoAcceptGroup,
     true},
    {"require read ack", &QVChatConfigs::getRequireReadAck, &QVChatConfigs::setRequireReadAck,
     true},
    {"require delivery ack", &QVChatConfigs::getRequireDeliveryAck,
     &QVChatConfigs::setRequireDeliveryAck, false},
    {"auto conversation loaded", &QVChatConfigs::getAutoConversationLoaded,
     &QVChatConfigs::setAutoConversationLoaded, true},
    {"delete message as exit group", &QVChatConfigs::getDeleteMessageAsExitGroup,
     &QVChatConfigs::setDeleteMessageAsExitGroup, true},
    {"chat room owner leave allowed", &QVChatConfigs::getIsChatroomOwnerLeaveAllowed,
     &QVChatConfigs::setIsChatroomOwnerLeaveAllowed, true},
    {"using HTTPS", &QVChatConfigs::getUsingHttps, &QVChatConfigs::setUsingHttps, true},
    {"delete message as exit chat room", &QVChatConfigs::getDeleteMessageAsExitChatRoom,
     &QVChatConfigs::setDeleteMessageAsExitChatRoom, true},
    {"sort message by server time", &QVChatConfigs::getSortMessageByServerTime,
     &QVChatConfigs::setSortMessageByServerTime, true},
    {"using HTTPS only", &QVChatConfigs::getUsingHttpsOnly, &QVChatConfigs::setUsingHttpsOnly,
     false},
    {"transfer attachments", &QVChatConfigs::getTransferAttachments,
     &QVChatConfigs::setTransferAttachments, true},
    {"auto download thumbnail", &QVChatConfigs::getAutoDownloadThumbnail,
     &QVChatConfigs::setAutoDownloadThumbnail, true},
};

// Every row gets a fresh object, flips its own flag and then reads the other 14, so a setter that
// writes a neighbour's field is caught, as is a getter that reads one.
TEST(QVChatConfigsTest, FlagsHaveTheirDefaultsAndTheirOwnSetters) {
  ASSERT_EQ(std::size(kFlags), 15u);
  for (const Flag& flag : kFlags) {
    QVChatConfigs configs = makeConfigs();
    // Read before the setter runs, so this is the constructor's default; the value set next is its
    // opposite, so a setter that does nothing fails too.
    EXPECT_EQ((configs.*flag.get)(), flag.byDefault) << flag.name;
    (configs.*flag.set)(!flag.byDefault);
    EXPECT_EQ((configs.*flag.get)(), !flag.byDefault) << flag.name;
    // No other flag moved with it.
    for (const Flag& other : kFlags) {
      // Rows are told apart by address, which works because both loops bind references into
      // kFlags; loop variables held by value would never compare equal.
      if (&other == &flag) continue;
      EXPECT_EQ((configs.*other.get)(), other.byDefault) << other.name;
    }
  }
}

// A refused value leaves the old one standing and is not clamped: 0 and -5 both leave 20. Then 1,
// the smallest accepted value, shows where the limit lies.
TEST(QVChatConfigsTest, NumberOfMessagesLoadedIgnoresValuesBelowOne) {
  QVChatConfigs configs = makeConfigs();
  configs.setNumOfMessageLoaded(0);
  EXPECT_EQ(configs.getNumOfMessageLoaded(), 20);
  configs.setNumOfMessageLoaded(-5);
  EXPECT_EQ(configs.getNumOfMessageLoaded(), 20);
  configs.setNumOfMessageLoaded(1);
  EXPECT_EQ(configs.getNumOfMessageLoaded(), 1);
}

TEST(QVChatConfigsTest, TextSettersReachTheFields) {
  QVChatConfigs configs = makeConfigs();
  configs.setAppKey("org2#app2");
  configs.setOs(QVChatConfigs::OS_OTHER);
  configs.setOsVersion("12");
  configs.setDeviceName("desk");
  configs.setDeviceUuid("uuid-1");
  configs.setAppId("app-id");
  configs.setRtcConfigUrl("https://rtc.example.test/config");
  EXPECT_EQ(configs.getAppKey(), "org2#app2");
  // 16 is the number behind OS_OTHER, pinned here as 2 is for OS_LINUX above.
  EXPECT_EQ(configs.getOs(), 16);
  EXPECT_EQ(configs.getOsVersion(), "12");
  EXPECT_EQ(configs.getDeviceName(), "desk");
  EXPECT_EQ(configs.deviceUuid(), "uuid-1");
  EXPECT_EQ(configs.getAppId(), "app-id");
  EXPECT_EQ(configs.getRtcConfigUrl(), "https://rtc.example.test/config");

  QVChatPrivateConfigs* privateConfigs = configs.privateConfigs();
  privateConfigs->setRestServer("https://rest.example.test:8443");
  privateConfigs->setEnableDns(false);
  privateConfigs->setChatPort(6717);
  // Read through a new privateConfigs() call and not the pointer used for writing, so the changes
  // must have landed in the state the configuration itself holds.
  EXPECT_EQ(configs.privateConfigs()->restServer(), "https://rest.example.test:8443");
  EXPECT_FALSE(configs.privateConfigs()->enableDns());
  EXPECT_EQ(configs.privateConfigs()->chatPort(), 6717);
}

// Script changes texts on its thread while the managers read them on theirs; the values are
// long enough to live on the heap, so a read racing a write would see freed memory.
TEST(QVChatConfigsTest, TextsChangeWhileAnotherThreadReadsThem) {
  QVChatConfigs configs = makeConfigs();
  QVChatPrivateConfigs* privateConfigs = configs.privateConfigs();
  const std::string first(200, 'a');
  const std::string second(300, 'b');
  // Atomic because the writer sets it while the main thread polls it; with a plain bool that would
  // be a data race.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) {
      // Odd rounds write the a's and even rounds the b's. The last round is 19999, which is odd,
      // so the values left at the end are `first`, as the final checks expect.
      const std::string& text = i % 2 ? first : second;
      configs.setAppKey(text);
      configs.setDnsURL(text);
      privateConfigs->setRestServer(text);
    }
    done = true;
  });
  int oddReads = 0;
  while (!done) {
    for (const std::string& read :
         {configs.getAppKey(), configs.getDnsURL(), privateConfigs->restServer()}) {
      // Four values are legitimate: the two written texts, the application key from the
      // constructor, and the empty text of the other two settings before their first write.
      // Anything else, such as a mix of a's and b's, is counted. Only this thread touches the
      // counter, so it needs no atomic.
      if (read != first && read != second && read != "org#app" && !read.empty()) ++oddReads;
    }
  }
  // The writer uses locals of this test by reference, so it must be joined before they go out of
  // scope; destroying a joinable std::thread would also end the process.
  writer.join();
  EXPECT_EQ(oddReads, 0);
  EXPECT_EQ(configs.getAppKey(), first);
  EXPECT_EQ(privateConfigs->restServer(), first);
}

TEST(QVChatConfigsTest, LogLevelIsStoredAndAppliedToTheMainLogOnly) {
  QVLog* mainLog = QVLog::getInstance(0);
  QVLog* messageLog = QVLog::getInstance(1);
  // Both logs start at the same level, so the checks below can tell which of them setLogLevel()
  // moved.
  mainLog->setLogLevel(QVLog::LOG_DEBUG);
  messageLog->setLogLevel(QVLog::LOG_DEBUG);
  QVChatConfigs configs = makeConfigs();
  {
    test::LogCapture capture;
    configs.setLogLevel(QVLog::LOG_ERROR);
    // 2 is the number of LOG_ERROR: the configuration keeps the level as a plain int.
    EXPECT_EQ(configs.getLogLevel(), 2);
    EXPECT_EQ(mainLog->getLogLevel(), QVLog::LOG_ERROR);
    EXPECT_EQ(messageLog->getLogLevel(), QVLog::LOG_DEBUG);
    // One line per level shows that the level really filters: at LOG_ERROR the debug and warning
    // lines are dropped and the error line comes through.
    mainLog->getDebugLogStream() << "a debug line";
    mainLog->getWarningLogStream() << "a warning line";
    mainLog->getErrorLogStream() << "an error line";
    EXPECT_FALSE(capture.contains("a debug line"));
    EXPECT_FALSE(capture.contains("a warning line"));
    EXPECT_TRUE(capture.contains("an error line"));
  }
  // A level changed on the log directly is not the configured one.
  mainLog->setLogLevel(QVLog::LOG_DEBUG);
  EXPECT_EQ(configs.getLogLevel(), 2);
}

}  // namespace
}  // namespace quorvex

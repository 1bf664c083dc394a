/*
 * Exercises a manager that is already initialised: typed entries are stored, converted, saved and
 * read back, then the login record, the configured values with their defaults, and the paths are
 * checked. Setting, removing and clearing entries work in memory, so a test calls saveConfigs() or
 * onDestroy() before it expects a change in savedText(). reloaded() supplies a second manager that
 * reads the saved file, which proves what reached the disk and not just what the first one
 * remembers.
 */
#include "QVConfigManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

#include "ConfigManagerFixture.h"
#include "LogCapture.h"
#include "QVConstants.h"
#include "QVPathUtil.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::LogCapture;
using test::TempDir;

class QVConfigManagerTest : public test::ConfigManagerFixture {
 protected:
  // No file has been written at this point, so init() leaves the map empty and the expected texts
  // below list just the entries a test adds itself.
  void SetUp() override {
    ConfigManagerFixture::SetUp();
    manager->init(configs);
  }
};

TEST_F(QVConfigManagerTest, EmptyMapSavesAsAnEmptyObject) {
  LogCapture capture;
  manager->saveConfigs();
  EXPECT_EQ(savedText(), "{}");
  EXPECT_TRUE(capture.contains("saveConfigs()"));
  EXPECT_TRUE(capture.contains("write to config file: {}"));
}

TEST_F(QVConfigManagerTest, SavedTextHasNoBlankAfterTheColons) {
  manager->setConfig(CONFIG_KEY_DNS_TIME, std::string("-1"));
  manager->setConfig("a", 1);
  manager->saveConfigs();
  // "a" was stored second but is written first: the file follows the order of the keys, not the
  // order of the calls, which keeps the saved text predictable.
  EXPECT_EQ(savedText(), "{\n    \"a\":1,\n    \"dns_time\":\"-1\"\n}");
}

TEST_F(QVConfigManagerTest, ValuesAreWrittenInTheFormOfTheirKind) {
  manager->setConfig("bool", false);
  // Saving rounds this to 0.123457, so a double with more digits does not come back exactly after
  // a reload.
  manager->setConfig("double", 0.1234567);
  manager->setConfig("long", 1LL << 32);
  // The quotes, the backslash, the line feed and the tab each have to become a two-character JSON
  // escape, or the saved file would not parse.
  manager->setConfig("text", std::string("say \"hi\"\\\n\t"));
  manager->saveConfigs();
  EXPECT_EQ(savedText(),
            "{\n"
            "    \"bool\":false,\n"
            "    \"double\":0.123457,\n"
            "    \"long\":4294967296,\n"
            "    \"text\":\"say \\\"hi\\\"\\\\\\n\\t\"\n"
            "}");
}

TEST_F(QVConfigManagerTest, SixtyFourBitValuesSurviveSaveAndReload) {
  // Both ends of the 64-bit range, plus one value of each sign that does not fit in 32 bits.
  // LLONG_MIN is the hard one, since its magnitude is one more than LLONG_MAX and cannot be held
  // as a positive value first.
  const long long values[] = {1LL << 32, LLONG_MAX, LLONG_MIN, -(1LL << 40)};
  for (size_t i = 0; i < std::size(values); ++i) {
    manager->setConfig("v" + std::to_string(i), values[i]);
  }
  manager->saveConfigs();
  const std::string firstSave = savedText();

  LogCapture capture;
  auto next = reloaded();
  EXPECT_FALSE(capture.contains("Error: not supported type"));
  EXPECT_FALSE(capture.contains("Error: unkown type"));
  // A value cut to 32 bits would show as 0 here, because 4294967296 is 2 to the power of 32.
  EXPECT_TRUE(capture.contains("key: v0 value: 4294967296"));
  for (size_t i = 0; i < std::size(values); ++i) {
    long long value = 0;
    EXPECT_TRUE(next->getConfig("v" + std::to_string(i), value));
    EXPECT_EQ(value, values[i]);
  }
  // Read back as 64-bit entries, they are saved again unchanged.
  next->saveConfigs();
  // Equal text from the second save shows that load and save undo each other, so repeated restarts
  // do not drift.
  EXPECT_EQ(savedText(), firstSave);
}

TEST_F(QVConfigManagerTest, EveryKindSurvivesSaveAndReload) {
  manager->setConfig("b", true);
  manager->setConfig("i", -7);
  manager->setConfig("d", 2.5);
  manager->setConfig("s", std::string("x y"));
  manager->saveConfigs();
  auto next = reloaded();
  // The starting values all differ from the stored ones, so a read that returned true without
  // writing would be caught.
  bool b = false;
  int i = 0;
  double d = 0;
  std::string s;
  EXPECT_TRUE(next->getConfig("b", b));
  EXPECT_TRUE(next->getConfig("i", i));
  EXPECT_TRUE(next->getConfig("d", d));
  EXPECT_TRUE(next->getConfig("s", s));
  EXPECT_TRUE(b);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(s, "x y");
}

// A key has one entry whatever its kind. Storing text under "k" replaces the number 5 instead of
// adding a second entry beside it.
TEST_F(QVConfigManagerTest, StoringUnderAnExistingKeyChangesItsKind) {
  manager->setConfig("k", 5);
  manager->setConfig("k", std::string("x"));
  std::string text;
  EXPECT_TRUE(manager->getConfig("k", text));
  EXPECT_EQ(text, "x");
  manager->saveConfigs();
  EXPECT_EQ(savedText(), "{\n    \"k\":\"x\"\n}");
}

// A true result means that the key exists, not that its text was a number. "42abc" gives its
// leading digits, 42, and "none" gives 0, overwriting the -1 set beforehand.
TEST_F(QVConfigManagerTest, ReadingConvertsWhateverKindIsStored) {
  manager->setConfig("t", std::string("42abc"));
  manager->setConfig("n", std::string("none"));
  int leading = 0;
  int none = -1;
  long long wide = 0;
  EXPECT_TRUE(manager->getConfig("t", leading));
  EXPECT_TRUE(manager->getConfig("n", none));
  EXPECT_TRUE(manager->getConfig("t", wide));
  EXPECT_EQ(leading, 42);
  EXPECT_EQ(none, 0);
  EXPECT_EQ(wide, 42);
}

TEST_F(QVConfigManagerTest, MissingKeysLeaveTheCallersVariableAlone) {
  bool b = true;
  int i = 3;
  long long l = 4;
  double d = 5.5;
  std::string s = "six";
  EXPECT_FALSE(manager->getConfig("missing", b));
  EXPECT_FALSE(manager->getConfig("missing", i));
  EXPECT_FALSE(manager->getConfig("missing", l));
  EXPECT_FALSE(manager->getConfig("missing", d));
  EXPECT_FALSE(manager->getConfig("missing", s));
  EXPECT_TRUE(b);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(l, 4);
  EXPECT_EQ(d, 5.5);
  EXPECT_EQ(s, "six");
}

TEST_F(QVConfigManagerTest, RemovingAndClearingDoNotSave) {
  manager->setConfig("a", 1);
  manager->setConfig("b", 2);
  manager->saveConfigs();
  manager->removeConfig("a");
  // Removing an unknown key is harmless, and "b" is still found afterwards.
  manager->removeConfig("never there");
  int value = 0;
  EXPECT_FALSE(manager->getConfig("a", value));
  EXPECT_TRUE(manager->getConfig("b", value));
  manager->clearConfigs();
  EXPECT_FALSE(manager->getConfig("b", value));
  // The file still has both entries, since it was last written before the removal and the
  // clearing.
  EXPECT_EQ(savedText(), "{\n    \"a\":1,\n    \"b\":2\n}");
}

TEST_F(QVConfigManagerTest, OnDestroySavesButTheDestructorDoesNot) {
  manager->setConfig("a", 1);
  manager->onDestroy();
  EXPECT_EQ(savedText(), "{\n    \"a\":1\n}");
  manager->setConfig("b", 2);
  // "b" was stored after the last save, so destroying the manager loses it. Whoever owns a manager
  // has to call onDestroy() or saveConfigs() to keep late changes.
  manager.reset();
  EXPECT_EQ(savedText(), "{\n    \"a\":1\n}");
}

TEST_F(QVConfigManagerTest, SavesFromTwoThreadsLeaveAWholeFileWithTheLastValue) {
  // The writer changes and saves the entry while this thread keeps saving the same file, so both
  // the map and the file are contended.
  std::thread writer([this] {
    for (int i = 0; i < 200; ++i) {
      manager->setConfig(CONFIG_KEY_DNS_TIME, std::to_string(i));
      manager->saveConfigs();
    }
  });
  for (int i = 0; i < 200; ++i) manager->saveConfigs();
  writer.join();
  // With both loops finished, one more save makes the expected text independent of which thread
  // wrote last.
  manager->saveConfigs();
  EXPECT_EQ(savedText(), "{\n    \"dns_time\":\"199\"\n}");
  std::string dnsTime;
  EXPECT_TRUE(reloaded()->getConfig(CONFIG_KEY_DNS_TIME, dnsTime));
  EXPECT_EQ(dnsTime, "199");
}

// The manager's setter also writes through to the configuration, so both have to hold the
// lower-cased form.
TEST_F(QVConfigManagerTest, DeviceResourceIsStoredLowerCasedInBothPlaces) {
  manager->setDeviceResource("PC_ABC");
  EXPECT_EQ(manager->deviceResource(), "pc_abc");
  EXPECT_EQ(configs->clientResource(), "pc_abc");
  EXPECT_EQ(manager->clientResource(), "pc_abc");
}

TEST_F(QVConfigManagerTest, ClearingTheLoginLeavesTheTokenSaveTimeAtZero) {
  // The time starts at -1 but is 0 after a clear, so a cleared manager can be told from one that
  // never had a login.
  EXPECT_EQ(manager->tokenSaveTime(), -1);
  // These accessors return references, so the assignments change the record directly without going
  // through the manager's setters.
  manager->loginInfo().loginUser() = "alice";
  manager->loginInfo().loginPassword() = "pw";
  manager->loginInfo().loginToken() = "tok";
  EXPECT_EQ(manager->userName(), "alice");
  EXPECT_EQ(manager->password(), "pw");
  manager->clearLoginInfo();
  EXPECT_EQ(manager->tokenSaveTime(), 0);
  EXPECT_EQ(manager->loginInfo().loginUser(), "");
  EXPECT_EQ(manager->loginInfo().loginPassword(), "");
  EXPECT_EQ(manager->loginInfo().loginToken(), "");
}

TEST_F(QVConfigManagerTest, TheUserNameIsOneValueForTheLockedAndTheLoginRecordForms) {
  manager->setUserName("bob");
  EXPECT_EQ(manager->userName(), "bob");
  EXPECT_EQ(manager->loginInfo().loginUser(), "bob");
  // A write through the reference is seen by userName() too. The manager keeps no second copy of
  // the name that could fall out of step.
  manager->loginInfo().loginUser() = "carol";
  EXPECT_EQ(manager->userName(), "carol");
  manager->clearLoginInfo();
  EXPECT_EQ(manager->userName(), "");
}

TEST_F(QVConfigManagerTest, PasswordAndTokenReachNeitherTheLogNorTheFile) {
  const std::string password = "pw-5b1f0e";
  const std::string token = "token-9c2d7a";
  // Capturing starts before the secrets are stored, and the calls that follow cover saving,
  // dumping, loading again, shutting down and clearing, so a leak in any of these steps shows up
  // in the lines or the file.
  LogCapture capture;
  manager->loginInfo().loginUser() = "alice";
  manager->loginInfo().loginPassword() = password;
  manager->loginInfo().loginToken() = token;
  manager->setConfig(CONFIG_KEY_DNS_TIME, std::string("-1"));
  manager->saveConfigs();
  manager->DumpConfig();
  manager->init(configs);
  manager->onDestroy();
  manager->clearLoginInfo();
  for (const std::string& line : capture.lines()) {
    EXPECT_EQ(line.find(password), std::string::npos) << line;
    EXPECT_EQ(line.find(token), std::string::npos) << line;
  }
  EXPECT_EQ(savedText().find(password), std::string::npos);
  EXPECT_EQ(savedText().find(token), std::string::npos);
}

TEST_F(QVConfigManagerTest, ConfiguredValuesOrTheirDefaults) {
  EXPECT_EQ(manager->sdkVersion(), "3.2.0");
  EXPECT_EQ(manager->OSVersion(), "unkown");
  EXPECT_EQ(manager->clientResource(), "mobile");
  EXPECT_EQ(manager->chatDomain(), DEFAULT_CHAT_DOMAIN);
  EXPECT_EQ(manager->groupDomain(), DEFAULT_GROUP_DOMAIN);
  // Unlike the chat and group domains, this one has no default and stays empty until it is
  // configured.
  EXPECT_EQ(manager->rtcUrlDomain(), "");

  // The getters look at the configuration on each call, so these changes take effect without
  // another init().
  configs->setSdkVersion("4.0.1");
  configs->setOsVersion("Debian 12");
  configs->setClientResource("desk");
  configs->privateConfigs()->setChatDomain("chat.example.test");
  configs->privateConfigs()->setGroupDomain("groups.example.test");
  configs->privateConfigs()->setRtcUrlDomain("rtc.example.test");
  EXPECT_EQ(manager->sdkVersion(), "4.0.1");
  EXPECT_EQ(manager->OSVersion(), "Debian 12");
  EXPECT_EQ(manager->clientResource(), "desk");
  EXPECT_EQ(manager->chatDomain(), "chat.example.test");
  EXPECT_EQ(manager->groupDomain(), "groups.example.test");
  EXPECT_EQ(manager->rtcUrlDomain(), "rtc.example.test");

  EXPECT_EQ(manager->resourcePath(), resourcePath());
  EXPECT_EQ(manager->workPath(), workPath());
  EXPECT_EQ(manager->appKey(), "org#app");
  EXPECT_FALSE(manager->sandbox());
  configs->setIsSandboxMode(true);
  EXPECT_TRUE(manager->sandbox());
}

// With no configuration set, the accessors must still answer: paths and app key are empty, while
// version and chat domain fall back to the same defaults as after init().
TEST_F(QVConfigManagerTest, BeforeInitTheAccessorsGiveDefaultsAndEmptyTexts) {
  auto fresh = newManager();
  EXPECT_EQ(fresh->getChatConfigs(), nullptr);
  EXPECT_EQ(fresh->resourcePath(), "");
  EXPECT_EQ(fresh->workPath(), "");
  EXPECT_EQ(fresh->appKey(), "");
  EXPECT_FALSE(fresh->sandbox());
  EXPECT_EQ(fresh->sdkVersion(), "3.2.0");
  EXPECT_EQ(fresh->chatDomain(), DEFAULT_CHAT_DOMAIN);
  // There is no configuration to write through to yet, but the manager still stores the
  // lower-cased name.
  fresh->setDeviceResource("Mobile");
  EXPECT_EQ(fresh->deviceResource(), "mobile");
}

TEST_F(QVConfigManagerTest, UpdatedConfigurationIsTheOneUsed) {
  auto other = std::make_shared<QVChatConfigs>("r2", "w2", "org2#app2", 0);
  manager->updateChatConfigs(other);
  // This compares pointers, so the manager must hold the very object it was given and not a copy.
  EXPECT_EQ(manager->getChatConfigs(), other);
  EXPECT_EQ(manager->appKey(), "org2#app2");
}

TEST_F(QVConfigManagerTest, UpdatePathsRebuildsTheLayoutAndMovesBothLogs) {
  const std::string logFolder = dir.file("logs");
  configs->setLogPath(logFolder);
  configs->setEnableConsoleLog(false);
  const auto before = manager->getPathUtil();
  LogCapture capture;
  manager->updatePaths();
  const auto after = manager->getPathUtil();
  ASSERT_NE(after, nullptr);
  // updatePaths() builds a new path object, so code that kept the earlier pointer has to call
  // getPathUtil() again to see the new layout.
  EXPECT_NE(after, before);
  EXPECT_EQ(after->logPath(), logFolder);
  EXPECT_TRUE(capture.contains("QVConfigManager::onInit(): logPath: " + logFolder));
  ASSERT_TRUE(QVLog::getInstance(0)->flush());
  ASSERT_TRUE(QVLog::getInstance(1)->flush());
  EXPECT_EQ(QVLog::getInstance(0)->logPath(), logFolder);
  EXPECT_EQ(QVLog::getInstance(1)->logPath(), logFolder);
  // The two logs outlive this test, so their folder is set to "." again; otherwise later tests
  // would go on logging into this test's own folder.
  for (const int type : {0, 1}) QVLog::getInstance(type)->setLogPath(".");
}

}  // namespace
}  // namespace quorvex

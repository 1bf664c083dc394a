/*
 * Runs init() against different mixes of a work file and a resource file, then judges the result
 * by what getConfig() returns, what text is on disk and which lines were logged. The manager comes
 * from the fixture without having been initialised, so a test can place files or store entries
 * before init() reads them. A LogCapture has to be alive before init() for its lines to be seen.
 * Output variables start with a value the expected result would change, or must leave alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigManagerFixture.h"
#include "QVConstants.h"
#include "LogCapture.h"
#include "QVConfigManager.h"
#include "QVPathUtil.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::LogCapture;
using test::TempDir;

class QVConfigManagerInitTest : public test::ConfigManagerFixture {
 protected:
  // Adds at most one per log line, however often the text occurs in it, because the comparison
  // yields 0 or 1. It is used where contains() is too weak, since that cannot tell one matching
  // line from several.
  size_t countLines(LogCapture& capture, const std::string& text) {
    size_t count = 0;
    for (const std::string& line : capture.lines()) count += line.find(text) != std::string::npos;
    return count;
  }
};

TEST_F(QVConfigManagerInitTest, NoFileAnywhereLogsAndStoresNothing) {
  LogCapture capture;
  manager->init(configs);
  EXPECT_TRUE(capture.contains("dns config mode is 1"));
  EXPECT_TRUE(capture.contains("QVConfigManager::init() "));
  EXPECT_TRUE(capture.contains("No config file, do nothing"));
  EXPECT_FALSE(QVPathUtil::isFileExist(workFile()));
  EXPECT_EQ(manager->getChatConfigs(), configs);
  // The preset text separates a variable left untouched from one that was overwritten with an
  // empty value.
  std::string value = "kept";
  EXPECT_FALSE(manager->getConfig(CONFIG_KEY_DNS_TIME, value));
  EXPECT_EQ(value, "kept");
}

TEST_F(QVConfigManagerInitTest, DnsModeLineShowsAPrivateDeployment) {
  configs->privateConfigs()->setEnableDns(false);
  LogCapture capture;
  manager->init(configs);
  EXPECT_TRUE(capture.contains("dns config mode is 0"));
}

// An existing work file of zero length ends the load. The resource file is not used as a fallback,
// so its "a" stays unknown even though that file holds valid JSON.
TEST_F(QVConfigManagerInitTest, EmptyWorkFileCountsAsNoFile) {
  TempDir::writeFile(workFile(), "");
  TempDir::writeFile(resourceFile(), "{\"a\":1}");
  LogCapture capture;
  manager->init(configs);
  EXPECT_TRUE(capture.contains("No config file, do nothing"));
  int value = 0;
  EXPECT_FALSE(manager->getConfig("a", value));
}

TEST_F(QVConfigManagerInitTest, ResourceFileIsCopiedByteForByte) {
  // The mixed blanks, the tab, the CRLF ending and the two-byte UTF-8 key would not survive
  // parsing and writing out again, so equal text proves that the bytes themselves were copied.
  const std::string shipped = "{\n\t\"a\" : \"x\",  \"b\":true ,\"\xc3\xa9\":3}\r\n";
  TempDir::writeFile(resourceFile(), shipped);
  manager->init(configs);
  EXPECT_EQ(savedText(), shipped);
  std::string a;
  bool b = false;
  int accent = 0;
  EXPECT_TRUE(manager->getConfig("a", a));
  EXPECT_TRUE(manager->getConfig("b", b));
  EXPECT_TRUE(manager->getConfig("\xc3\xa9", accent));
  EXPECT_EQ(a, "x");
  EXPECT_TRUE(b);
  EXPECT_EQ(accent, 3);
}

TEST_F(QVConfigManagerInitTest, WorkFileWinsOverTheResourceFile) {
  TempDir::writeFile(workFile(), "{\"from\":\"work\"}");
  TempDir::writeFile(resourceFile(), "{\"from\":\"resource\"}");
  manager->init(configs);
  std::string from;
  EXPECT_TRUE(manager->getConfig("from", from));
  EXPECT_EQ(from, "work");
  // The resource file must not be copied over a work file that already has content.
  EXPECT_EQ(savedText(), "{\"from\":\"work\"}");
}

TEST_F(QVConfigManagerInitTest, MembersAreStoredByTheirJsonType) {
  // The numbers sit on the borders between kinds: "g" is one more than the largest signed 64-bit
  // value, "j" is the smallest 32-bit integer, and "k" is whole but written with an exponent, so
  // it is kept as a double and saved as 100.0.
  TempDir::writeFile(workFile(),
                     "{\"a\":\"text\",\"b\":true,\"c\":7,\"d\":2.5,\"e\":null,\"f\":[1],"
                     "\"g\":9223372036854775808,\"h\":{\"x\":1},\"i\":false,\"j\":-2147483648,"
                     "\"k\":1e2}");
  LogCapture capture;
  manager->init(configs);
  // Saving shows the kind each entry took: text quoted, flags bare, integers without a
  // fraction, doubles with one.
  manager->saveConfigs();
  EXPECT_EQ(savedText(),
            "{\n"
            "    \"a\":\"text\",\n"
            "    \"b\":true,\n"
            "    \"c\":7,\n"
            "    \"d\":2.5,\n"
            "    \"i\":false,\n"
            "    \"j\":-2147483648,\n"
            "    \"k\":100.0\n"
            "}");
  // One line each for "e", "f", "g" and "h". A member of an unsupported type is skipped on its
  // own, and the members after it, such as "i", are still loaded.
  EXPECT_EQ(countLines(capture, "Error: not supported type: "), 4u);
  EXPECT_TRUE(capture.contains("Error: not supported type: 0"));  // null
  EXPECT_TRUE(capture.contains("Error: not supported type: 4"));  // array
  EXPECT_TRUE(capture.contains("Error: not supported type: 6"));  // beyond 64 bits signed
  EXPECT_TRUE(capture.contains("Error: not supported type: 3"));  // object
  // What was read is dumped to the log.
  EXPECT_TRUE(capture.contains("----------------------begin of config----------------------"));
  EXPECT_TRUE(capture.contains("key: a value: text"));
  // The dump prints a flag as 1, while the saved file has true.
  EXPECT_TRUE(capture.contains("key: b value: 1"));
  EXPECT_TRUE(capture.contains("key: c value: 7"));
  EXPECT_TRUE(capture.contains("key: d value: 2.5"));
  EXPECT_TRUE(capture.contains("----------------------end of config----------------------"));
}

TEST_F(QVConfigManagerInitTest, TextThatIsNotAJsonObjectStoresNothing) {
  // These cover a cut-off object, text after the object, roots that are not objects, a comment and
  // single quotes. The 100000 open brackets probe nesting depth, where a parser that recurses once
  // per level could run out of stack.
  const std::vector<std::string> texts = {
      "{\"a\":1",        "{\"a\":1} trailing", "[{\"a\":1}]", "42",
      "\"a\"",           "{\"a\":1 /* no */}", "{'a':1}",     std::string(100000, '[')};
  for (const std::string& text : texts) {
    // A new manager for each text keeps an entry from an earlier round from affecting the lookup
    // of "a".
    auto fresh = newManager();
    TempDir::writeFile(workFile(), text);
    LogCapture capture;
    fresh->init(configs);
    int value = 0;
    // Cutting the text to 40 characters keeps a failure message readable for the very long case.
    EXPECT_FALSE(fresh->getConfig("a", value)) << text.substr(0, 40);
    EXPECT_FALSE(capture.contains("begin of config")) << text.substr(0, 40);
    // The file is left as it was.
    EXPECT_EQ(savedText(), text);
  }
}

// init() merges the file into the entries already in memory instead of starting from an empty map.
// "replaced" also changes its kind, from text to flag, while "kept", which the file does not name,
// survives.
TEST_F(QVConfigManagerInitTest, AFileMemberReplacesAnEntryAndOthersStay) {
  manager->setConfig("kept", 1);
  manager->setConfig("replaced", std::string("old"));
  TempDir::writeFile(workFile(), "{\"replaced\":true,\"new\":2}");
  manager->init(configs);
  int kept = 0;
  bool replaced = false;
  int added = 0;
  EXPECT_TRUE(manager->getConfig("kept", kept));
  EXPECT_TRUE(manager->getConfig("replaced", replaced));
  EXPECT_TRUE(manager->getConfig("new", added));
  EXPECT_EQ(kept, 1);
  EXPECT_TRUE(replaced);
  EXPECT_EQ(added, 2);
}

// The copy has nowhere to go, yet the resource values must still be loaded. Neither init() nor
// saveConfigs() may create the missing work folder.
TEST_F(QVConfigManagerInitTest, MissingWorkFolderStillReadsTheResourceFile) {
  auto elsewhere = std::make_shared<QVChatConfigs>(resourcePath(), dir.file("missing"),
                                                   "org#app", 0);
  TempDir::writeFile(resourceFile(), "{\"a\":5}");
  manager->init(elsewhere);
  int a = 0;
  EXPECT_TRUE(manager->getConfig("a", a));
  EXPECT_EQ(a, 5);
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("missing")));
  manager->saveConfigs();
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("missing")));
}

TEST_F(QVConfigManagerInitTest, WithoutAConfigurationNothingHappens) {
  LogCapture capture;
  manager->init(nullptr);
  EXPECT_TRUE(capture.contains("QVConfigManager::init(): no configuration"));
  EXPECT_EQ(manager->getChatConfigs(), nullptr);
  // Nothing is saved while no work folder is known.
  const bool existedBefore = QVPathUtil::isFileExist("config.json");
  manager->setConfig("a", 1);
  manager->saveConfigs();
  // Compared with the state before the save, not with false, because the directory the tests run
  // in may already hold a file of that name.
  EXPECT_EQ(QVPathUtil::isFileExist("config.json"), existedBefore);
}

}  // namespace
}  // namespace quorvex

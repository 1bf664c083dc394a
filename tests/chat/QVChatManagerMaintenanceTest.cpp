// The renaming of a participant, and the log upload against the fake HTTP server: one gzip
// bundle of the main log's files as a multipart upload, its registration with the device's
// record, and the bundle removed whatever the service answered. The bundle is read with
// zlib and gzip directly.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ChatFixture.h"
#include "Gunzip.h"
#include "MainLogFolder.h"
#include "QVLog.h"
#include "TempDir.h"

namespace quorvex {
namespace test {
namespace {

constexpr const char* kUploadPath = "/quorvex/logger/chatfiles";
constexpr const char* kRegisterPath = "/quorvex/logger/devicelogs";
// In byte order quorvex.log would sort before this name, as '.' is below '_', so the bundle order
// expected below is not plain name order.
constexpr const char* kRotatedLog = "quorvex_2020-01-01_00-00-00.log";

QVLog* mainLog() { return QVLog::getInstance(0); }

// Whether the text has the shape, in which each '9' stands for any digit.
bool hasShape(const std::string& text, const std::string& shape) {
  // Equal lengths keep shape[i] within range below, and make a longer or shorter text fail
  // outright.
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // A '9' in the shape cannot ask for a literal nine: the shape "99:99" takes "12:30" but not
    // "1a:30".
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

class QVChatManagerMaintenanceTest : public ChatFixture {
 protected:
  static FakeHttpAnswer json(const std::string& body) {
    return FakeHttpAnswer::ok(body, "application/json");
  }
  // Matches on the path alone, whatever the method, and returns copies in the order the fake
  // server recorded them.
  std::vector<FakeHttpRecord> requestsTo(const std::string& path) const {
    std::vector<FakeHttpRecord> found;
    for (const FakeHttpRecord& record : rest.requests()) {
      if (record.path == path) found.push_back(record);
    }
    return found;
  }
  // The bundles still in the log folder.
  static std::vector<std::string> bundlesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The name quorvex.log fails it, since its "log" comes last.
      if (name.rfind("log", 0) == 0 && name.size() > 3 &&
          name.compare(name.size() - 3, 3, ".gz") == 0) {
        found.push_back(name);
      }
    }
    return found;
  }
  // The text expected ahead of each file's content in the bundle. It is compared byte for byte, so
  // the line breaks on both sides count too.
  static std::string fileHeader(const std::string& path) {
    return "\n\n<<<<<<<<<<File: " + path + " >>>>>>>>>>\n\n";
  }
};

TEST_F(QVChatManagerMaintenanceTest, TheBundleIsUploadedWithTheTokenAndRegisteredWithoutIt) {
  MainLogFolder logs(dir.file("logs"));
  // Written before the upload, so that the folder holds two files when the bundle is made and
  // their order can be checked.
  TempDir::writeFile(logs.path() + "/" + kRotatedLog, "an older day\n");
  mainLog()->getLogStream() << "a line for the bundle";
  // Without the flush the line might not have reached the file that the bundle copies.
  ASSERT_TRUE(mainLog()->flush());
  rest.answer("POST", kUploadPath,
              json("{\"entities\":[{\"uuid\":\"u-77\",\"share-secret\":\"s3cr3t-share\"}]}"));
  rest.answer("POST", kRegisterPath, json("{}"));

  chat->uploadLog();

  const std::vector<FakeHttpRecord> uploads = requestsTo(kUploadPath);
  // Fatal on a wrong count, because the lines below index the first upload.
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].method, "POST");
  EXPECT_EQ(uploads[0].target, kUploadPath);
  // The expected line has no space after the colon. Any index from 0 up means it was found.
  EXPECT_GE(uploads[0].indexOfHeaderLine("Authorization:Bearer " + std::string(kToken)), 0);
  ASSERT_EQ(uploads[0].parts.size(), 1u);
  const FakeHttpPart& part = uploads[0].parts[0];
  // "log", the time in milliseconds, ".gz".
  EXPECT_TRUE(hasShape(part.fileName, "log9999999999999.gz")) << part.fileName;

  const std::string received = dir.file("received.gz");
  TempDir::writeFile(received, part.content);
  // The gzip tool judges the file's integrity on its own, apart from the inflating done next.
  EXPECT_TRUE(commandSucceeds("gzip -t '" + received + "'"));
  bool ok = false;
  const std::string inflated = gunzipFile(received, ok);
  EXPECT_TRUE(ok);
  // The rotated file first, then the current one as it was when the bundle was made.
  const std::string rotatedPart = fileHeader(logs.path() + "/" + kRotatedLog) + "an older day\n";
  const std::string currentHeader = fileHeader(logs.path() + "/quorvex.log");
  // Fatal, because the later compare and substr throw when their start lies beyond the end of a
  // short text.
  ASSERT_EQ(inflated.compare(0, rotatedPart.size(), rotatedPart), 0) << inflated.substr(0, 200);
  ASSERT_EQ(inflated.compare(rotatedPart.size(), currentHeader.size(), currentHeader), 0);
  const std::string current = inflated.substr(rotatedPart.size() + currentHeader.size());
  EXPECT_NE(current.find("a line for the bundle"), std::string::npos);
  // The log may have grown since the bundle was made, so only the file's first current.size()
  // characters are compared, after a flush that brings the file up to date.
  ASSERT_TRUE(mainLog()->flush());
  EXPECT_EQ(TempDir::readFile(logs.path() + "/quorvex.log").compare(0, current.size(), current), 0);

  const std::vector<FakeHttpRecord> registrations = requestsTo(kRegisterPath);
  ASSERT_EQ(registrations.size(), 1u);
  EXPECT_EQ(registrations[0].method, "POST");
  EXPECT_FALSE(registrations[0].hasHeader("Authorization"));
  rapidjson::Document record;
  record.Parse(registrations[0].body.c_str());
  ASSERT_FALSE(record.HasParseError());
  ASSERT_TRUE(record.IsObject());
  // A set leaves the order of the members open, while a missing or an extra one still fails the
  // comparison.
  std::set<std::string> members;
  for (const auto& member : record.GetObject()) members.insert(member.name.GetString());
  EXPECT_EQ(members, (std::set<std::string>{"appkey", "login_username", "logfile_uuid", "model",
                                            "os_version", "sdk_version", "uploadDate"}));
  EXPECT_STREQ(record["logfile_uuid"].GetString(), "u-77");
  EXPECT_STREQ(record["login_username"].GetString(), kUser);
  EXPECT_STREQ(record["appkey"].GetString(), kAppKey);
  EXPECT_EQ(record["sdk_version"].GetString(), configManager->sdkVersion());
  EXPECT_EQ(record["os_version"].GetString(), configs->getOsVersion());
  // Fatal, because rapidjson's GetInt requires a value that is an int.
  ASSERT_TRUE(record["model"].IsInt());
  EXPECT_EQ(record["model"].GetInt(), static_cast<int>(configs->getOs()));
  // Only digits and separators are checked, not the calendar: "2024/13/45 10:00:00" would pass as
  // well.
  EXPECT_TRUE(hasShape(record["uploadDate"].GetString(), "9999/99/99 99:99:99"))
      << record["uploadDate"].GetString();

  EXPECT_TRUE(bundlesIn(logs.path()).empty());
  EXPECT_TRUE(log.contains("QVChatManager::uploadLog() return code: 200"));
  EXPECT_TRUE(log.contains("u-77"));
  // The secret was part of the scripted upload answer, so this fails if that answer's body is
  // logged whole.
  EXPECT_FALSE(log.contains("s3cr3t-share"));
}

TEST_F(QVChatManagerMaintenanceTest, AnUploadWithoutAUsableIdIsNotRegistered) {
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
  };
  // The refused case carries a usable id in its body, so the status alone has to stop the
  // registration. The dropped case gives no answer at all.
  const std::vector<Case> cases = {
      {"no entities", json("{\"entities\":[]}")},
      {"an entity without an id", json("{\"entities\":[{\"share-secret\":\"s3cr3t-share\"}]}")},
      {"an empty id", json("{\"entities\":[{\"uuid\":\"\"}]}")},
      {"not an object", json("{\"entities\":[\"u-1\"]}")},
      {"not JSON", json("uuid")},
      {"refused", FakeHttpAnswer::withStatus(500, "{\"entities\":[{\"uuid\":\"u-1\"}]}")},
      {"dropped", FakeHttpAnswer::dropped()},
  };
  MainLogFolder logs(dir.file("logs"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rest.answer("POST", kUploadPath, c.answer);
    // Empties the record, so that the count of 1 below belongs to this case only.
    rest.clearRequests();
    chat->uploadLog();
    // Exactly one request, for the 500 and the dropped connection too: a failed upload is not
    // tried again within the call.
    EXPECT_EQ(requestsTo(kUploadPath).size(), 1u);
    EXPECT_TRUE(requestsTo(kRegisterPath).empty());
    EXPECT_TRUE(bundlesIn(logs.path()).empty());
  }
  EXPECT_FALSE(log.contains("s3cr3t-share"));
}

TEST_F(QVChatManagerMaintenanceTest, NoBundleMeansNoUpload) {
  // A log folder that does not exist: the bundle cannot be made.
  MainLogFolder logs(dir.file("logs"));
  // Set after MainLogFolder has been constructed, so that the missing folder is the one in force
  // when the upload starts.
  mainLog()->setLogPath(dir.file("missing"));
  ASSERT_TRUE(mainLog()->flush());
  rest.clearRequests();
  chat->uploadLog();
  EXPECT_TRUE(requestsTo(kUploadPath).empty());
}

TEST_F(QVChatManagerMaintenanceTest, ParticipantsAreRenamedThroughTheStore) {
  ASSERT_TRUE(chat->conversationWithType("bob", QVConversation::CHAT, true));
  EXPECT_TRUE(chat->updateParticipant("bob", "robert"));
  // The single row now reads "robert": the existing conversation was renamed, and no second one
  // was added beside "bob".
  EXPECT_EQ(file().queryColumn("SELECT id FROM conversation"),
            std::vector<std::string>{"robert"});
  // An empty old name is refused and reported by the return value.
  EXPECT_FALSE(chat->updateParticipant("", "x"));
}

}  // namespace
}  // namespace test
}  // namespace quorvex

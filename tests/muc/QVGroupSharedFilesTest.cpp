// The shared files of a group through the group manager: the transfers only for a joined
// group and with their reports on the session's callback thread, the list with the cached
// files when the look-up refuses the group, deletion in memory only, and the file that the
// text of a shared-file event describes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GroupOperationsFixture.h"
#include "QVMucSharedFile.h"
#include "RecordingCallback.h"
#include "ScopedHttpTestOverrides.h"
#include "TempDir.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Reports reach the recorder on another thread, so a test drains the callback thread before it
// reads what was recorded. Reading earlier could miss a report that is still queued.
class QVGroupSharedFilesTest : public GroupOperationsFixture {
 protected:
  // An upload reads a real file, so the contents are written into the test's directory first and
  // the full path is handed back.
  std::string localFile(const std::string& name, const std::string& contents) {
    const std::string path = dir.file(name);
    TempDir::writeFile(path, contents);
    return path;
  }
  // Keeps the order of the files, so a comparison with a list of ids checks the sorting as well as
  // the contents. A null entry is not expected and would crash here.
  static Names idsOf(const std::vector<std::shared_ptr<QVMucSharedFile>>& files) {
    Names ids;
    for (const auto& file : files) ids.push_back(file->fileId());
    return ids;
  }

  // Calls add up over a whole test and are not reset between its steps. The cancellation test
  // counts on that.
  RecordingCallback recorded;
};

TEST_F(QVGroupSharedFilesTest, AnUploadToAGroupNotJoinedSendsNothingAndCallsNoCallback) {
  answerGroup("g1", "");
  const std::string path = localFile("report.txt", "bytes");
  QVError error;
  EXPECT_FALSE(manager->uploadGroupSharedFile("g1", path, recorded.callback(), error));
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_NOT_JOINED);
  // The whole list of requests is compared: the look-up of the group is the only one, so no POST
  // with the file followed it.
  EXPECT_EQ(sent(), Names{"GET " + at("g1") + "?version=v3&resource=r1"});
  // Without the drain, the check for no calls could pass merely because a wrongly queued report
  // had not run yet.
  drainCallbackThread();
  EXPECT_TRUE(recorded.calls().empty());
}

TEST_F(QVGroupSharedFilesTest, AnUploadReportsOnTheCallbackThreadAndKeepsTheFile) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  // The answer names no owner, and the upload still counts as a success and yields a file. The
  // text of an event is held to a stricter rule, as the last test shows.
  answerJson("POST", at("g1", "/share_files"),
             R"({"data":{"file_id":"f1","file_name":"report.txt","created":1700,"file_size":5}})");
  QVError error;
  const std::shared_ptr<QVMucSharedFile> file =
      manager->uploadGroupSharedFile("g1", localFile("report.txt", "bytes"), recorded.callback(),
                                     error);
  ASSERT_TRUE(file);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(idsOf(g1->groupSharedFiles()), Names{"f1"});
  // The drain returns the id of the callback thread itself, which gives the loop below something
  // to compare each report's thread with.
  const std::thread::id callbackThread = drainCallbackThread();
  // Only the last call is fixed, so other reports may come before the success.
  EXPECT_EQ(recorded.calls().back(), "onSuccess");
  for (const std::thread::id& thread : recorded.threads()) EXPECT_EQ(thread, callbackThread);
}

TEST_F(QVGroupSharedFilesTest, AFailedUploadGivesNoFile) {
  // The group has to be joined, or the upload would be refused before any transfer and the status
  // 500 would play no part.
  joined("g1");
  rest.answer("POST", at("g1", "/share_files"), FakeHttpAnswer::withStatus(500));
  QVError error;
  EXPECT_FALSE(manager->uploadGroupSharedFile("g1", localFile("report.txt", "bytes"),
                                              recorded.callback(), error));
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  drainCallbackThread();
  // The caller's error and the callback carry different codes for the same failure:
  // SERVER_UNKNOWN_ERROR above, 402 here. Comparing the whole list also shows that the failure is
  // reported once.
  EXPECT_EQ(recorded.callsOf("onFail"), Names{"onFail 402 File uploading failure"});
}

// What the client's teardown does first: the manager's transfers end at once, not at the end
// of their time-outs, and the callback hears the failure.
TEST_F(QVGroupSharedFilesTest, ACancelledTransferHeldByTheServerEndsAtOnce) {
  QVHttpRequest::TestOverrides overrides;
  // Far beyond the wait below, so that only the cancellation ends the transfer in time.
  overrides.timeoutMs = 30000;
  // Has to stay in scope over both cases, because it is what puts the long time-out in force.
  const ScopedHttpTestOverrides longTransfers(overrides);
  const std::string upload = localFile("report.txt", "bytes");
  struct Case {
    const char* name;
    std::string path;
    // Refers to the fixture and reads its manager only when run, so each case uses the one present
    // after makeManager() rather than the one from when the table was built.
    std::function<void(QVError& error)> transfer;
    const char* failure;
  };
  const std::vector<Case> cases = {
      {"an upload", at("g1", "/share_files"),
       [&](QVError& error) {
         manager->uploadGroupSharedFile("g1", upload, recorded.callback(), error);
       },
       "onFail 402 File uploading failure"},
      {"a download", at("g1", "/share_files/f1"),
       [&](QVError& error) {
         manager->downloadGroupSharedFile("g1", dir.file("saved.txt"), "f1", recorded.callback(),
                                          error);
       },
       "onFail 403 File downloading failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before has cancelled its requests, so the next one starts from a newly made manager
    // and joins the group again.
    makeManager();
    joined("g1");
    // The "*" stands for whichever method the transfer uses, as one table serves both directions.
    // The answer is held for 60 s, longer than the 30 s time-out and the 5 s wait, so it cannot
    // end the transfer either.
    rest.answer("*", c.path,
                FakeHttpAnswer::ok("{}", "application/json").delayed(std::chrono::seconds(60)));
    // The transfer blocks its caller, so it runs on a thread of its own and leaves this one free
    // to cancel it.
    auto transferred = std::async(std::launch::async, [&] {
      QVError error;
      c.transfer(error);
      return error.mErrorCode;
    });
    // Cancelling waits until the server has the request. Any sooner, the test might cancel a
    // transfer that had not begun instead of one in progress.
    ASSERT_TRUE(eventually([&] { return rest.lastRequest().path == c.path; }));
    requestCancellation->cancel();
    // If this fails and the test returns, the destructor of a future from std::async still waits
    // for the transfer, so the locals that the lambda refers to outlive it.
    ASSERT_EQ(transferred.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(transferred.get(), QVError::SERVER_UNKNOWN_ERROR);
    drainCallbackThread();
    const Names fails = recorded.callsOf("onFail");
    // The recorder is shared by the cases, so the expected number is the index of the case plus
    // one: 0 + 1 = 1 failure after the upload, 1 + 1 = 2 after the download.
    ASSERT_EQ(fails.size(), static_cast<size_t>(&c - cases.data() + 1));
    EXPECT_EQ(fails.back(), c.failure);
    // Lets go of the held answer, so that it does not linger into the next case.
    rest.releaseDelays();
  }
}

TEST_F(QVGroupSharedFilesTest, ADownloadLandsAtTheSavePath) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  rest.answer("GET", at("g1", "/share_files/f1"), FakeHttpAnswer::ok("bytes"));
  const std::string savePath = dir.file("saved.txt");
  QVError error;
  // Success hands back the very object of the joined group, not a copy: the comparison is between
  // pointers.
  EXPECT_EQ(manager->downloadGroupSharedFile("g1", savePath, "f1", recorded.callback(), error), g1);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(TempDir::readFile(savePath), "bytes");
  drainCallbackThread();
  EXPECT_EQ(recorded.callsOf("onSuccess"), Names{"onSuccess"});
}

TEST_F(QVGroupSharedFilesTest, TheListOfAJoinedGroupComesFromTheServiceAndIsNotStored) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  answerJson("GET", at("g1", "/share_files"),
             R"({"data":[{"file_id":"f1","file_name":"a","file_owner":"bob","created":5}]})");
  QVError error;
  EXPECT_EQ(idsOf(manager->fetchGroupSharedFiles("g1", 1, 20, error)), Names{"f1"});
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The page number and size of the call travel as pagenum and pagesize, behind the two parameters
  // that the other requests carry too.
  EXPECT_EQ(sent().back(),
            "GET " + at("g1", "/share_files") + "?version=v3&resource=r1&pagenum=1&pagesize=20");

  // Offline the group's own files answer, newest first.
  g1->mPrivate->addSharedFile(std::make_shared<QVMucSharedFile>("f2", "b", "bob", 9, 1));
  session->onNetworkChanged(QVNetworkListener::NONE, false);
  QVError offline;
  // Nobody but the fetch above gave f1 to the group, so fetched files are kept in memory. f2 was
  // created at 9 and f1 at 5, hence the order.
  EXPECT_EQ(idsOf(manager->fetchGroupSharedFiles("g1", 1, 20, offline)), (Names{"f2", "f1"}));
  // The list and an error come back together here, so a caller cannot take a filled list as a sign
  // that the service answered.
  EXPECT_EQ(offline.mErrorCode, QVError::SERVER_NOT_REACHABLE);
}

TEST_F(QVGroupSharedFilesTest, ADeletedFileLeavesTheGroupAndNoRowIsWritten) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  g1->mPrivate->addSharedFile(std::make_shared<QVMucSharedFile>("f1", "a", "bob", 1, 1));
  g1->mPrivate->addSharedFile(std::make_shared<QVMucSharedFile>("f2", "b", "bob", 2, 1));
  answerJson("DELETE", at("g1", "/share_files/f1"), R"({"data":{"file_id":"f1","result":true}})");
  // Gives the stored row a subject that the group in memory does not have. Had the deletion
  // written the group's row back, this text would be gone at the end of the test.
  file()->exec("UPDATE 'group' SET groupsubject = 'as stored'");
  QVError error;
  EXPECT_EQ(manager->deleteGroupSharedFile("g1", "f1", error), g1);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The DELETE is the only request: a group already joined is not looked up first.
  EXPECT_EQ(sent(), Names{"DELETE " + at("g1", "/share_files/f1") + "?version=v3&resource=r1"});
  EXPECT_EQ(idsOf(g1->groupSharedFiles()), Names{"f2"});
  EXPECT_EQ(storedText("g1", "groupsubject"), "as stored");
}

// --- The file of a shared-file event ---

TEST(QVGroupSharedFileTextTest, OnlyACompleteFileIsRead) {
  struct Case {
    const char* name;
    std::string text;
    bool read;
  };
  // Holds the id and the name besides the owner, without enclosing braces, so that each case can
  // put its own members after them.
  const std::string owner = R"("file_id":"f1","file_name":"a.txt","file_owner":"bob")";
  // The creation time must be a number above zero: 1 is read, while 0, -1 and the string "1" are
  // refused. The size may be 0 or absent. Id, name and owner are needed, and all of it must stand
  // in an object called "data".
  const Case cases[] = {
      {"complete, size 0", R"({"data":{)" + owner + R"(,"created":1,"file_size":0}})", true},
      {"no size", R"({"data":{)" + owner + R"(,"created":1}})", true},
      {"created 0", R"({"data":{)" + owner + R"(,"created":0,"file_size":3}})", false},
      {"created as a string", R"({"data":{)" + owner + R"(,"created":"1","file_size":3}})",
       false},
      {"created negative", R"({"data":{)" + owner + R"(,"created":-1}})", false},
      {"an empty owner",
       R"({"data":{"file_id":"f1","file_name":"a.txt","file_owner":"","created":1}})", false},
      {"no name", R"({"data":{"file_id":"f1","file_owner":"bob","created":1}})", false},
      {"an id that is no string",
       R"({"data":{"file_id":7,"file_name":"a.txt","file_owner":"bob","created":1}})", false},
      {"no data", R"({)" + owner + R"(,"created":1})", false},
      {"data no object", R"({"data":[{)" + owner + R"(,"created":1}]})", false},
      {"not JSON", "file f1", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null pointer is the only sign of a refusal, as the function takes no error to fill.
    const std::shared_ptr<QVMucSharedFile> file = QVGroupManager::sharedFileFromJsonString(c.text);
    EXPECT_EQ(file != nullptr, c.read);
  }
  // A member that the reader does not know, here "other", does not spoil an otherwise complete
  // file.
  const std::shared_ptr<QVMucSharedFile> file = QVGroupManager::sharedFileFromJsonString(
      R"({"data":{)" + owner + R"(,"created":1700,"file_size":0,"other":1}})");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->fileId(), "f1");
  EXPECT_EQ(file->fileName(), "a.txt");
  EXPECT_EQ(file->fileOwner(), "bob");
  EXPECT_EQ(file->create(), 1700u);
  EXPECT_EQ(file->fileSize(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

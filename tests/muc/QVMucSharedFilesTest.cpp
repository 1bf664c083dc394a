// The shared files of a group: uploads and downloads as the server saw them, their reports
// on the callback thread, the file list and deletion, and what each leaves in the group.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "MucRestFixture.h"
#include "QVMucSharedFile.h"
#include "QVPathUtil.h"
#include "QVTaskQueueThread.h"
#include "RecordingCallback.h"
#include "TempDir.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;
using SharedFiles = std::vector<std::shared_ptr<QVMucSharedFile>>;

const std::string kFiles = "/org/app/chatgroups/g1/share_files";
constexpr const char* kUploaded =
    R"({"data":{"file_id":"f1","file_name":"report.txt","created":1700,"file_size":5}})";

class QVMucSharedFilesTest : public MucRestFixture {
 protected:
  void SetUp() override {
    MucRestFixture::SetUp();
    group = creator.createGroupWithId("g1");
    thread = std::make_shared<QVTaskQueue::QVTaskQueueThread>("CallbackTaskQueue");
  }
  void TearDown() override {
    drainThread();
    MucRestFixture::TearDown();
  }

  // Everything posted to the callback thread so far has run.
  void drainThread() {
    auto done = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> ran = done->get_future();
    thread->executeTask([done] { done->set_value(std::this_thread::get_id()); });
    ASSERT_EQ(ran.wait_for(kLongEnough), std::future_status::ready);
    callbackThreadId = ran.get();
  }
  std::string localFile(const std::string& name, const std::string& contents) {
    const std::string path = dir.file(name);
    TempDir::writeFile(path, contents);
    return path;
  }
  QVError upload(const std::string& path) {
    QVError error;
    groups->mucUploadSharedFile(group->mPrivate, path, recorded.callback(), thread, uploaded,
                                error);
    return error;
  }
  QVError download(const std::string& savePath, const std::string& fileId = "f1") {
    QVError error;
    groups->mucDownloadSharedFiles(group->mPrivate, fileId, savePath, recorded.callback(), thread,
                                   error);
    return error;
  }
  QVError list(int pageNum, int pageSize, SharedFiles& files) {
    QVError error;
    groups->fetchMucSharedFiles(group->mPrivate, pageNum, pageSize, files, error);
    return error;
  }
  std::vector<std::string> storedFileIds() const {
    std::vector<std::string> ids;
    for (const auto& file : group->groupSharedFiles()) ids.push_back(file->fileId());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // The reports but the progress, once the callback thread has run what was posted.
  Texts outcomes() {
    drainThread();
    Texts calls;
    for (const std::string& call : recorded.calls()) {
      if (call.rfind("onProgress", 0) != 0) calls.push_back(call);
    }
    return calls;
  }
  void expectEveryReportOnTheCallbackThread() {
    drainThread();
    for (const std::thread::id& thread : recorded.threads()) EXPECT_EQ(thread, callbackThreadId);
  }

  std::shared_ptr<QVGroup> group;
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread;
  std::thread::id callbackThreadId;
  RecordingCallback recorded;
  std::shared_ptr<QVMucSharedFile> uploaded;
};

// --- Upload ---

TEST_F(QVMucSharedFilesTest, UploadSendsTheFileAsOnePartWithItsNameInAHeaderLine) {
  answerJson("POST", kFiles, kUploaded);
  const QVError error = upload(localFile("report.txt", "bytes"));
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR) << error.mDescription;

  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, kFiles + "?version=v3&resource=r1");
  const auto& lines = sent.headerLines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "filename:report.txt"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "restrict-access:true"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Authorization:Bearer t1"), 1);
  ASSERT_EQ(sent.parts.size(), 1u);
  EXPECT_EQ(sent.parts[0].name, "file");
  EXPECT_EQ(sent.parts[0].content, "bytes");
}

TEST_F(QVMucSharedFilesTest, SuccessfulUploadKeepsTheFileAndReportsSuccessAfterItsProgress) {
  answerJson("POST", kFiles, kUploaded);
  ASSERT_EQ(upload(localFile("report.txt", "bytes")).mErrorCode, QVError::NO_ERROR);
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(uploaded->fileId(), "f1");
  EXPECT_EQ(uploaded->fileName(), "report.txt");
  EXPECT_EQ(uploaded->fileOwner(), "alice");
  EXPECT_EQ(uploaded->create(), 1700u);
  EXPECT_EQ(uploaded->fileSize(), 5u);
  const SharedFiles stored = group->groupSharedFiles();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], uploaded);

  expectEveryReportOnTheCallbackThread();
  EXPECT_EQ(outcomes(), Texts{"onSuccess"});
  EXPECT_EQ(recorded.calls().back(), "onSuccess");
  const auto progress = recorded.callsOf("onProgress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "onProgress 100");
}

TEST_F(QVMucSharedFilesTest, LocalFileIsCheckedBeforeAnyRequest) {
  const std::string missing = dir.file("missing.txt");
  struct Case {
    const char* name;
    std::string path;
    std::string logLine;
  };
  const Case cases[] = {
      {"empty file", localFile("empty.txt", ""),
       "check local file failed, file is invalid: " + dir.file("empty.txt") + " is empty"},
      {"missing file", missing,
       "check local file failed, file is invalid: " + missing + " not exist"},
      // The name goes into a header line: a line end in it would add lines of its own.
      {"line end in the name", localFile("a\r\nX-Extra:1.txt", "bytes"),
       "mucUploadSharedFile:: file name holds a control character"},
      {"other control byte in the name", localFile(std::string("tab\tname"), "bytes"),
       "mucUploadSharedFile:: file name holds a control character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const QVError error = upload(c.path);
    EXPECT_EQ(error.mErrorCode, QVError::FILE_INVALID);
    EXPECT_EQ(error.mDescription, "File is invalid");
    EXPECT_TRUE(log.contains(c.logLine));
  }
  drainThread();
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(recorded.calls().size(), 0u);
  EXPECT_FALSE(uploaded);
}

TEST_F(QVMucSharedFilesTest, UnusableOrFailedUploadReportsUploadFailure) {
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
    int callerCode;
    std::string failDescription;
  };
  const Case cases[] = {
      {"no file id",
       FakeHttpAnswer::ok(R"({"data":{"file_name":"report.txt","created":1}})", "application/json"),
       QVError::SERVER_UNKNOWN_ERROR, "File uploading failure"},
      {"no creation time",
       FakeHttpAnswer::ok(R"({"data":{"file_id":"f1","file_name":"report.txt"}})",
                          "application/json"),
       QVError::SERVER_UNKNOWN_ERROR, "File uploading failure"},
      {"unknown group", FakeHttpAnswer::withStatus(404), QVError::GROUP_ID_INVALID,
       "File uploading failure"},
      {"too large", FakeHttpAnswer::withStatus(413, R"({"error_description":"file too big"})"),
       QVError::FILE_TOO_LARGE, "file too big"},
  };
  const std::string path = localFile("report.txt", "bytes");
  size_t failures = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rest.answer("POST", kFiles, c.answer);
    EXPECT_EQ(upload(path).mErrorCode, c.callerCode);
    drainThread();
    const Texts fails = recorded.callsOf("onFail");
    ASSERT_EQ(fails.size(), ++failures);
    EXPECT_EQ(fails.back(), "onFail 402 " + c.failDescription);
  }
  expectEveryReportOnTheCallbackThread();
  EXPECT_EQ(recorded.callsOf("onSuccess").size(), 0u);
  EXPECT_FALSE(uploaded);
  EXPECT_TRUE(group->groupSharedFiles().empty());
}

TEST_F(QVMucSharedFilesTest, UploadWithoutAPathFailsInTheRequest) {
  EXPECT_EQ(upload("").mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(outcomes(), Texts{"onFail 402 File uploading failure"});
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVMucSharedFilesTest, UploadWithoutCallbackOrThreadStillUploads) {
  answerJson("POST", kFiles, kUploaded);
  QVError error;
  groups->mucUploadSharedFile(group->mPrivate, localFile("report.txt", "bytes"), nullptr, thread,
                              uploaded, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  groups->mucUploadSharedFile(group->mPrivate, localFile("report.txt", "bytes"),
                              recorded.callback(), nullptr, uploaded, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  drainThread();
  EXPECT_EQ(recorded.calls().size(), 0u);
  EXPECT_EQ(rest.requestCount(), 2u);
}

// --- Download ---

TEST_F(QVMucSharedFilesTest, DownloadPutsTheBytesAtTheSavePath) {
  rest.answer("GET", kFiles + "/f1", FakeHttpAnswer::ok("the file's bytes"));
  const std::string savePath = dir.file("saved.bin");
  const QVError error = download(savePath);
  ASSERT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(TempDir::readFile(savePath), "the file's bytes");
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("tmp_saved.bin")));
  EXPECT_EQ(rest.lastRequest().target, kFiles + "/f1?version=v3&resource=r1");

  expectEveryReportOnTheCallbackThread();
  EXPECT_EQ(outcomes(), Texts{"onSuccess"});
  EXPECT_EQ(recorded.calls().back(), "onSuccess");
  EXPECT_FALSE(recorded.callsOf("onProgress").empty());
}

TEST_F(QVMucSharedFilesTest, FailedDownloadReportsDownloadFailure) {
  rest.answer("GET", kFiles + "/f1", FakeHttpAnswer::withStatus(404));
  const std::string savePath = dir.file("saved.bin");
  const QVError error = download(savePath);
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_ID_INVALID);
  expectEveryReportOnTheCallbackThread();
  EXPECT_EQ(outcomes(), Texts{"onFail 403 File downloading failure"});
  EXPECT_FALSE(QVPathUtil::isFileExist(savePath));
}

TEST_F(QVMucSharedFilesTest, DownloadRetriedAfterATokenRefreshSucceedsOnce) {
  rest.answer("GET", kFiles + "/f1",
              {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::ok("second time")});
  const std::string savePath = dir.file("saved.bin");
  const QVError error = download(savePath);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(TempDir::readFile(savePath), "second time");
  EXPECT_EQ(outcomes(), Texts{"onSuccess"});
  EXPECT_EQ(requestsTo(kFiles + "/f1"), 2u);
}

TEST_F(QVMucSharedFilesTest, FileThatCannotBePutInPlaceIsAFailure) {
  // A folder with something in it cannot be replaced by the downloaded file.
  const std::string folder = dir.file("taken");
  ASSERT_TRUE(QVPathUtil::makeDirectory(folder));
  TempDir::writeFile(folder + "/inside.txt", "kept");
  rest.answer("GET", kFiles + "/f1", FakeHttpAnswer::ok("bytes"));
  LogCapture log;
  const QVError error = download(folder);
  EXPECT_EQ(error.mErrorCode, QVError::FILE_DOWNLOAD_FAILED);
  EXPECT_EQ(outcomes(), Texts{"onFail 403 File downloading failure"});
  EXPECT_EQ(TempDir::readFile(folder + "/inside.txt"), "kept");
  EXPECT_TRUE(log.contains("mucDownloadSharedFiles:: cannot move "));
  EXPECT_EQ(rest.requestCount(), 1u);
}

TEST_F(QVMucSharedFilesTest, SavePathWithoutAFolderDownloadsBesideItInTheWorkingFolder) {
  // The file name is this test's own, so that nothing at the root could be mistaken for it.
  const std::string name = "quorvex-download-" + std::to_string(::getpid()) + ".bin";
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  rest.answer("GET", kFiles + "/f1", FakeHttpAnswer::ok("bytes"));
  const QVError error = download(name);
  ASSERT_EQ(::chdir(previous), 0);

  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(TempDir::readFile(dir.file(name)), "bytes");
  EXPECT_FALSE(QVPathUtil::isFileExist(dir.file("tmp_" + name)));
  EXPECT_FALSE(QVPathUtil::isFileExist("/tmp_" + name));
  EXPECT_FALSE(QVPathUtil::isFileExist("/" + name));
}

TEST_F(QVMucSharedFilesTest, TemporaryFileLiesBesideTheSavePath) {
  struct Case {
    const char* savePath;
    const char* temporary;
  };
  const Case cases[] = {
      {"dir/a.bin", "dir/tmp_a.bin"},
      {"/a.bin", "/tmp_a.bin"},
      {"a.bin", "tmp_a.bin"},
      {"dir\\a.bin", "dir/tmp_a.bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QVMucManager::temporaryDownloadPath(c.savePath), c.temporary) << c.savePath;
  }
}

TEST_F(QVMucSharedFilesTest, DownloadWithoutAFileIdSendsNothing) {
  EXPECT_EQ(download(dir.file("saved.bin"), "").mErrorCode, QVError::ILLEGAL_ARGUMENT);
  drainThread();
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_EQ(recorded.calls().size(), 0u);
}

// --- The list ---

TEST_F(QVMucSharedFilesTest, FirstPageReplacesTheFilesAndLaterPagesAdd) {
  group->mPrivate->addSharedFile(std::make_shared<QVMucSharedFile>("old", "o", "bob", 1, 1));
  answerJson("GET", kFiles,
             R"({"data":[{"file_id":"f1","file_name":"a","file_owner":"bob","created":5,
                          "file_size":3},
                         {"file_id":"f2","file_name":"b","file_owner":"","created":6},
                         {"file_id":"f3","file_name":"c","file_owner":"carol","created":0},
                         {"file_id":"f4","file_name":"d","file_owner":"carol","created":"7"},
                         "not an object"]})");
  SharedFiles files;
  ASSERT_EQ(list(0, 20, files).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, kFiles + "?version=v3&resource=r1");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->fileId(), "f1");
  EXPECT_EQ(files[0]->fileSize(), 3u);
  EXPECT_EQ(storedFileIds(), (std::vector<std::string>{"f1"}));

  answerJson("GET", kFiles,
             R"({"data":[{"file_id":"f5","file_name":"e","file_owner":"dave","created":9}]})");
  SharedFiles more;
  ASSERT_EQ(list(2, 20, more).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, kFiles + "?version=v3&resource=r1&pagenum=2&pagesize=20");
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(storedFileIds(), (std::vector<std::string>{"f1", "f5"}));
}

TEST_F(QVMucSharedFilesTest, EmptyFirstPageEmptiesTheFiles) {
  group->mPrivate->addSharedFile(std::make_shared<QVMucSharedFile>("old", "o", "bob", 1, 1));
  answerJson("GET", kFiles, R"({"data":[]})");
  SharedFiles files;
  EXPECT_EQ(list(1, 20, files).mErrorCode, QVError::NO_ERROR);
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(group->groupSharedFiles().empty());
}

// --- Deletion ---

TEST_F(QVMucSharedFilesTest, DeleteRemovesTheFileOnlyWhenTheAnswerConfirmsIt) {
  struct Case {
    const char* answer;
    int code;
    bool kept;
  };
  const Case cases[] = {
      {R"({"data":{"file_id":"f1","result":false}})", QVError::SERVER_UNKNOWN_ERROR, true},
      {R"({"data":{"file_id":"f2","result":true}})", QVError::SERVER_UNKNOWN_ERROR, true},
      {R"({"data":{"file_id":"f1","result":"true"}})", QVError::SERVER_UNKNOWN_ERROR, true},
      {R"({"data":{"file_id":"f1","result":true}})", QVError::NO_ERROR, false},
  };
  group->mPrivate->addSharedFile(std::make_shared<QVMucSharedFile>("f1", "a", "bob", 1, 1));
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    answerJson("DELETE", kFiles + "/f1", c.answer);
    QVError error;
    groups->mucDeleteSharedFile(group->mPrivate, "f1", error);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(storedFileIds().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(rest.lastRequest().target, kFiles + "/f1?version=v3&resource=r1");
  }
  EXPECT_TRUE(log.contains(std::string("processMucSharedFileDeleteResponse:: response: ") +
                           cases[0].answer));
}

}  // namespace
}  // namespace test
}  // namespace quorvex

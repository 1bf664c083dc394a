// Attachment and thumbnail downloads: the request the file server gets, where the data
// lands, what the body, the row and the reports say afterwards, and the credentials kept to
// the REST host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "DownloadFixture.h"
#include "QVDatabase.h"
#include "QVPathUtil.h"
#include "ReadOnlyFolder.h"
#include "RecordingCallback.h"
#include "TempDir.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

// Most tests call downloadAttachments() directly: its second argument picks the thumbnail or the
// file, its third says whether to report, and it returns when the transfer is over. A test that
// looks at a transfer midway runs the call on another thread against a delayed answer, which it
// then releases. The downloadMessage calls go through the chat manager's queue instead, so their
// results are waited for. The fixture's file server, folders and recorded events are shared by the
// passes of a loop, which is why the loops clear them.
class QVChatManagerDownloadTest : public DownloadFixture {
 protected:
  // Whether the folder of `path` holds an entry whose name begins with the path's last part.
  static bool holdsEntryStartingWith(const std::string& path) {
    // A prefix is compared because the name used during a transfer is the temporary name with
    // something more behind it: for "tmp_x(1).jpg" an entry with that beginning and any ending
    // counts.
    const std::string name = QVPathUtil::lastPathComponent(path);
    for (const std::string& entry : TempDir::entries(QVPathUtil::filePath(path) + "/")) {
      if (entry.rfind(name, 0) == 0) return true;
    }
    return false;
  }
};

// The body is held as a function so that each pass works on a new one and no download status
// carries over. The lines are the complete expected list, in order.
struct LineCase {
  const char* name;
  std::function<std::shared_ptr<QVMessageBody>()> body;
  bool isThumbnail;
  const char* path;
  Texts lines;
};

TEST_F(QVChatManagerDownloadTest, TheRequestCarriesItsLinesInOrderToTheRestHost) {
  // The REST host is moved to the https fake before a message is made, and the requests are then
  // looked up on that server.
  FakeHttpServer& secure = useSecureRest();
  const std::string bearer = std::string("Authorization:Bearer ") + kToken;
  // The lines that end each request. The redirect line says false here because the REST host is
  // https; the plain http test below expects true.
  const Texts tail = {"qv-redirect:true", "redirect-http:false",
                      "Accept:application/octet-stream"};
  // The head is taken by value, so the common lines are appended to a copy and returned with it.
  auto with = [&](Texts head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Only the image thumbnail asks with "thumbnail:true", since a video's thumbnail is a file of
  // its own with its own secret. A voice body without a secret still sends the line, with nothing
  // after the colon.
  const std::vector<LineCase> cases = {
      {"image thumbnail", [] { return imageBody(); }, true, kThumbnailPath,
       with({bearer, "thumbnail:true", "share-secret:thumb-secret"})},
      {"image file", [] { return imageBody(); }, false, kFilePath,
       with({bearer, "share-secret:file-secret"})},
      {"video thumbnail", [] { return videoBody(); }, true, kThumbnailPath,
       with({bearer, "share-secret:thumb-secret"})},
      {"voice without a secret", [] { return voiceBody(); }, false, kFilePath,
       with({bearer, "share-secret:"})},
  };
  for (const LineCase& each : cases) {
    SCOPED_TRACE(each.name);
    // Without this the requests of earlier passes to the same path would add up, and the second
    // image or file case would no longer see exactly one.
    secure.clearRequests();
    serve(each.path, FakeHttpAnswer::ok("data"), &secure);
    chat->downloadAttachments(received(each.body()), each.isThumbnail, false);
    const std::vector<FakeHttpRecord> sent = requestsFor(each.path, &secure);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(downloadLines(sent[0]), each.lines);
    EXPECT_EQ(sent[0].method, "GET");
  }
  // The plain http fake is still running, so an empty list there shows that no file request went
  // to it.
  EXPECT_TRUE(requestsFor(kFilePath).empty());
}

TEST_F(QVChatManagerDownloadTest, AFileOverPlainHttpSaysSo) {
  serve(kFilePath, FakeHttpAnswer::ok("data"));
  chat->downloadAttachments(received(fileBody()), false, false);
  const std::vector<FakeHttpRecord> sent = requestsFor(kFilePath);
  ASSERT_EQ(sent.size(), 1u);
  // The index is negative when the line is absent, so this checks that the line is sent, wherever
  // it stands.
  EXPECT_GE(sent[0].indexOfHeaderLine("redirect-http:true"), 0);
}

TEST_F(QVChatManagerDownloadTest, WithHttpsOffAnHttpsRestHostIsStillFetchedOverHttps) {
  FakeHttpServer& secure = useSecureRest();
  // The setting is turned off while the REST host itself stays https: the host's own scheme
  // decides how the file is fetched, and the setting shows only in the redirect line.
  configs->setUsingHttps(false);
  serve(kFilePath, FakeHttpAnswer::ok("secret data"), &secure);
  const auto message = receivedImage();
  chat->downloadAttachments(message, false, false);
  const std::vector<FakeHttpRecord> sent = requestsFor(kFilePath, &secure);
  ASSERT_EQ(sent.size(), 1u);
  // The server may still send the client on to plain http: it is told so.
  EXPECT_GE(sent[0].indexOfHeaderLine("redirect-http:true"), 0);
  EXPECT_EQ(TempDir::readFile(fileOf(message)->localPath()), "secret data");
  EXPECT_EQ(fileOf(message)->downloadStatus(), QVFileMessageBody::SUCCEEDED);
}

TEST_F(QVChatManagerDownloadTest, ARedirectToAnotherHostGoesWithoutTheCredentials) {
  FakeHttpServer elsewhere;
  // The redirect names a full address on a second fake with a port of its own, which makes it
  // another host for the client.
  serve(kThumbnailPath, FakeHttpAnswer::redirect(elsewhere.url("/cdn/t-1")));
  serve("/cdn/t-1", FakeHttpAnswer::ok("thumbnail"), &elsewhere);
  const auto message = receivedImage();
  chat->downloadAttachments(message, true, false);

  const std::vector<FakeHttpRecord> home = requestsFor(kThumbnailPath);
  ASSERT_EQ(home.size(), 1u);
  EXPECT_TRUE(home[0].hasHeader("Authorization"));
  EXPECT_TRUE(home[0].hasHeader("share-secret"));
  const std::vector<FakeHttpRecord> away = requestsFor("/cdn/t-1", &elsewhere);
  ASSERT_EQ(away.size(), 1u);
  EXPECT_FALSE(away[0].hasHeader("Authorization"));
  EXPECT_FALSE(away[0].hasHeader("share-secret"));
  // The thumbnail line still goes along, so the redirect loses the two credential lines and not
  // every line the client added.
  EXPECT_GE(away[0].indexOfHeaderLine("thumbnail:true"), 0);
  EXPECT_EQ(TempDir::readFile(imageOf(message)->thumbnailLocalPath()), "thumbnail");
}

TEST_F(QVChatManagerDownloadTest, AnAddressThatCannotBeRebasedIsNotFetched) {
  // The first address has a path but no scheme, the second a scheme and host but no path, so
  // neither can be split into a host to replace and a path to keep.
  for (const std::string& stored : {std::string("files.example/org/app/chatfiles/f-1"),
                                    std::string("https://files.example")}) {
    SCOPED_TRACE(stored);
    events.clear();
    auto body = fileBody();
    body->setRemotePath(stored);
    RecordingCallback recorded;
    const auto message = received(body);
    message->setCallback(recorded.callback());
    chat->downloadAttachments(message, false, true);
    drainCallbacks();
    // The failure is the single report, with no progress before it, because no transfer starts.
    EXPECT_EQ(recorded.calls(), Texts{"onFail 403 File downloading failure"});
    EXPECT_EQ(body->downloadStatus(), QVFileMessageBody::FAILED);
  }
  // Checked after the loop, so it holds for both addresses together.
  EXPECT_EQ(rest.requests().size(), 0u) << "nothing but the file server's host was asked";
}

// A path the application gave is where the file goes, also outside the conversation's
// folder: given to the body, or stored with updateMessage and read back from the file.
TEST_F(QVChatManagerDownloadTest, ALocalPathTheApplicationChoseIsWrittenWhereverItLies) {
  serve(kFilePath, FakeHttpAnswer::ok("data"));
  struct Case {
    const char* name;
    const char* id;
    bool storedAndReadBack;
  };
  for (const Case& each : {Case{"the body's setter", "5001", false},
                           Case{"updateMessage, read back", "5002", true}}) {
    SCOPED_TRACE(each.name);
    auto message = received(fileBody(), each.id);
    // A sibling of the folders the fixture uses for attachments, named after the message so that
    // the two cases do not meet in one file.
    const std::string chosen = dir.file(std::string("chosen/") + each.id + ".pdf");
    std::filesystem::create_directories(dir.file("chosen"));
    // Stored first with the path given on receipt.
    if (each.storedAndReadBack) {
      ASSERT_TRUE(chat->insertMessages({message}));
    }
    fileOf(message)->setLocalPath(chosen);
    if (each.storedAndReadBack) {
      const auto bob = chat->conversationWithType("bob", QVConversation::CHAT, true);
      ASSERT_TRUE(bob->updateMessage(message));
      // With the message still cached, the load below could hand back the object in memory, and
      // the test would not show that the path had been stored.
      database->clearMessageCache();
      message = database->loadMessage(each.id);
      ASSERT_TRUE(message);
      ASSERT_EQ(fileOf(message)->localPath(), chosen);
    }
    RecordingCallback recorded;
    // Set only now because a callback belongs to the object in memory, and after the reload the
    // variable may hold a different object than before.
    message->setCallback(recorded.callback());
    chat->downloadAttachments(message, false, true);
    drainCallbacks();
    EXPECT_EQ(recorded.callsOf("onSuccess").size(), 1u);
    EXPECT_TRUE(recorded.callsOf("onFail").empty());
    EXPECT_EQ(TempDir::readFile(chosen), "data");
    // The chosen name was free, so the path must come back unchanged, without a number added to
    // it.
    EXPECT_EQ(fileOf(message)->localPath(), chosen);
    EXPECT_EQ(fileOf(message)->downloadStatus(), QVFileMessageBody::SUCCEEDED);
  }
}

// The local path x.jpg, with tmp_x.jpg already there: the data goes through tmp_x(1).jpg.
TEST_F(QVChatManagerDownloadTest, ATakenTemporaryNameMovesToAFreeOne) {
  // The delay keeps the transfer open, so the test can look into the folder while the data is on
  // its way.
  serve(kFilePath, FakeHttpAnswer::ok("new data").delayed(std::chrono::seconds(60)));
  const auto message = receivedImage();
  fileOf(message)->setLocalPath(inFolder("x.jpg"));
  TempDir::writeFile(inFolder("tmp_x.jpg"), "someone else's");
  // The download call blocks until the answer is complete, so it runs on another thread while this
  // one inspects the folder and releases the answer.
  auto done = std::async(std::launch::async,
                         [&] { chat->downloadAttachments(message, false, false); });
  ASSERT_TRUE(rest.waitForRequests(1, kLongEnough));
  // The transfer writes beside its temporary name until the answer is complete.
  EXPECT_TRUE(holdsEntryStartingWith(inFolder("tmp_x(1).jpg")));
  // The release must come before get(), which would otherwise sit out the whole delay.
  rest.releaseDelays();
  done.get();
  // The finished data is moved to x.jpg, the foreign tmp_x.jpg keeps its contents, and
  // tmp_x(1).jpg is gone. The number belongs to the temporary name alone and does not show in the
  // final path.
  EXPECT_EQ(TempDir::readFile(inFolder("x.jpg")), "new data");
  EXPECT_EQ(TempDir::readFile(inFolder("tmp_x.jpg")), "someone else's");
  EXPECT_FALSE(QVPathUtil::isFileExist(inFolder("tmp_x(1).jpg")));
  EXPECT_EQ(fileOf(message)->localPath(), inFolder("x.jpg"));
}

// Whatever form the application gives the local path, the data goes through a temporary
// file in the folder of the local path, the working folder for a bare name.
TEST_F(QVChatManagerDownloadTest, TheTemporaryFileLiesBesideTheLocalPathInEveryForm) {
  const TempDir work;
  std::filesystem::create_directories(work.file("dir"));
  std::filesystem::create_directories(work.file("abs/dir"));
  // The working folder belongs to the whole process, and a bare file name is resolved against it.
  // It is remembered here so that the last line of the test can put it back.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  // The process id keeps the name apart from files of another run, which matters because the test
  // also looks at the root folder.
  const std::string name = "qv-download-" + std::to_string(::getpid());
  // Where the temporary file would land if the empty folder of a bare name were joined with a
  // slash: "" and "/tmp_name" point at the root and not at the working folder.
  const std::string atTheRoot = "/tmp_" + name;
  // The prefix goes before the last part of the path and leaves the folder alone: "dir/name" is
  // written as "dir/tmp_name" and ends as "dir/name". The first two rows are two spellings of one
  // file.
  const struct {
    std::string localPath;
    std::string temporary;  // where the transfer writes, relative to the working folder
    std::string target;
  } rows[] = {
      {name, "tmp_" + name, name},
      {"./" + name, "tmp_" + name, name},
      {"dir/" + name, "dir/tmp_" + name, "dir/" + name},
      {work.file("abs/dir/" + name), "abs/dir/tmp_" + name, "abs/dir/" + name},
  };
  serve(kFilePath, FakeHttpAnswer::ok("data").delayed(std::chrono::seconds(60)));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.localPath);
    // The wait for one request below counts from here. With the earlier requests still listed it
    // would return at once, before this pass had begun its transfer.
    rest.clearRequests();
    const auto message = received(fileBody());
    fileOf(message)->setLocalPath(row.localPath);
    auto done = std::async(std::launch::async,
                           [&] { chat->downloadAttachments(message, false, false); });
    ASSERT_TRUE(rest.waitForRequests(1, kLongEnough));
    // The transfer writes beside its temporary name until the answer is complete.
    EXPECT_TRUE(holdsEntryStartingWith(work.file(row.temporary)));
    EXPECT_FALSE(holdsEntryStartingWith(atTheRoot));
    rest.releaseDelays();
    done.get();
    EXPECT_EQ(TempDir::readFile(work.file(row.target)), "data");
    EXPECT_FALSE(QVPathUtil::isFileExist(work.file(row.temporary)));
    EXPECT_EQ(fileOf(message)->downloadStatus(), QVFileMessageBody::SUCCEEDED);
    // The next row may mean the same file, as "./name" does after "name". If the target stayed,
    // that download would find its name taken and move to a numbered one.
    QVPathUtil::removeFile(work.file(row.target));
    QVPathUtil::removeFile(atTheRoot);
  }
  // Restored before the temporary folder is removed at the end of the test, so the process is not
  // left in a folder that no longer exists.
  std::filesystem::current_path(previous);
}

// The local path x.jpg, taken: the data lands in x(1).jpg, and the body says so whether or
// not the download reports.
TEST_F(QVChatManagerDownloadTest, ATakenFinalNameMovesToAFreeOne) {
  serve(kFilePath, FakeHttpAnswer::ok("new data"));
  // The new name has to reach the body in both modes, so the silent pass checks that it does not
  // depend on a report being sent.
  for (const bool notify : {false, true}) {
    SCOPED_TRACE(notify ? "notify" : "silent");
    const auto message = receivedImage();
    fileOf(message)->setLocalPath(inFolder("x.jpg"));
    TempDir::writeFile(inFolder("x.jpg"), "older");
    // The first pass leaves its data in x(1).jpg. Unless it is removed, the second finds that name
    // taken as well and lands elsewhere.
    QVPathUtil::removeFile(inFolder("x(1).jpg"));
    events.clear();
    chat->downloadAttachments(message, false, notify);
    drainCallbacks();
    EXPECT_EQ(TempDir::readFile(inFolder("x(1).jpg")), "new data");
    EXPECT_EQ(TempDir::readFile(inFolder("x.jpg")), "older");
    EXPECT_EQ(fileOf(message)->localPath(), inFolder("x(1).jpg"));
    std::vector<int> codes;
    for (const ChatEvent& event : events.events("onMessageAttachmentsStatusChanged")) {
      codes.push_back(event.errorCode);
    }
    // Notified without a callback: downloading, success, then the new name.
    const std::vector<int> expected = notify ? std::vector<int>{0, 0, 0} : std::vector<int>();
    EXPECT_EQ(codes, expected);
  }
}

TEST_F(QVChatManagerDownloadTest, TheRowHoldsTheNewStatusesAndPaths) {
  // One download succeeds and the other fails, so the row has to show two different statuses side
  // by side.
  serve(kFilePath, FakeHttpAnswer::ok("file"));
  serve(kThumbnailPath, FakeHttpAnswer::withStatus(404));
  const auto message = receivedImage("5002");
  // The row exists before the downloads, so the values read below were written by them as updates.
  ASSERT_TRUE(chat->insertMessages({message}));
  // A file at the path given on receipt forces the download to a numbered name, which makes the
  // path in the row differ from the one first stored.
  TempDir::writeFile(fileOf(message)->localPath(), "taken");
  chat->downloadAttachments(message, false, false);
  chat->downloadAttachments(message, true, false);

  // The stored JSON is read, not the body in memory, which could be right even if nothing had been
  // written.
  const rapidjson::Document body = storedBody("5002");
  ASSERT_TRUE(body.IsObject());
  EXPECT_EQ(body["attachmentDownloadStatus"].GetInt(), QVFileMessageBody::SUCCEEDED);
  EXPECT_EQ(body["thumbnailDownloadStatus"].GetInt(), QVFileMessageBody::FAILED);
  // The file's path follows the data from f-1.jpg to f-1(1).jpg, while the failed thumbnail keeps
  // the path it was meant to have.
  EXPECT_EQ(std::string(body["localPath"].GetString()), inFolder("f-1(1).jpg"));
  EXPECT_EQ(std::string(body["thumbLocalPath"].GetString()), inFolder("t-1"));
}

// The answers are given in turn and the last one repeats, so a single 401 in the list answers the
// retry as well. The calls leave out progress, and the two counts are those of one pass.
struct ResultCase {
  const char* name;
  std::vector<FakeHttpAnswer> answers;
  Texts calls;
  size_t requests;
  size_t tokenFetches;
  QVFileMessageBody::QVDownloadStatus status;
};

TEST_F(QVChatManagerDownloadTest, ResultsOfTheFileServersAnswers) {
  // A 401 brings one new token and one more try, so both 401 cases make two requests and one token
  // fetch, and the second 401 is final. The 404 has a code of its own, 400, while the others share
  // 403. A dropped connection passes on the transfer's own text as its description.
  const std::vector<ResultCase> cases = {
      {"401 then 200", {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::ok("data")},
       {"onSuccess"}, 2, 1, QVFileMessageBody::SUCCEEDED},
      {"401 twice", {FakeHttpAnswer::withStatus(401)},
       {"onFail 403 File downloading failure"}, 2, 1, QVFileMessageBody::FAILED},
      {"404", {FakeHttpAnswer::withStatus(404)}, {"onFail 400 File is not found."}, 1, 0,
       QVFileMessageBody::FAILED},
      {"500", {FakeHttpAnswer::withStatus(500)}, {"onFail 403 File downloading failure"}, 1, 0,
       QVFileMessageBody::FAILED},
      {"dropped", {FakeHttpAnswer::dropped()},
       {"onFail 403 Server returned nothing (no headers, no data)"}, 1, 0,
       QVFileMessageBody::FAILED},
  };
  for (const ResultCase& each : cases) {
    SCOPED_TRACE(each.name);
    // The request and token counts below are per pass, so what the previous case asked for is
    // dropped first.
    rest.clearRequests();
    rest.answer("GET", kFilePath, each.answers);
    RecordingCallback recorded;
    const auto message = received(fileBody());
    message->setCallback(recorded.callback());
    chat->downloadAttachments(message, false, true);
    drainCallbacks();
    Texts calls;
    for (const std::string& call : recorded.calls()) {
      // How often progress is reported depends on how the data arrives, so those calls are left
      // out before the comparison.
      if (call.rfind("onProgress", 0) != 0) calls.push_back(call);
    }
    EXPECT_EQ(calls, each.calls);
    EXPECT_EQ(requestsFor(kFilePath).size(), each.requests);
    EXPECT_EQ(tokenFetches(), each.tokenFetches);
    EXPECT_EQ(fileOf(message)->downloadStatus(), each.status);
    // Whatever the outcome, no temporary file stays.
    for (const std::string& entry : TempDir::entries(folder())) {
      EXPECT_NE(entry.rfind("tmp_", 0), 0u) << entry;
    }
    // The next case must not find its final name taken by the data of a successful one.
    QVPathUtil::removeFile(fileOf(message)->localPath());
  }
}

TEST_F(QVChatManagerDownloadTest, ATextMessageFailsOnceThroughTheQueue) {
  RecordingCallback recorded;
  auto message = QVMessage::createReceiveMessage(
      "bob", kUser, std::make_shared<QVTextMessageBody>("hi"), QVMessage::CHAT, "5003");
  message->setCallback(recorded.callback());
  chat->downloadMessageAttachments(message);
  // The first report ends the wait, and draining the callbacks afterwards gives a second one the
  // chance to show up, so the comparison also proves that there is just one.
  ASSERT_TRUE(recorded.waitForCalls(1));
  drainCallbacks();
  EXPECT_EQ(recorded.calls(), Texts{"onFail 403 File downloading failure"});
  EXPECT_EQ(rest.requests().size(), 0u);
}

TEST_F(QVChatManagerDownloadTest, AVoiceThumbnailIsTheVoiceFile) {
  serve(kFilePath, FakeHttpAnswer::ok("voice"));
  RecordingCallback recorded;
  const auto message = received(voiceBody("s"));
  message->setCallback(recorded.callback());
  // Only the file's path is served. A voice message has no thumbnail of its own, so the request
  // goes for the voice file, without the thumbnail line, and the result is kept in the file's path
  // and status.
  chat->downloadMessageThumbnail(message);
  ASSERT_TRUE(eventually([&] { return !recorded.callsOf("onSuccess").empty(); }));
  const std::vector<FakeHttpRecord> sent = requestsFor(kFilePath);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].hasHeader("thumbnail"));
  EXPECT_EQ(TempDir::readFile(fileOf(message)->localPath()), "voice");
  EXPECT_EQ(fileOf(message)->downloadStatus(), QVFileMessageBody::SUCCEEDED);
}

TEST_F(QVChatManagerDownloadTest, AFileBodyHasNoThumbnailToFetch) {
  RecordingCallback recorded;
  const auto message = received(fileBody());
  message->setCallback(recorded.callback());
  // Unlike a voice body, a plain file does not stand in for its missing thumbnail: the download
  // fails before a request is made.
  chat->downloadAttachments(message, true, true);
  drainCallbacks();
  EXPECT_EQ(recorded.calls(), Texts{"onFail 403 File downloading failure"});
  EXPECT_EQ(rest.requests().size(), 0u);
}

TEST_F(QVChatManagerDownloadTest, WithoutTransfersNothingIsQueued) {
  // The setting is read when the download is asked for. Both calls are therefore dropped on the
  // spot, and switching it on again below does not bring them back.
  configs->setTransferAttachments(false);
  RecordingCallback recorded;
  const auto message = receivedImage();
  message->setCallback(recorded.callback());
  chat->downloadMessageThumbnail(message);
  chat->downloadMessageAttachments(message);
  // A download queued after them shows they would have run by now.
  configs->setTransferAttachments(true);
  serve(kThumbnailPath, FakeHttpAnswer::ok("t"));
  RecordingCallback later;
  const auto second = receivedImage("5004");
  second->setCallback(later.callback());
  // The queue works in order, so once this later download has succeeded, an earlier one would have
  // had its turn.
  chat->downloadMessageThumbnail(second);
  ASSERT_TRUE(eventually([&] { return !later.callsOf("onSuccess").empty(); }));
  EXPECT_TRUE(recorded.calls().empty());
  // A dropped download leaves the status untouched, neither failed nor downloading, so the
  // thumbnail can still be asked for later.
  EXPECT_EQ(imageOf(message)->thumbnailDownloadStatus(), QVFileMessageBody::PENDING);
  // Nothing will report through it: the message let go of it at once.
  EXPECT_EQ(message->callback(), nullptr);
}

// Each download reports to the callback the message had when it was asked for, also while
// the other holds it, and the message lets go of the callback once both have reported.
TEST_F(QVChatManagerDownloadTest, AThumbnailAndAFileAskedForTogetherBothReportToTheCallback) {
  serve(kThumbnailPath, FakeHttpAnswer::ok("thumbnail"));
  // The file's answer waits until the thumbnail's report is in.
  serve(kFilePath, FakeHttpAnswer::ok("file").delayed(std::chrono::seconds(30)));
  RecordingCallback recorded;
  const auto message = receivedImage();
  message->setCallback(recorded.callback());
  // Both are queued while the message has its callback. The first to finish must not take it away
  // from the second.
  chat->downloadMessageThumbnail(message);
  chat->downloadMessageAttachments(message);
  // The file's answer is still held at this point, so this one success is the thumbnail's.
  ASSERT_TRUE(eventually([&] { return recorded.callsOf("onSuccess").size() == 1; }));
  // The file's request has to be waiting at the server before the release, or there might be no
  // delayed answer to let go.
  ASSERT_TRUE(eventually([&] { return !requestsFor(kFilePath).empty(); }));
  rest.releaseDelays();
  ASSERT_TRUE(eventually([&] { return recorded.callsOf("onSuccess").size() == 2; }));
  drainCallbacks();
  EXPECT_TRUE(recorded.callsOf("onFail").empty());
  EXPECT_EQ(message->callback(), nullptr);
  // With a callback the listeners hear nothing of either download.
  for (const ChatEvent& event : settle()) {
    EXPECT_NE(event.kind, "onMessageAttachmentsStatusChanged");
  }
}

TEST_F(QVChatManagerDownloadTest, ProgressReportsOnlyChangedPercentages) {
  // Four megabytes arrive in many pieces, far more than there are percentages, so a report for
  // each piece would repeat the same number.
  serve(kFilePath, FakeHttpAnswer::ok(std::string(4 * 1024 * 1024, 'p')));
  RecordingCallback recorded;
  const auto message = received(fileBody());
  message->setCallback(recorded.callback());
  chat->downloadAttachments(message, false, true);
  drainCallbacks();
  const Texts progress = recorded.callsOf("onProgress");
  ASSERT_FALSE(progress.empty());
  // Neighbouring reports are compared, starting with the second, so the same percentage twice in a
  // row fails.
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_NE(progress[i], progress[i - 1]);
  // The full percentage is reported even when it is reached with the last piece, and it comes
  // before the success that closes the list.
  EXPECT_EQ(progress.back(), "onProgress 100");
  EXPECT_EQ(recorded.calls().back(), "onSuccess");
  EXPECT_EQ(message->getProgress(), 100.0f);
}

// A received image's thumbnail comes on its own; silently when the message may make no
// conversation (a group the user is not in).
TEST_F(QVChatManagerDownloadTest, AReceivedImageFetchesItsThumbnail) {
  // The switch must be on before the push, since the thumbnail is fetched in the course of
  // receiving.
  configs->setAutoDownloadThumbnail(true);
  serve(kThumbnailPath, FakeHttpAnswer::ok("thumbnail"));
  struct Case {
    const char* name;
    unsigned long long id;
    pb::MessageBody_Type type;
    std::string to;
    std::string conversation;
    size_t reports;
  };
  // The folder is named after the conversation: the sender bob for a message to the user, but the
  // group g9 for a group message. Two reports are expected for the first case and none for the
  // second, although both fetch the thumbnail.
  const std::vector<Case> cases = {
      {"one-to-one", 8101, pb::MessageBody::CHAT, kUser, "bob", 2},
      {"a group the user is not in", 8102, pb::MessageBody::GROUPCHAT, "g9", "g9", 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    rest.clearRequests();
    events.clear();
    push({imageOnWire(each.id, each.type, each.to)});
    const std::string thumbnail = attachmentsRoot() + "/" + each.conversation + "/t-1";
    // Comparing the contents, and not just looking for the file, makes the test wait until the
    // data is complete.
    ASSERT_TRUE(eventually([&] { return TempDir::readFile(thumbnail) == "thumbnail"; }));
    const std::vector<FakeHttpRecord> sent = requestsFor(kThumbnailPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_GE(sent[0].indexOfHeaderLine("thumbnail:true"), 0);
    EXPECT_TRUE(requestsFor(kFilePath).empty()) << "only the thumbnail comes on its own";
    if (each.reports > 0) {
      // Downloading, then done: no callback, so the listeners hear both.
      ASSERT_TRUE(eventually([&] {
        return events.events("onMessageAttachmentsStatusChanged").size() >= each.reports;
      }));
    }
    std::vector<int> codes;
    // Settling first lets late events come in. For the group this is what gives an unwanted report
    // the time to appear.
    for (const ChatEvent& event : settle()) {
      if (event.kind == "onMessageAttachmentsStatusChanged") codes.push_back(event.errorCode);
    }
    // One zero for each expected report: two zeros for the one-to-one message and an empty list
    // for the group.
    EXPECT_EQ(codes, std::vector<int>(each.reports, 0));
  }
}

TEST_F(QVChatManagerDownloadTest, ALogoutMidDownloadLeavesTheStatusAndTheRow) {
  serve(kFilePath, FakeHttpAnswer::ok("data").delayed(std::chrono::seconds(60)));
  RecordingCallback recorded;
  const auto message = receivedImage("5005");
  message->setCallback(recorded.callback());
  ASSERT_TRUE(chat->insertMessages({message}));
  // The stored text is kept as it is before the download, so the comparison at the end notices a
  // change to any part of the body.
  const std::string rowBefore =
      file().queryText("SELECT msgbody FROM message WHERE msgid = '5005'");
  auto done = std::async(std::launch::async,
                         [&] { chat->downloadAttachments(message, false, true); });
  // The request must be under way before the logout. If the logout came first, the download might
  // not start at all and the case would be a different one.
  ASSERT_TRUE(rest.waitForRequests(1, kLongEnough));
  // The logout comes before the release, so the answer arrives complete at a client that is no
  // longer logged in.
  session->logout();
  rest.releaseDelays();
  done.get();
  drainCallbacks();
  // DOWNLOADING was set when the transfer began, and no final status follows it. The row does not
  // show it either, and neither success nor failure is reported.
  EXPECT_EQ(fileOf(message)->downloadStatus(), QVFileMessageBody::DOWNLOADING);
  EXPECT_EQ(file().queryText("SELECT msgbody FROM message WHERE msgid = '5005'"), rowBefore);
  EXPECT_TRUE(recorded.callsOf("onSuccess").empty());
  EXPECT_TRUE(recorded.callsOf("onFail").empty());
  // The data did arrive, but it is not put in its final place after the logout.
  EXPECT_FALSE(QVPathUtil::isFileExist(fileOf(message)->localPath()));
}

TEST_F(QVChatManagerDownloadTest, AFolderThatTakesNoFileFailsWithoutLeavingOne) {
  serve(kFilePath, FakeHttpAnswer::ok("data"));
  RecordingCallback recorded;
  const auto message = receivedImage();
  message->setCallback(recorded.callback());
  {
    // The block keeps the folder locked for the download alone, so the checks after it run outside
    // the lock.
    ReadOnlyFolder locked(folder());
    // Some users, root above all, can write in spite of the permission bits. The download would
    // then succeed, so the test is skipped instead of failing.
    if (!locked.isReadOnly()) GTEST_SKIP() << "the folder cannot be made read-only here";
    chat->downloadAttachments(message, false, true);
  }
  drainCallbacks();
  // Only the failures are picked out, since progress may have been reported before the data turned
  // out to have nowhere to go.
  EXPECT_EQ(recorded.callsOf("onFail"), Texts{"onFail 403 File downloading failure"});
  // An empty folder covers both names, the temporary and the final one.
  EXPECT_TRUE(TempDir::entries(folder()).empty());
  EXPECT_EQ(fileOf(message)->downloadStatus(), QVFileMessageBody::FAILED);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// Attachments of sent messages uploaded to the fake REST server before the message goes out:
// the requests as the server recorded them, what the bodies and the wire take from the
// answers, and each way an upload fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVError.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVMessage.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"
#include "RecordingCallback.h"
#include "SendFixture.h"
#include "messagebody.pb.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

// Base of the remote paths the tests expect: a path is this uri, a slash and the uuid of the
// answer, so uuid u-1 gives a path that ends in chatfiles/u-1. It goes to the client only inside
// the JSON of the fake answer; the uploads themselves are matched by kUploadPath.
const char* const kUri = "http://files.example/org/app/chatfiles";

// A successful upload answer with one entity. The JSON is joined from plain strings without
// escaping, so neither argument may contain a quote or a backslash.
FakeHttpAnswer uploaded(const std::string& uuid, const std::string& secret) {
  return FakeHttpAnswer::ok("{\"uri\":\"" + std::string(kUri) + "\",\"entities\":[{\"uuid\":\"" +
                                uuid + "\",\"share-secret\":\"" + secret + "\"}]}",
                            "application/json");
}

// Runs whole sends through the fixture's chat manager against its fake REST server. The helpers
// write the files to attach, wrap them in messages to bob, and read the outcome from three places:
// the requests the server recorded, the calls the callback received and the content delivered on
// the wire.
class QVChatManagerUploadTest : public SendFixture {
 protected:
  static constexpr const char* kUploadPath = "/org/app/chatfiles";

  // A file of the test's own folder holding `bytes` bytes.
  std::string writeFile(const std::string& name, size_t bytes, char fill = 'x') {
    const std::string path = dir.file(name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned. A second call with the same name replaces the
    // content.
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
    return path;
  }
  // Requests recorded since the last clearRequests(), in the order the server recorded them,
  // without the token and server list requests that reach the same server. Tests that don't clear
  // must compare counts before and after.
  std::vector<FakeHttpRecord> uploads() const {
    std::vector<FakeHttpRecord> out;
    for (const FakeHttpRecord& request : rest.requests()) {
      if (request.path == kUploadPath) out.push_back(request);
    }
    return out;
  }
  size_t tokenFetches() const {
    size_t count = 0;
    // The comparison adds 1 for a token request and 0 for another. What was fetched before the
    // test body is counted too, so callers compare with an earlier count.
    for (const FakeHttpRecord& request : rest.requests()) count += request.path == kTokenPath;
    return count;
  }
  std::shared_ptr<QVMessage> messageWith(std::shared_ptr<QVMessageBody> body) {
    return QVMessage::createSendMessage(kUser, "bob", body, QVMessage::CHAT);
  }
  std::shared_ptr<QVFileMessageBody> fileBody(const std::string& name, size_t bytes) {
    return std::make_shared<QVFileMessageBody>(writeFile(name, bytes), QVMessageBody::FILE);
  }
  std::shared_ptr<QVImageMessageBody> image(QVImageMessageBody::Size thumbnailSize) {
    auto body = std::make_shared<QVImageMessageBody>(writeFile("photo.jpg", 2000, 'p'), "");
    body->setThumbnailSize(thumbnailSize);
    return body;
  }
  // The percentages in the order they were reported. A recorded call is text such as "onProgress
  // 42"; the part after the prefix and its space goes to stoi, which throws if no number is there.
  static std::vector<int> progressOf(const RecordingCallback& recorded) {
    std::vector<int> percents;
    for (const std::string& call : recorded.callsOf("onProgress")) {
      percents.push_back(std::stoi(call.substr(std::string("onProgress ").size())));
    }
    return percents;
  }
  // The content the server received for the last delivered message.
  pb::MessageBody_Content lastContent() {
    pb::MessageBody body;
    const auto metas = deliveredMetas();
    // The order of the tests matters: back() on an empty vector is undefined, and contents_size()
    // means something only once the payload has been parsed.
    if (metas.empty() || !body.ParseFromString(metas.back().payload()) ||
        body.contents_size() == 0) {
      // The function returns a value, so an ASSERT macro, which returns nothing, would not compile
      // here. The failure is recorded and an empty content is returned, so the caller goes on with
      // its own checks.
      ADD_FAILURE() << "no content delivered";
      return pb::MessageBody_Content();
    }
    return body.contents(0);
  }
  // The request's header lines that the upload code chooses, in the order sent; lines such as the
  // host or the content length are dropped. Comparing the result with a list therefore checks
  // order as well as presence.
  static std::vector<std::string> linesOfInterest(const FakeHttpRecord& request) {
    std::vector<std::string> lines;
    for (const std::string& line : request.headerLines) {
      // rfind with position 0 can match only at the start of the line, so it tests for a prefix
      // without searching the rest.
      if (line.rfind("Authorization", 0) == 0 || line.rfind("thumbnail-", 0) == 0 ||
          line.rfind("restrict-access", 0) == 0) {
        lines.push_back(line);
      }
    }
    return lines;
  }
};

TEST_F(QVChatManagerUploadTest, ImageIsOneRequestWithItsThumbnailSizeLines) {
  rest.answer("POST", kUploadPath, uploaded("u-1", "s-1"));
  // The fractions show that a side is cut to a whole number, not rounded: 120.7 must go out as
  // 120, where rounding would give 121.
  auto body = image(QVImageMessageBody::Size(120.7, 80.2));
  RecordingCallback recorded;
  sendAndWait(recorded, messageWith(body));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});

  const auto requests = uploads();
  // ASSERT rather than EXPECT, since the lines below index the vector and would read past its end
  // if no request had come.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(linesOfInterest(requests[0]),
            (Texts{std::string("Authorization:Bearer ") + kToken, "thumbnail-width:120",
                   "thumbnail-height:80", "restrict-access:true"}));
  ASSERT_EQ(requests[0].parts.size(), 1u);
  EXPECT_EQ(requests[0].parts[0].content, std::string(2000, 'p'));
  EXPECT_EQ(requests[0].parts[0].fileName, "photo.jpg");

  EXPECT_EQ(body->remotePath(), std::string(kUri) + "/u-1");
  EXPECT_EQ(body->secretKey(), "s-1");
  const pb::MessageBody_Content content = lastContent();
  EXPECT_EQ(content.remotepath(), std::string(kUri) + "/u-1");
  EXPECT_EQ(content.secretkey(), "s-1");
}

TEST_F(QVChatManagerUploadTest, ImageWithAThumbnailSideOfZeroSendsNoSizeLines) {
  rest.answer("POST", kUploadPath, uploaded("u-1", "s-1"));
  // One zero side is enough to drop both size lines: neither 120 nor 80 may be sent alone. The
  // answer set before the loop serves both rounds; only the recorded requests are cleared.
  for (const auto& size : {QVImageMessageBody::Size(120, 0), QVImageMessageBody::Size(0, 80)}) {
    rest.clearRequests();
    RecordingCallback recorded;
    sendAndWait(recorded, messageWith(image(size)));
    EXPECT_EQ(results(recorded), Texts{"onSuccess"});
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(linesOfInterest(uploads()[0]),
              (Texts{std::string("Authorization:Bearer ") + kToken, "restrict-access:true"}));
  }
}

TEST_F(QVChatManagerUploadTest, VideoUploadsItsThumbnailThenItsFileWithTheSameLines) {
  // The answers are given out in turn, so the first request gets u-thumb and the second u-clip.
  // With different uuids and secrets, a mix-up of thumbnail and file shows in the paths and keys
  // checked at the end.
  rest.answer("POST", kUploadPath, {uploaded("u-thumb", "s-thumb"), uploaded("u-clip", "s-clip")});
  auto body = std::make_shared<QVVideoMessageBody>(writeFile("clip.mp4", 3000, 'v'),
                                                   writeFile("clip.jpg", 500, 't'));
  RecordingCallback recorded;
  sendAndWait(recorded, messageWith(body));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});

  const auto requests = uploads();
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_EQ(requests[0].parts.size(), 1u);
  ASSERT_EQ(requests[1].parts.size(), 1u);
  EXPECT_EQ(requests[0].parts[0].content, std::string(500, 't'));
  EXPECT_EQ(requests[1].parts[0].content, std::string(3000, 'v'));
  EXPECT_EQ(requests[1].parts[0].fileName, "clip.mp4");
  // Only compares the two requests with each other; the lines themselves are checked in the image
  // tests.
  EXPECT_EQ(linesOfInterest(requests[0]), linesOfInterest(requests[1]));
  EXPECT_EQ(body->thumbnailRemotePath(), std::string(kUri) + "/u-thumb");
  EXPECT_EQ(body->thumbnailSecretKey(), "s-thumb");
  EXPECT_EQ(body->remotePath(), std::string(kUri) + "/u-clip");
  EXPECT_EQ(body->secretKey(), "s-clip");
}

TEST_F(QVChatManagerUploadTest, EachFailureIsReportedOnceWithItsCode) {
  const std::string missing = dir.file("gone.pdf");
  struct Case {
    const char* name;
    // A factory rather than a body, so the files are written when the case runs and not while the
    // table is built.
    std::function<std::shared_ptr<QVMessageBody>()> body;
    // A single answer serves as many requests as the case makes: the cases that expect two uploads
    // list one answer.
    std::vector<FakeHttpAnswer> answers;
    // The one report; a "*" at its end stands for any path before the rest.
    std::string report;
    // Uploads expected over the whole send. Zero means the file was turned down before a request
    // was made, one that the answer was final, and two that the failed attachment step was tried a
    // second time.
    size_t requests;
  };
  // The codes decide about the second attempt: the 402 cases upload twice, while 401, 405 and 406
  // end the send at the first failure. In the deep answer, 2 << 20 gives 2,097,152 opening
  // brackets that are never closed, and the send must still end with the same report as an answer
  // without entities.
  const Case cases[] = {
      {"video thumbnail of 6 bytes",
       [&] {
         // The video itself is long enough, so the report can only concern the thumbnail. With
         // zero requests expected, the thumbnail has to be checked before anything is uploaded.
         // The voice case below has the same 6 bytes and succeeds, so the size limit does not
         // cover voice files.
         return std::make_shared<QVVideoMessageBody>(writeFile("v.mp4", 100),
                                                     writeFile("v.jpg", 6));
       },
       {uploaded("u", "s")}, "onFail 401 *v.jpg is too small", 0},
      {"voice of 6 bytes",
       [&] { return std::make_shared<QVVoiceMessageBody>(writeFile("a.amr", 6), 3); },
       {uploaded("u", "s")}, "onSuccess", 1},
      {"missing file",
       [&] {
         // Nothing is written at this path. The test knows it in full, so the expected report
         // names it without a star.
         auto body = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
         body->setLocalPath(missing);
         return body;
       },
       {uploaded("u", "s")}, "onFail 401 " + missing + " not exist", 0},
      {"answer without entities", [&] { return fileBody("a.pdf", 100); },
       {FakeHttpAnswer::ok("{\"uri\":\"u\"}", "application/json")},
       "onFail 402 File uploading failure", 2},
      {"answer 2 MB deep", [&] { return fileBody("e.pdf", 100); },
       {FakeHttpAnswer::ok(std::string(2 << 20, '['), "application/json")},
       "onFail 402 File uploading failure", 2},
      {"413", [&] { return fileBody("b.pdf", 100); },
       {FakeHttpAnswer::withStatus(413, "too big")}, "onFail 405 File too large", 1},
      {"400 content improper", [&] { return fileBody("c.pdf", 100); },
       {FakeHttpAnswer::withStatus(400, "{\"error\":\"content improper\"}")},
       "onFail 406 {\"error\":\"content improper\"}", 1},
      {"other 400", [&] { return fileBody("d.pdf", 100); },
       {FakeHttpAnswer::withStatus(400, "bad request")}, "onFail 402 bad request", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both resets belong to the loop: the old requests would add to this case's count, and the
    // answers of the previous case must be replaced.
    rest.clearRequests();
    rest.answer("POST", kUploadPath, c.answers);
    RecordingCallback recorded;
    const auto message = messageWith(c.body());
    const std::string id = message->msgId();
    sendAndWait(recorded, message);
    const Texts reports = results(recorded);
    ASSERT_EQ(reports.size(), 1u);
    // For "onFail 401 *v.jpg is too small" the star is at index 11: the report must begin with the
    // 11 characters "onFail 401 " and end with the 18 of "v.jpg is too small". What stands between
    // them, the folder, is not checked.
    const size_t star = c.report.find('*');
    if (star == std::string::npos) {
      EXPECT_EQ(reports[0], c.report);
    } else {
      const std::string tail = c.report.substr(star + 1);
      EXPECT_EQ(reports[0].compare(0, star, c.report, 0, star), 0) << reports[0];
      // Has to stop the test on failure: the sizes are unsigned, so with a shorter report the
      // subtraction below would wrap around and substr would throw.
      ASSERT_GE(reports[0].size(), tail.size());
      EXPECT_EQ(reports[0].substr(reports[0].size() - tail.size()), tail);
    }
    EXPECT_EQ(uploads().size(), c.requests);
    const bool succeeded = c.report == "onSuccess";
    EXPECT_EQ(message->status(), succeeded ? QVMessage::SUCCESS : QVMessage::FAIL);
    // The log has one retry line for an attempt, so a count of one proves there was no second. The
    // request count alone can't show this when it is zero, since a file turned down twice makes no
    // request either.
    if (c.requests < 2 && !succeeded) {
      EXPECT_EQ(log.count("asyncSendMessage: " + id + " retry = "), 1u) << "no second attempt";
    }
  }
}

TEST_F(QVChatManagerUploadTest, RefusedTokenIsFetchedAgainOnceForTheSecondRequest) {
  // Sets what the next token fetch returns. The session still holds kToken from its login, so the
  // first upload goes out with that one.
  answerTokens("token-two");
  const size_t fetchesBefore = tokenFetches();
  // The 401 answers the first request only. The second must succeed within the same send, and the
  // callback hears nothing of the refusal.
  rest.answer("POST", kUploadPath, {FakeHttpAnswer::withStatus(401), uploaded("u-1", "s-1")});
  RecordingCallback recorded;
  sendAndWait(recorded, messageWith(fileBody("a.pdf", 100)));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  const auto requests = uploads();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + kToken);
  EXPECT_EQ(requests[1].header("Authorization"), "Bearer token-two");
  EXPECT_EQ(tokenFetches(), fetchesBefore + 1);
}

TEST_F(QVChatManagerUploadTest, TokenRefusedTwiceFailsTheFile) {
  answerTokens("token-two");
  rest.answer("POST", kUploadPath, FakeHttpAnswer::withStatus(401, "unauthorized"));
  RecordingCallback recorded;
  sendAndWait(recorded, messageWith(fileBody("a.pdf", 100)));
  // The report has a fixed text, not the server's "unauthorized", unlike the other 400 above,
  // whose body is passed on.
  EXPECT_EQ(results(recorded), Texts{"onFail 402 File uploading failure"});
  // Two attachment attempts of two requests each.
  EXPECT_EQ(uploads().size(), 4u);
}

TEST_F(QVChatManagerUploadTest, RefusedHostMovesToTheNextOne) {
  FakeHttpServer second;
  // Only this server is told how to answer an upload, so a remote path that ends in u-2 proves
  // where the file went.
  second.answer("POST", kUploadPath, uploaded("u-2", "s-2"));
  useRefusedRestHostFirst(&second);
  auto body = fileBody("a.pdf", 100);
  RecordingCallback recorded;
  sendAndWait(recorded, messageWith(body));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  // Counts whatever reached this server, not just uploads: moving to the next host takes one
  // request there, with no token fetch and no repeat.
  EXPECT_EQ(second.requestCount(), 1u);
  EXPECT_EQ(body->remotePath(), std::string(kUri) + "/u-2");
}

TEST_F(QVChatManagerUploadTest, RefusedHostWithoutAnotherHostIsNotAskedAgain) {
  // The one REST host is named as an HTTPS server (the handshake with the plain fake fails),
  // and the server list cannot be downloaded again for a next host.
  useRefusedRestHostFirst(nullptr);
  rest.answer("GET", kListPath, FakeHttpAnswer::withStatus(500));
  RecordingCallback recorded;
  sendAndWait(recorded, messageWith(fileBody("a.pdf", 100)));
  EXPECT_EQ(results(recorded), Texts{"onFail 402 File uploading failure"});
  // The first attempt's one request fails its handshake and no next host can be had, so it
  // makes no second request (the second attempt starts over on whatever host there is then).
  EXPECT_EQ(log.count("uploadAttachments failed: -5"), 1u);
  // The shorter text also matches the -5 line counted above. A total of two therefore means one
  // attempt that ended with -5 and one that ended with another code.
  EXPECT_EQ(log.count("uploadAttachments failed: "), 2u);
}

TEST_F(QVChatManagerUploadTest, ProgressReportsEachWholePercentageOnce) {
  rest.answer("POST", kUploadPath, uploaded("u-1", "s-1"));
  // At 8 MiB one percent is about 83,886 bytes. A transfer in smaller pieces passes through the
  // same whole percentage several times, and the repeats have to be held back.
  const auto message = messageWith(fileBody("big.bin", 8 * 1024 * 1024));
  RecordingCallback recorded;
  sendAndWait(recorded, message);
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  const std::vector<int> percents = progressOf(recorded);
  ASSERT_FALSE(percents.empty());
  for (size_t i = 0; i < percents.size(); ++i) {
    EXPECT_GE(percents[i], 0);
    EXPECT_LE(percents[i], 100);
    if (i > 0) {
      // Strictly greater, so a repeated percentage fails as well as a falling one. Gaps are
      // allowed; only the last value is fixed, at 100.
      EXPECT_GT(percents[i], percents[i - 1]) << "at " << i;
    }
  }
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(message->getProgress(), 100.0f);
}

// The wire carries a file's length in 32 signed bits: a longer file is sent all the same,
// its length left off. No test writes 2 GiB: the file is sparse and goes out as it is, or
// it is small and only its body claims the length.
TEST_F(QVChatManagerUploadTest, AFileLongerThanTheWireLengthGoesWithoutItsLength) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<QVFileMessageBody>()> body;
    bool transfers;
    size_t uploads;
  };
  const Case cases[] = {
      {"a sparse file of 2^31 bytes, transfers off",
       [&] {
         const std::string path = dir.file("huge.iso");
         { std::ofstream touch(path, std::ios::binary); }
         // truncate() needs an existing file, which is why the stream above creates one and closes
         // it in its own block. 2147483648 is one more than the largest signed 32-bit value,
         // 2147483647, so it is the smallest length that no longer fits.
         EXPECT_EQ(::truncate(path.c_str(), 2147483648LL), 0);  // takes no disk space
         auto body = std::make_shared<QVFileMessageBody>(path, QVMessageBody::FILE);
         EXPECT_EQ(body->fileLength(), 2147483648LL);
         // Nothing is uploaded in this case, so no answer supplies a remote path and the body
         // brings its own.
         body->setRemotePath("http://elsewhere/huge.iso");
         return body;
       },
       false, 0},
      {"a body that claims 2^31 bytes, uploaded",
       [&] {
         auto body = fileBody("small.bin", 10);
         // Only the claimed length changes. The file on disk keeps its 10 bytes, so the upload is
         // a small one.
         body->setFileLength(2147483648LL);
         return body;
       },
       true, 1},
  };
  rest.answer("POST", kUploadPath, uploaded("u-1", "s-1"));
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    configs->setTransferAttachments(each.transfers);
    // The loop does not clear what the server recorded, so each case is measured by the difference
    // to the counts taken here.
    const size_t uploadsBefore = uploads().size();
    const size_t deliveredBefore = deliveredMetas().size();
    RecordingCallback recorded;
    const auto message = messageWith(each.body());
    sendAndWait(recorded, message);
    EXPECT_EQ(results(recorded), Texts{"onSuccess"});
    EXPECT_EQ(message->status(), QVMessage::SUCCESS);
    EXPECT_EQ(uploads().size() - uploadsBefore, each.uploads);
    EXPECT_EQ(deliveredMetas().size() - deliveredBefore, 1u);
    // Asks whether the field is present, not for its value: a length sent as 0, or wrapped to a
    // negative number, would fail here.
    EXPECT_FALSE(lastContent().has_filelength());
  }
}

TEST_F(QVChatManagerUploadTest, WithTransfersOffTheBodiesGoOutAsTheyAre) {
  configs->setTransferAttachments(false);
  auto body = fileBody("a.pdf", 100);
  // The local file exists and could be uploaded, so the empty upload list shows that the setting
  // decides, and the path set here must reach the wire unchanged.
  body->setRemotePath("http://elsewhere/a.pdf");
  RecordingCallback recorded;
  sendAndWait(recorded, messageWith(body));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  EXPECT_TRUE(uploads().empty());
  EXPECT_EQ(lastContent().remotepath(), "http://elsewhere/a.pdf");
}

// The upload is part of the send: its failure goes to the callback the message had when it
// was queued, as the send's other outcomes do, whatever the message holds by then.
TEST_F(QVChatManagerUploadTest, AnUploadFailureReachesTheCallbackTheSendWasQueuedWith) {
  // Outlives both rounds and must stay silent in both, including the one that never sets it on a
  // message.
  RecordingCallback other;
  const struct {
    const char* name;
    std::function<void(const std::shared_ptr<QVMessage>&)> meanwhile;
  } cases[] = {
      {"another callback set",
       [&](const std::shared_ptr<QVMessage>& message) { message->setCallback(other.callback()); }},
      {"the message removed",
       [&](const std::shared_ptr<QVMessage>& message) {
         const auto conversation = chat->conversationWithType("bob", QVConversation::CHAT, false);
         // In a lambda, ASSERT leaves only the lambda. The test then goes on, releases the answer
         // and still collects the result.
         ASSERT_NE(conversation, nullptr);
         EXPECT_TRUE(conversation->removeMessage(message));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rest.clearRequests();
    // The minute is only an upper limit: the answer is held until releaseDelays(), which leaves
    // time to change the message while its upload is under way.
    rest.answer("POST", kUploadPath,
                FakeHttpAnswer::withStatus(413, "too big").delayed(std::chrono::milliseconds(60000)));
    RecordingCallback queued;
    const auto message = messageWith(fileBody("held.pdf", 100));
    chat->sendMessage(withCallback(message, queued));
    // Once the server has recorded the request, the send has been queued with its callback and the
    // upload has begun. Without this wait the change below could come before the upload and test a
    // different case.
    ASSERT_TRUE(eventually([&] { return uploads().size() == 1; }));
    c.meanwhile(message);
    rest.releaseDelays();
    ASSERT_TRUE(waitForResult(queued));
    EXPECT_EQ(results(queued), Texts{"onFail 405 File too large"});
    EXPECT_TRUE(other.calls().empty());
  }
}

// Texts have a queue of their own: an upload that takes long holds up no text.
TEST_F(QVChatManagerUploadTest, TextIsAcknowledgedWhileAnImageUploadIsHeld) {
  rest.answer("POST", kUploadPath,
              uploaded("u-1", "s-1").delayed(std::chrono::milliseconds(60000)));
  RecordingCallback forImage;
  chat->sendMessage(withCallback(messageWith(image(QVImageMessageBody::Size())), forImage));
  ASSERT_TRUE(eventually([&] { return uploads().size() == 1; }));

  RecordingCallback forText;
  sendAndWait(forText, textMessage("bob", "meanwhile"));
  EXPECT_EQ(results(forText), Texts{"onSuccess"});
  // This must be checked before the release: it shows that the text's result came while the image
  // was still waiting, not after it.
  EXPECT_TRUE(results(forImage).empty()) << "the upload is still held";

  rest.releaseDelays();
  ASSERT_TRUE(waitForResult(forImage));
  EXPECT_EQ(results(forImage), Texts{"onSuccess"});
}

// The upload outlives its login: the user logs out and in again (her file closed and opened
// anew) before it is answered. The send is of the login that ended, which wrote it off as
// failed: nothing goes out for it, and nothing reports.
TEST_F(QVChatManagerUploadTest, AnUploadAnsweredAfterItsUserLoggedInAgainSendsNothing) {
  rest.answer("POST", kUploadPath,
              uploaded("u-1", "s-1").delayed(std::chrono::milliseconds(60000)));
  RecordingCallback forImage;
  const auto message = messageWith(image(QVImageMessageBody::Size()));
  chat->sendMessage(withCallback(message, forImage));
  ASSERT_TRUE(eventually([&] { return uploads().size() == 1; }));
  // The order is that of a real logout and login: the session ends first, then the chat manager is
  // shut down, then the file is closed and opened again for the same user. The upload is held by
  // the server throughout.
  session->logout();
  chat->onDestroy();
  database->close();
  ASSERT_TRUE(database->open(kUser, "", false));
  logIn();

  rest.releaseDelays();
  // Waits until the held send has come back and found its login gone. Without this, the checks
  // that nothing was sent could pass merely because the upload had not returned yet.
  ASSERT_TRUE(eventually(
      [&] { return log.contains("asyncSendMessage before send message failed: user logout"); }));
  RecordingCallback forText;
  sendAndWait(forText, textMessage("bob", "after"));
  EXPECT_EQ(results(forText), Texts{"onSuccess"});
  // The one delivery is the text sent after the new login. That text also proves that sending
  // works again, so the image is not missing for lack of a connection.
  EXPECT_EQ(deliveredMetas().size(), 1u);
  EXPECT_TRUE(results(forImage).empty());
  EXPECT_EQ(message->status(), QVMessage::FAIL);
  // The row is read from the reopened file, so the failure was saved there and not just set on the
  // message object in memory.
  EXPECT_EQ(rowStatus(message->msgId()), QVMessage::FAIL);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

/*
 * Drives QVHttpRequest uploads and downloads against a local fake server, then checks what was
 * sent, what was returned and what was left on disk. A test registers an answer for a method and
 * path, builds a request on a file in the fixture's folder and runs it. After that it reads the
 * server's records, the collected progress calls and the log lines. HTTP statuses come back as
 * they are, while negative results mark transfers that were not attempted or broke down. Downloads
 * are also checked for leaving an existing destination alone on failure, and redirects for where
 * they may lead and which headers they carry.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "FakeHttpServer.h"
#include "QVHttpFixture.h"
#include "QVHttpRequest.h"
#include "RefusingPort.h"
#include "ScopedHttpTestOverrides.h"
#include "TempDir.h"

namespace quorvex {
namespace {

using test::FakeHttpAnswer;
using test::FakeHttpRecord;
using test::FakeHttpServer;
using test::ScopedHttpTestOverrides;
using test::TempDir;

using test::Headers;
using test::kTimeout;

// One call of the progress callback, kept in the order of arrival so that tests can check the
// sequence as well as the last figures.
struct ProgressCall {
  double total;
  double now;
};

// Bytes of every value, NUL included, so nothing on the way may treat the file as text.
std::string binaryContent(size_t size) {
  // The factor 7 is odd, so 256 successive steps run through all byte values. The i / 251 term
  // shifts the pattern by one every 251 bytes, so content moved by 256 bytes does not compare
  // equal. For i = 251 the sum is 1757 + 1 = 1758, which is stored as 222.
  std::string content(size, '\0');
  for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return content;
}

class QVHttpTransferTest : public test::QVHttpFixture {
 protected:
  // The base class has to go first, because the transfer folder is created inside its mFolder.
  // Keeping transfers in a folder of their own lets a test compare the complete folder listing and
  // so notice a leftover temporary file.
  void SetUp() override {
    QVHttpFixture::SetUp();
    mFiles = mFolder.file("files");
    ASSERT_EQ(0, mkdir(mFiles.c_str(), 0700));
  }
  // The returned function holds a pointer to the fixture and appends to mProgress, so it must not
  // be called after the test has ended. Calls pile up over several transfers unless the test
  // clears the vector in between.
  QVHttpRequest::ProgressFunction recorder() {
    return [this](double total, double now) { mProgress.push_back({total, now}); };
  }
  std::string file(const std::string& name) const { return mFiles + "/" + name; }
  bool logHas(const std::string& text) { return mLog.contains(text); }

  // The transfers' own folder, apart from the log file.
  std::string mFiles;
  std::vector<ProgressCall> mProgress;
};

// Without a display name the part is called "file" and carries neither a file name nor a content
// type, so the local name photo.jpg is not sent in the part. The 3000 bytes must arrive unchanged,
// and the log line must give the path and the same size.
TEST_F(QVHttpTransferTest, UploadSendsOneFilePartThenTheRestrictionLine) {
  const std::string content = binaryContent(3000);
  const std::string path = file("photo.jpg");
  TempDir::writeFile(path, content);
  mServer.answer("POST", "/files", FakeHttpAnswer::ok("{\"uuid\":\"u1\"}", "application/json"));
  QVHttpRequest request(mServer.url("/files"),
                        Headers({"Authorization:Bearer secret", "X-Extra:1"}), path, kTimeout);
  std::string response;
  EXPECT_EQ(200, request.upload(response));
  EXPECT_EQ("{\"uuid\":\"u1\"}", response);

  const FakeHttpRecord sent = mServer.lastRequest();
  EXPECT_EQ("POST", sent.method);
  ASSERT_EQ(1u, sent.parts.size());
  EXPECT_EQ("file", sent.parts[0].name);
  EXPECT_EQ(content, sent.parts[0].content);
  EXPECT_FALSE(sent.parts[0].hasFileName);
  EXPECT_EQ("", sent.parts[0].contentType);
  // The comparisons prove presence as well as order: the first index is at least 0 and each later
  // one is greater than the one before it. The restriction line is added by the request itself,
  // after the caller's headers.
  const int first = sent.indexOfHeaderLine("Authorization:Bearer secret");
  const int second = sent.indexOfHeaderLine("X-Extra:1");
  const int restriction = sent.indexOfHeaderLine("restrict-access:true");
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
  EXPECT_GT(restriction, second);
  EXPECT_TRUE(logHas("[upload file time] upload file : " + path + " size : 3000"));
}

// This constructor takes the display name between the path and the timeout. The part then has a
// file name, which is the display name and not the local-name.bin found on disk.
TEST_F(QVHttpTransferTest, UploadNamesThePartAfterTheDisplayName) {
  const std::string path = file("local-name.bin");
  TempDir::writeFile(path, "abc");
  mServer.answer("POST", "/files", FakeHttpAnswer::ok());
  QVHttpRequest request(mServer.url("/files"), Headers(), path, "holiday.jpg", kTimeout);
  std::string response;
  EXPECT_EQ(200, request.upload(response));
  const FakeHttpRecord sent = mServer.lastRequest();
  ASSERT_EQ(1u, sent.parts.size());
  EXPECT_TRUE(sent.parts[0].hasFileName);
  EXPECT_EQ("holiday.jpg", sent.parts[0].fileName);
  EXPECT_EQ("abc", sent.parts[0].content);
}

// Input that cannot be sent gives -1 before any connection is made. The caller's response string
// keeps its content, and neither an error description nor a log line is produced.
TEST_F(QVHttpTransferTest, UploadWithoutAFileIsNotAttempted) {
  const std::string existing = file("a.txt");
  TempDir::writeFile(existing, "a");
  struct Case {
    std::string url;
    std::string path;
  };
  // Each case spoils one thing and leaves the other valid, so the empty URL is paired with a file
  // that does exist.
  const std::vector<Case> cases = {
      {mServer.url("/files"), file("missing.txt")},
      {mServer.url("/files"), ""},
      {mServer.url("/files"), mFiles},  // a folder is not a file
      {"", existing},
  };
  for (const Case& c : cases) {
    QVHttpRequest request(c.url, Headers(), c.path, kTimeout);
    std::string response = "kept";
    EXPECT_EQ(-1, request.upload(response)) << c.url << " " << c.path;
    EXPECT_EQ("kept", response);
    EXPECT_EQ("", request.getErrorDesc());
  }
  // Checked after the loop, so a single request or log line from any of the cases fails the test.
  EXPECT_EQ(0u, mServer.requestCount());
  EXPECT_TRUE(mLog.texts().empty());
}

// The total covers the whole form and must therefore exceed the 262144 bytes of the file. The last
// call has to report the upload as complete, with both figures equal.
TEST_F(QVHttpTransferTest, UploadReportsUploadProgress) {
  const std::string content = binaryContent(256 * 1024);
  const std::string path = file("big.bin");
  TempDir::writeFile(path, content);
  // A chunked answer announces no length, so the figures checked below cannot come from the
  // answer. The next test covers an answer that does announce one.
  mServer.answer("POST", "/files", FakeHttpAnswer::ok().chunked());
  QVHttpRequest request(mServer.url("/files"), Headers(), path, kTimeout);
  std::string response;
  EXPECT_EQ(200, request.upload(response, recorder()));
  ASSERT_FALSE(mProgress.empty());
  // The form adds its boundaries and part header to the file's bytes.
  EXPECT_GT(mProgress.back().total, static_cast<double>(content.size()));
  EXPECT_EQ(mProgress.back().total, mProgress.back().now);
  EXPECT_EQ(content, mServer.lastRequest().parts.at(0).content);
}

// The answer's own length is no figure of the upload: the progress never falls back.
TEST_F(QVHttpTransferTest, UploadProgressLeavesOutTheAnswer) {
  const std::string content = binaryContent(256 * 1024);
  const std::string path = file("big.bin");
  TempDir::writeFile(path, content);
  mServer.answer("POST", "/files", FakeHttpAnswer::ok(std::string(4096, 'a')));
  QVHttpRequest request(mServer.url("/files"), Headers(), path, kTimeout);
  std::string response;
  EXPECT_EQ(200, request.upload(response, recorder()));
  ASSERT_FALSE(mProgress.empty());
  // Every call must carry the same total, and the sent count may stay level but not drop. If the
  // 4096 bytes of the answer were reported too, the total would change from over 262144 to 4096
  // and fail here.
  for (size_t i = 0; i < mProgress.size(); ++i) {
    EXPECT_EQ(mProgress[i].total, mProgress.back().total) << "at " << i;
    if (i > 0) {
      EXPECT_GE(mProgress[i].now, mProgress[i - 1].now) << "at " << i;
    }
  }
  EXPECT_EQ(mProgress.back().total, mProgress.back().now);
}

// An error status is still a completed exchange: the status is the result, the body reaches the
// caller and the error description stays empty.
TEST_F(QVHttpTransferTest, UploadErrorStatusReturnsTheAnswer) {
  const std::string path = file("a.txt");
  TempDir::writeFile(path, "a");
  mServer.answer("POST", "/files", FakeHttpAnswer::withStatus(413, "too large"));
  QVHttpRequest request(mServer.url("/files"), Headers(), path, kTimeout);
  std::string response;
  EXPECT_EQ(413, request.upload(response));
  EXPECT_EQ("too large", response);
  EXPECT_EQ("", request.getErrorDesc());
}

// A refused connection gives -3. Unlike an error status it leaves the response string as it was
// and sets curl's text as the error description.
TEST_F(QVHttpTransferTest, UploadFailureKeepsTheResponse) {
  const std::string path = file("a.txt");
  TempDir::writeFile(path, "a");
  // Has to stay in scope until the upload has run, since the URL is built from its port.
  const test::RefusingPort refusing;
  const std::string url = "http://127.0.0.1:" + std::to_string(refusing.port());
  QVHttpRequest request(url + "/files", Headers(), path, kTimeout);
  std::string response = "kept";
  EXPECT_EQ(-3, request.upload(response));
  EXPECT_EQ("kept", response);
  EXPECT_EQ(curl_easy_strerror(CURLE_COULDNT_CONNECT), request.getErrorDesc());
  const std::vector<std::string> expected = {std::string("Http function: perform error: ") +
                                             curl_easy_strerror(CURLE_COULDNT_CONNECT)};
  // Comparing the whole list shows that the failure is logged once and not repeated. The timing
  // line of a completed upload must be missing as well.
  EXPECT_EQ(expected, failureLines());
  EXPECT_FALSE(logHas("upload file time"));
}

// The Accept line is added by the request after the caller's own headers, whose order is kept. The
// size in the log line is that of the body, 5000 bytes.
TEST_F(QVHttpTransferTest, DownloadStoresTheBodyAndSendsAcceptLast) {
  const std::string content = binaryContent(5000);
  mServer.answer("GET", "/blob", FakeHttpAnswer::ok(content, "application/octet-stream"));
  const std::string path = file("blob.bin");
  QVHttpRequest request(mServer.url("/blob"), Headers({"Authorization:Bearer t", "share-secret:s"}),
                        path, kTimeout);
  EXPECT_EQ(200, request.download(recorder()));
  EXPECT_EQ(content, TempDir::readFile(path));
  const FakeHttpRecord sent = mServer.lastRequest();
  EXPECT_EQ("GET", sent.method);
  const int secret = sent.indexOfHeaderLine("share-secret:s");
  EXPECT_GT(secret, sent.indexOfHeaderLine("Authorization:Bearer t"));
  EXPECT_GT(sent.indexOfHeaderLine("Accept:application/octet-stream"), secret);
  // The exact listing shows that nothing but the finished file is left in the folder.
  EXPECT_EQ(std::vector<std::string>{"blob.bin"}, test::TempDir::entries(mFiles));
  EXPECT_TRUE(logHas("[download file time] download file : " + mServer.url("/blob") +
                     " size : 5000"));
}

// The result is the status of the last hop, not that of the redirect. Both requests are recorded,
// and the query of the Location target must arrive with the second one.
TEST_F(QVHttpTransferTest, DownloadFollowsARedirect) {
  mServer.answer("GET", "/old", FakeHttpAnswer::redirect("/new?v=2"));
  mServer.answer("GET", "/new", FakeHttpAnswer::ok("moved here"));
  const std::string path = file("f.txt");
  QVHttpRequest request(mServer.url("/old"), Headers(), path, kTimeout);
  EXPECT_EQ(200, request.download(recorder()));
  EXPECT_EQ("moved here", TempDir::readFile(path));
  ASSERT_EQ(2u, mServer.requestCount());
  EXPECT_EQ("v=2", mServer.requests()[1].query);
}

// A redirect from http to a file URL ends with -5. The destination must still hold "before", so
// neither the target's content nor an empty file may have replaced it.
TEST_F(QVHttpTransferTest, DownloadRedirectToAnotherSchemeIsRefused) {
  const std::string path = file("f.txt");
  TempDir::writeFile(path, "before");
  mServer.answer("GET", "/sneaky", FakeHttpAnswer::redirect("file:///etc/passwd"));
  QVHttpRequest request(mServer.url("/sneaky"), Headers(), path, kTimeout);
  EXPECT_EQ(-5, request.download(recorder()));
  EXPECT_EQ("before", TempDir::readFile(path));
}

// Credentials named origin-only reach the request's own scheme, host and port, on every
// hop that goes there, and no other.
TEST_F(QVHttpTransferTest, OriginOnlyLinesStayWithTheOrigin) {
  // A second server plays the foreign origin. The route is /start, /same, /away, /back, which
  // makes three requests at home and one elsewhere.
  FakeHttpServer elsewhere;
  mServer.answer("GET", "/start", FakeHttpAnswer::redirect("/same"));
  mServer.answer("GET", "/same", FakeHttpAnswer::redirect(elsewhere.url("/away")));
  elsewhere.answer("GET", "/away", FakeHttpAnswer::redirect(mServer.url("/back")));
  mServer.answer("GET", "/back", FakeHttpAnswer::ok("content"));
  Headers headers;
  headers.push_back("Authorization:Bearer t");
  headers.push_back("share-secret:s");
  // In curl's header syntax a trailing semicolon stands for a header without a value. It goes out
  // as "empty-secret:", which is the form expected in the list below.
  headers.push_back("empty-secret;");
  headers.push_back("thumbnail:true");
  QVHttpRequest request(mServer.url("/start"), headers, file("f"), kTimeout);
  // The names are written in a different case from the header lines on purpose: "authorization"
  // must match "Authorization", and "Share-Secret" must match "share-secret".
  request.setOriginOnlyHeaders({"authorization", "Share-Secret", "empty-secret"});
  EXPECT_EQ(200, request.download(recorder()));
  EXPECT_EQ("content", TempDir::readFile(file("f")));

  const std::vector<std::string> all = {"Authorization:Bearer t", "share-secret:s",
                                        "empty-secret:", "thumbnail:true",
                                        "Accept:application/octet-stream"};
  const std::vector<FakeHttpRecord> home = mServer.requests();
  // The third request is the one to /back. It shows that the credentials are sent again once the
  // route returns from the foreign server, and are not dropped for good after the first hop away.
  ASSERT_EQ(3u, home.size());
  for (const FakeHttpRecord& sent : home) {
    for (const std::string& line : all) {
      EXPECT_GE(sent.indexOfHeaderLine(line), 0) << sent.path << " " << line;
    }
  }
  ASSERT_EQ(1u, elsewhere.requestCount());
  const FakeHttpRecord away = elsewhere.lastRequest();
  // Looked up by name, so that a credential header sent with an altered or empty value would be
  // noticed too. The lines not named origin-only still have to travel along.
  EXPECT_FALSE(away.hasHeader("Authorization"));
  EXPECT_FALSE(away.hasHeader("share-secret"));
  EXPECT_FALSE(away.hasHeader("empty-secret"));
  EXPECT_GE(away.indexOfHeaderLine("thumbnail:true"), 0);
  EXPECT_GE(away.indexOfHeaderLine("Accept:application/octet-stream"), 0);
}

// Holding headers back has to be asked for through setOriginOnlyHeaders(). Without that call even
// an Authorization line goes to the other server.
TEST_F(QVHttpTransferTest, WithoutOriginOnlyNamesEveryLineFollowsTheRedirect) {
  FakeHttpServer elsewhere;
  mServer.answer("GET", "/start", FakeHttpAnswer::redirect(elsewhere.url("/away")));
  elsewhere.answer("GET", "/away", FakeHttpAnswer::ok("content"));
  Headers headers;
  headers.push_back("Authorization:Bearer t");
  QVHttpRequest request(mServer.url("/start"), headers, file("f"), kTimeout);
  EXPECT_EQ(200, request.download(recorder()));
  EXPECT_GE(elsewhere.lastRequest().indexOfHeaderLine("Authorization:Bearer t"), 0);
}

// The redirect carries 4000 bytes of its own. They must reach neither the file, which holds just
// "ab", nor the progress, whose total has to be 2 and not 4000.
TEST_F(QVHttpTransferTest, RedirectBodiesAreNoPartOfTheFile) {
  FakeHttpAnswer moved = FakeHttpAnswer::redirect("/new");
  moved.body = std::string(4000, 'r');
  mServer.answer("GET", "/old", moved);
  mServer.answer("GET", "/new", FakeHttpAnswer::ok("ab"));
  QVHttpRequest request(mServer.url("/old"), Headers(), file("f"), kTimeout);
  EXPECT_EQ(200, request.download(recorder()));
  EXPECT_EQ("ab", TempDir::readFile(file("f")));
  for (const ProgressCall& call : mProgress) EXPECT_EQ(2.0, call.total);
}

// The server sees the first request plus one for each redirect followed, hence kMaxRedirects + 1.
// Giving up counts as a failed transfer with -2, so the old file stays and no temporary file is
// left beside it.
TEST_F(QVHttpTransferTest, EndlessRedirectsEndTheDownload) {
  mServer.answer("GET", "/loop", FakeHttpAnswer::redirect("/loop"));
  const std::string path = file("f");
  TempDir::writeFile(path, "before");
  QVHttpRequest request(mServer.url("/loop"), Headers(), path, kTimeout);
  EXPECT_EQ(-2, request.download(recorder()));
  EXPECT_EQ(static_cast<size_t>(QVHttpRequest::kMaxRedirects) + 1, mServer.requestCount());
  EXPECT_EQ(curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS), request.getErrorDesc());
  EXPECT_EQ("before", TempDir::readFile(path));
  EXPECT_EQ(std::vector<std::string>{"f"}, TempDir::entries(mFiles));
}

// With a Content-Length each call has the total 307200, and the received count climbs to it
// without falling back. With no announced length there is no total to report, so the callback is
// not called at all.
TEST_F(QVHttpTransferTest, DownloadReportsProgressOnlyWithAnAnnouncedLength) {
  const std::string content = binaryContent(300 * 1024);
  mServer.answer("GET", "/sized", FakeHttpAnswer::ok(content));
  QVHttpRequest sized(mServer.url("/sized"), Headers(), file("a"), kTimeout);
  EXPECT_EQ(200, sized.download(recorder()));
  ASSERT_FALSE(mProgress.empty());
  double previous = 0;
  for (const ProgressCall& call : mProgress) {
    EXPECT_EQ(static_cast<double>(content.size()), call.total);
    EXPECT_GE(call.now, previous);
    previous = call.now;
  }
  EXPECT_EQ(static_cast<double>(content.size()), mProgress.back().now);

  // The two ways for a body to come without a length: chunked encoding, and a body that ends when
  // the connection closes. The content must be complete in both.
  for (const FakeHttpAnswer& unsized : {FakeHttpAnswer::ok(content).chunked(),
                                        FakeHttpAnswer::ok(content).closeDelimited()}) {
    // Calls left over from the sized download or the previous round would make the emptiness check
    // fail.
    mProgress.clear();
    mServer.answer("GET", "/unsized", unsized);
    const std::string path = file("b");
    QVHttpRequest request(mServer.url("/unsized"), Headers(), path, kTimeout);
    EXPECT_EQ(200, request.download(recorder()));
    EXPECT_EQ(content, TempDir::readFile(path));
    EXPECT_TRUE(mProgress.empty());
  }
}

// Whatever goes wrong, the destination keeps what it held and no temporary file stays.
TEST_F(QVHttpTransferTest, UnsuccessfulDownloadLeavesTheDestinationUntouched) {
  // The answer to serve and the outcome to expect. The failure code selects the curl text that
  // must appear in the log, and CURLE_OK means that no line is expected.
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
    long timeout;
    long result;
    CURLcode failure;  // CURLE_OK: none
  };
  const std::string body(10000, 'n');
  // Broken and dropped connections give -2 and a timeout gives -4. The stalled case uses a timeout
  // of 1 to keep the wait short. A 404 is returned as a status and logs no failure.
  const std::vector<Case> cases = {
      {"broken off", FakeHttpAnswer::ok(body).closeAfter(100), kTimeout, -2, CURLE_PARTIAL_FILE},
      {"timed out", FakeHttpAnswer::ok(body).stallAfter(100), 1, -4, CURLE_OPERATION_TIMEDOUT},
      {"dropped", FakeHttpAnswer::dropped(), kTimeout, -2, CURLE_GOT_NOTHING},
      {"error status", FakeHttpAnswer::withStatus(404, "no such file"), kTimeout, 404, CURLE_OK},
  };
  const std::string path = file("keep.txt");
  for (const Case& c : cases) {
    TempDir::writeFile(path, "precious");
    mServer.answer("GET", "/f", c.answer);
    // Failure lines add up over the cases, so each case compares just the ones it added. In the
    // "dropped" case two lines are already there, and the comparison starts at the third.
    const size_t linesBefore = failureLines().size();
    QVHttpRequest request(mServer.url("/f"), Headers(), path, c.timeout);
    EXPECT_EQ(c.result, request.download(recorder())) << c.name;
    EXPECT_EQ("precious", TempDir::readFile(path)) << c.name;
    EXPECT_EQ(std::vector<std::string>{"keep.txt"}, test::TempDir::entries(mFiles)) << c.name;
    const std::vector<std::string> lines = failureLines();
    std::vector<std::string> expected;
    if (c.failure != CURLE_OK) {
      expected.push_back(std::string("Http function: perform error: ") +
                         curl_easy_strerror(c.failure));
    }
    EXPECT_EQ(expected, std::vector<std::string>(lines.begin() + static_cast<long>(linesBefore),
                                                 lines.end()))
        << c.name;
  }
}

TEST_F(QVHttpTransferTest, UnsuccessfulDownloadCreatesNoFile) {
  mServer.answer("GET", "/f", FakeHttpAnswer::withStatus(404, "no such file"));
  QVHttpRequest request(mServer.url("/f"), Headers(), file("new.txt"), kTimeout);
  EXPECT_EQ(404, request.download(recorder()));
  EXPECT_TRUE(test::TempDir::entries(mFiles).empty());
}

// The new content is shorter than the old on purpose, because a tail of the old text would show if
// the file were overwritten without being cut.
TEST_F(QVHttpTransferTest, SuccessfulDownloadReplacesTheDestination) {
  const std::string path = file("f.txt");
  TempDir::writeFile(path, "old and longer than the new content");
  mServer.answer("GET", "/f", FakeHttpAnswer::ok("new"));
  QVHttpRequest request(mServer.url("/f"), Headers(), path, kTimeout);
  EXPECT_EQ(200, request.download(recorder()));
  EXPECT_EQ("new", TempDir::readFile(path));
}

// A destination that cannot be written is found out before connecting, so the server sees no
// request. The cases are a missing parent folder, a folder as the destination, an empty path and
// an empty URL.
TEST_F(QVHttpTransferTest, DownloadWithoutAWritableDestinationIsNotAttempted) {
  struct Case {
    std::string url;
    std::string path;
  };
  const std::vector<Case> cases = {
      {mServer.url("/f"), file("no-such-folder/f.txt")},
      {mServer.url("/f"), mFiles},
      {mServer.url("/f"), ""},
      {"", file("f.txt")},
  };
  for (const Case& c : cases) {
    QVHttpRequest request(c.url, Headers(), c.path, kTimeout);
    EXPECT_EQ(-1, request.download(recorder())) << c.url << " " << c.path;
  }
  EXPECT_EQ(0u, mServer.requestCount());
  EXPECT_TRUE(mLog.texts().empty());
}

TEST_F(QVHttpTransferTest, DownloadAndUploadOverTrustedHttps) {
  FakeHttpServer::Options options;
  options.https = true;
  FakeHttpServer server(options);
  // Made from the running server and kept until the end of the test, because both transfers below
  // depend on this trust.
  ScopedHttpTestOverrides trust(ScopedHttpTestOverrides::trusting(server));
  const std::string content = binaryContent(20000);
  server.answer("GET", "/blob", FakeHttpAnswer::ok(content));
  server.answer("POST", "/files", FakeHttpAnswer::ok("stored"));

  QVHttpRequest download(server.url("/blob"), Headers(), file("blob"), kTimeout);
  EXPECT_EQ(200, download.download([](double, double) {}));
  EXPECT_EQ(content, TempDir::readFile(file("blob")));

  // Uploads the file that the download has just stored, so the order matters. The bytes received
  // by the server must equal those it served.
  QVHttpRequest upload(server.url("/files"), Headers(), file("blob"), kTimeout);
  std::string response;
  EXPECT_EQ(200, upload.upload(response));
  EXPECT_EQ("stored", response);
  EXPECT_EQ(content, server.lastRequest().parts.at(0).content);
}

// Checks three directions in turn: https to https is followed, https to plain http is refused with
// -5, and http to https is followed.
TEST_F(QVHttpTransferTest, HttpsDownloadFollowsRedirectsToHttpsOnly) {
  FakeHttpServer::Options options;
  options.https = true;
  FakeHttpServer server(options);
  ScopedHttpTestOverrides trust(ScopedHttpTestOverrides::trusting(server));
  server.answer("GET", "/moved", FakeHttpAnswer::redirect(server.url("/here")));
  server.answer("GET", "/here", FakeHttpAnswer::ok("secure content"));
  server.answer("GET", "/downgrade", FakeHttpAnswer::redirect(mServer.url("/plain")));
  mServer.answer("GET", "/plain", FakeHttpAnswer::ok("unauthenticated content"));

  QVHttpRequest followed(server.url("/moved"), Headers(), file("a"), kTimeout);
  EXPECT_EQ(200, followed.download(recorder()));
  EXPECT_EQ("secure content", TempDir::readFile(file("a")));

  const std::string path = file("b");
  TempDir::writeFile(path, "before");
  QVHttpRequest refused(server.url("/downgrade"), Headers(), path, kTimeout);
  EXPECT_EQ(-5, refused.download(recorder()));
  EXPECT_EQ(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL), refused.getErrorDesc());
  EXPECT_EQ("before", TempDir::readFile(path));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), TempDir::entries(mFiles));
  // Has to come before the upgrade step, which sends its first request to this same server. Zero
  // requests show that the refused target was not even contacted.
  EXPECT_EQ(0u, mServer.requestCount());

  // A plain-http start may still be sent on to https.
  mServer.answer("GET", "/upgrade", FakeHttpAnswer::redirect(server.url("/here")));
  QVHttpRequest upgraded(mServer.url("/upgrade"), Headers(), file("c"), kTimeout);
  EXPECT_EQ(200, upgraded.download(recorder()));
  EXPECT_EQ("secure content", TempDir::readFile(file("c")));
}

}  // namespace
}  // namespace quorvex

// Requests given a cancellation: each operation ends soon after it is cancelled while the
// server holds its answer, and one cancelled before it began sends nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "QVCancellation.h"
#include "QVHttpFixture.h"
#include "QVPathUtil.h"

namespace quorvex {
namespace {

using test::FakeHttpAnswer;
using test::Headers;
using test::kTimeout;
using test::Params;

// Describes the three kinds of transfer in one list, so that each test can put all of them through
// the same checks.
class QVHttpCancellationTest : public test::QVHttpFixture {
 protected:
  // Making and running are separate steps because a test must attach the cancellation to the
  // request in between.
  struct Operation {
    const char* name;
    std::function<long(QVHttpRequest&)> run;
    // The request of the operation, aimed at mServer's path.
    std::function<QVHttpRequest(const std::string& url)> make;
  };

  // Writes the upload's source file on each call, so it exists before a request is made. The
  // lambdas copy the paths they need, since the local strings are gone once the list is returned.
  std::vector<Operation> operations() {
    const std::string upload = mFolder.file("upload.bin");
    test::TempDir::writeFile(upload, std::string(4096, 'u'));
    const std::string download = mFolder.file("download.bin");
    return {
        {"perform", [](QVHttpRequest& request) {
           std::string answer;
           return request.performWithMethod(answer, "POST");
         },
         [](const std::string& url) { return QVHttpRequest(url, Headers(), Params(), kTimeout); }},
        {"upload", [](QVHttpRequest& request) {
           std::string answer;
           return request.upload(answer);
         },
         [upload](const std::string& url) {
           // The third argument is a file path here, where the plain request passes its
           // parameters. It names the file to send for an upload and the file to write for a
           // download.
           return QVHttpRequest(url, Headers(), upload, kTimeout);
         }},
        {"download", [](QVHttpRequest& request) {
           // With an empty progress function, the cancellation has to work without any callback
           // from the caller.
           return request.download(QVHttpRequest::ProgressFunction());
         },
         [download](const std::string& url) {
           return QVHttpRequest(url, Headers(), download, kTimeout);
         }},
    };
  }
};

TEST_F(QVHttpCancellationTest, AHeldAnswerIsGivenUpSoonAfterTheCancellation) {
  // The answer is held for 60 seconds, longer than the request's own limit of 30, so no operation
  // can finish normally.
  mServer.answer("*", "/held", FakeHttpAnswer::ok("late").delayed(std::chrono::seconds(60)));
  for (const Operation& operation : operations()) {
    SCOPED_TRACE(operation.name);
    // The server's count runs on across the loop, so the wait below is for one more than this
    // starting value.
    const size_t before = mServer.requestCount();
    auto stop = std::make_shared<QVCancellation>();
    QVHttpRequest request = operation.make(mServer.url("/held"));
    request.setCancellation(stop);
    // The call blocks, so it runs on another thread. If an assertion leaves the test early, the
    // future's destructor waits for that thread, and the request it refers to is still alive
    // because it was declared earlier.
    auto result = std::async(std::launch::async, [&] { return operation.run(request); });
    // Cancelling only after the request has arrived makes sure a running transfer is stopped, not
    // one that has yet to start.
    ASSERT_TRUE(mServer.waitForRequests(before + 1, std::chrono::seconds(kTimeout)));
    const auto cancelled = std::chrono::steady_clock::now();
    stop->cancel();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(kTimeout)), std::future_status::ready);
    // Five seconds is far below the 30-second limit, so an ordinary time-out cannot pass for a
    // cancellation.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(5));
    EXPECT_EQ(result.get(), QVHttpRequest::kCancelled);
    EXPECT_EQ(request.getErrorDesc(), "cancelled");
  }
  // A download given up leaves nothing behind.
  EXPECT_FALSE(QVPathUtil::isFileExist(mFolder.file("download.bin")));
}

TEST_F(QVHttpCancellationTest, ACancelledRequestIsNotSent) {
  // One cancellation serves all three operations, which shows that it stays cancelled after a
  // request has seen it.
  auto stop = std::make_shared<QVCancellation>();
  stop->cancel();
  for (const Operation& operation : operations()) {
    SCOPED_TRACE(operation.name);
    QVHttpRequest request = operation.make(mServer.url("/any"));
    request.setCancellation(stop);
    EXPECT_EQ(operation.run(request), QVHttpRequest::kCancelled);
  }
  // The result code alone could come from a request stopped halfway; the count proves that nothing
  // reached the server.
  EXPECT_EQ(mServer.requestCount(), 0u);
}

// A cancellation that never comes changes nothing: an answer that keeps the request idle
// past libcurl's progress calls still arrives whole.
TEST_F(QVHttpCancellationTest, AnUncancelledRequestRunsAsAlways) {
  mServer.answer("*", "/ok", FakeHttpAnswer::ok("answer").delayed(std::chrono::milliseconds(1200)));
  const auto stop = std::make_shared<QVCancellation>();
  // The list needs a name because the threads keep references to its elements. It is declared
  // before the futures, so it outlives them.
  const std::vector<Operation> all = operations();
  std::vector<std::future<long>> results;
  for (const Operation& operation : all) {
    // The three operations wait side by side, so the test takes about one delay of 1.2 seconds
    // instead of three in a row.
    results.push_back(std::async(std::launch::async, [&operation, &stop, this] {
      QVHttpRequest request = operation.make(mServer.url("/ok"));
      request.setCancellation(stop);
      return operation.run(request);
    }));
  }
  for (auto& result : results) EXPECT_EQ(result.get(), 200);
  EXPECT_EQ(test::TempDir::readFile(mFolder.file("download.bin")), "answer");
}

}  // namespace
}  // namespace quorvex

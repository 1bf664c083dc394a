// Requests that need the connection share one connect: many threads that find it down at
// once, requests that gave up on the same connection, and the connection each notice names
// however late the listeners hear it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "HeldCallbackThread.h"
#include "SessionFixture.h"
#include "SessionTestHelpers.h"

namespace quorvex {
namespace test {
namespace {

constexpr std::chrono::milliseconds kQuietSpell{100};

class QVSessionSharedConnectTest : public SessionFixture {
 protected:
  // Runs `request` on `count` threads that start together; their results.
  template <class Request>
  std::vector<decltype(std::declval<Request>()())> together(int count, Request request) {
    using Result = decltype(request());
    auto start = std::make_shared<Gate>();
    std::vector<std::future<Result>> running;
    for (int i = 0; i < count; ++i) {
      running.push_back(std::async(std::launch::async, [start, request] {
        start->wait();
        return request();
      }));
    }
    start->open();
    std::vector<Result> results;
    for (auto& each : running) {
      if (each.wait_for(kLongEnough) != std::future_status::ready) return {};
      results.push_back(each.get());
    }
    return results;
  }
  void loseTheConnection() {
    session->disconnect();
    ASSERT_TRUE(server.waitForClientClose(server.connectionCount() - 1));
    ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  }
};

TEST_F(QVSessionSharedConnectTest, EightThreadsThatFindTheConnectionDownMakeOneConnect) {
  logIn();
  loseTheConnection();
  const std::vector<bool> connected = together(8, [this] {
    QVError error;
    return session->checkConnect(error) && error.mErrorCode == QVError::NO_ERROR;
  });
  EXPECT_EQ(connected, std::vector<bool>(8, true));
  EXPECT_FALSE(journal->waitForConnects(3, kQuietSpell));
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_EQ(provisionsOf(server).size(), 2u);
  drainCallbacks(*session);
  EXPECT_EQ(listener.connects(), 2);
}

TEST_F(QVSessionSharedConnectTest, RequestsThatGaveUpOnOneConnectionReplaceItOnce) {
  logIn();
  const uint64_t first = session->connectionNumber();
  const std::vector<int> outcomes =
      together(4, [this, first] { return session->awaitConnection(5, true, first); });
  EXPECT_EQ(outcomes, std::vector<int>(4, QVSessionManager::OUTCOME_CONNECTED));
  EXPECT_EQ(session->connectionNumber(), first + 1);
  EXPECT_EQ(server.connectionCount(), 2);
  // One that gave up on the first connection only now finds it replaced already.
  EXPECT_EQ(session->awaitConnection(5, true, first), QVSessionManager::OUTCOME_CONNECTED);
  EXPECT_FALSE(journal->waitForConnects(3, kQuietSpell));
  EXPECT_EQ(server.connectionCount(), 2);
}

// A request gave up on a connection whose notice the listeners hear only after that, late:
// the notice is no new connection, and the wait goes on until the replacement is up.
TEST_F(QVSessionSharedConnectTest, TheLateNoticeOfTheConnectionGivenUpOnDoesNotEndTheWait) {
  logIn();
  std::future<int> waited;
  {
    HeldCallbackThread held(*session);
    session->reconnect();
    ASSERT_TRUE(eventually(
        [&] { return session->isConnected() && session->connectionNumber() == 2; }));
    // The replacement's login answer waits for the test.
    const int replacement = server.connectionCount();
    server.setScript(replacement, ConnectionScript().provisionAnswers({answer::silence()}));
    waited = std::async(std::launch::async,
                        [this] { return session->awaitConnection(5, true, 2); });
    ASSERT_TRUE(waitForProvisions(server, 3));
  }
  drainCallbacks(*session);
  EXPECT_EQ(waited.wait_for(kQuietSpell), std::future_status::timeout);
  ASSERT_TRUE(server.push(2, answer::success()));
  ASSERT_EQ(waited.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(waited.get(), QVSessionManager::OUTCOME_CONNECTED);
  EXPECT_EQ(session->connectionNumber(), 3u);
}

// An automatic login whose server never answers holds the login lock for its whole wait:
// a request that needs the connection meanwhile waits for the login's connect, not for the
// lock, and so no longer than its own bound.
TEST_F(QVSessionSharedConnectTest, RequestsDuringASilentAutomaticLoginEndWithinTheirOwnBound) {
  QVSessionManager::Settings settings = testSettings();
  settings.unlimitedConnectWait = std::chrono::milliseconds(300);
  restartSession(settings);
  answerTokens();
  server.setDefaultScript(ConnectionScript().provisionAnswers({answer::silence()}));
  auto login = std::async(std::launch::async,
                          [this] { return session->autoLogin(kUser, kPassword, false); });
  ASSERT_TRUE(waitForProvisions(server, 1));
  struct Request {
    const char* name;
    std::function<int(QVSessionManager&)> run;
  };
  const Request requests[] = {
      {"checkConnect",
       [](QVSessionManager& s) {
         QVError error;
         return s.checkConnect(error) ? 0 : error.mErrorCode;
       }},
      {"a send's wait for the connection",
       [](QVSessionManager& s) {
         return s.awaitConnection(0, true, 0) == QVSessionManager::OUTCOME_TIMED_OUT
                    ? QVError::SERVER_NOT_REACHABLE
                    : 0;
       }},
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(request.name);
    auto done = std::async(std::launch::async, [&] { return request.run(*session); });
    // Well within the login's wait of 20 s, which is what the lock would cost.
    ASSERT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(done.get(), QVError::SERVER_NOT_REACHABLE);
  }
  ASSERT_TRUE(server.push(0, answer::success()));
  ASSERT_EQ(login.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(login.get()->mErrorCode, QVError::NO_ERROR);
}

// Records the connection each notice names, as the listeners hear them.
class NoticeRecorder : public QVConnectionListener {
 public:
  explicit NoticeRecorder(QVSessionManager& session) : mSession(session) {}
  void onConnect() override { add(mSession.noticedConnection()); }
  void onDisconnect(std::shared_ptr<QVError>) override { add(mSession.noticedConnection()); }
  std::vector<uint64_t> named() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mNamed;
  }

 private:
  void add(uint64_t connection) {
    std::lock_guard<std::mutex> lock(mMutex);
    mNamed.push_back(connection);
  }
  QVSessionManager& mSession;
  mutable std::mutex mMutex;
  std::vector<uint64_t> mNamed;
};

TEST_F(QVSessionSharedConnectTest, EachNoticeNamesItsConnectionHoweverLateItIsHeard) {
  NoticeRecorder recorder(*session);
  session->addConnectionListener(&recorder);
  logIn();
  {
    HeldCallbackThread held(*session);
    for (int connects = 2; connects <= 3; ++connects) {
      session->reconnect();
      ASSERT_TRUE(server.waitForConnections(connects));
      ASSERT_TRUE(eventually([&] {
        return session->isConnected() && session->connectionNumber() == uint64_t(connects);
      }));
    }
    // The reconnect that the loss plans waits: no fourth connection comes.
    planned->parkAfter(0);
    server.closeConnection(2);
    ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  }
  ASSERT_TRUE(listener.waitForDisconnects(1));
  drainCallbacks(*session);
  EXPECT_EQ(recorder.named(), (std::vector<uint64_t>{1, 2, 3, 3}));
  session->removeConnectionListener(&recorder);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

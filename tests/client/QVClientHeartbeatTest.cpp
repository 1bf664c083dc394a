// The client's heartbeat, with a short interval: one empty unread query per interval while
// connected, none once logged out, one timer across connections, nothing after the client
// is gone; and the logs destroyed with the last client.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "FakeServerConnection.h"
#include "FakeServerScript.h"
#include "QVChatClient.h"
#include "QVLog.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kInterval{200};

// When each unread query arrived, by connection; and whether every one was empty.
class UnreadTimes {
 public:
  void record(const ReceivedFrame& frame) {
    std::lock_guard<std::mutex> lock(mMutex);
    mTimes[frame.connection].push_back(Clock::now());
    mAllEmpty = mAllEmpty && frame.payload.empty();
  }
  std::vector<Clock::time_point> of(int connection) const {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = mTimes.find(connection);
    return found == mTimes.end() ? std::vector<Clock::time_point>() : found->second;
  }
  std::size_t total() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::size_t count = 0;
    for (const auto& entry : mTimes) count += entry.second.size();
    return count;
  }
  bool allEmpty() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAllEmpty;
  }

 private:
  mutable std::mutex mMutex;
  std::map<int, std::vector<Clock::time_point>> mTimes;
  bool mAllEmpty = true;
};

class QVClientHeartbeatTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    server.setDefaultScript(ConnectionScript().inspect(
        [times = unreads](FakeServerConnection&, const ReceivedFrame& frame) {
          if (frame.unread) times->record(frame);
          return false;
        }));
  }

  std::unique_ptr<QVClient> makeBeatingClient(const std::string& name,
                                              std::chrono::milliseconds interval = kInterval) {
    QVClientSettings settings = testSettings();
    settings.heartbeatInterval = interval;
    return makeClient(makeConfigs(name), settings);
  }

  // The login's own query and then `pings` more on the connection.
  bool waitForPings(int connection, std::size_t pings) {
    return eventually([&] { return unreads->of(connection).size() >= pings + 1; });
  }

  // The pings of a connection came one interval apart at the least: the time from the
  // connection's first query to its n-th ping is n intervals or more (a little less for
  // the network's part), where a second timer would halve it.
  void expectOnePerInterval(int connection, std::size_t pings) {
    const std::vector<Clock::time_point> times = unreads->of(connection);
    ASSERT_GE(times.size(), pings + 1);
    const auto span = times[pings] - times[0];
    EXPECT_GE(span, kInterval * pings * 8 / 10)
        << std::chrono::duration_cast<std::chrono::milliseconds>(span).count() << " ms";
  }

  std::shared_ptr<UnreadTimes> unreads = std::make_shared<UnreadTimes>();
};

TEST_F(QVClientHeartbeatTest, OneEmptyQueryPerIntervalWhileConnectedAndNoneAfterLogout) {
  std::unique_ptr<QVClient> client = makeBeatingClient("alice");
  logIn(*client, "alice");
  ASSERT_TRUE(waitForPings(0, 3));
  expectOnePerInterval(0, 3);
  EXPECT_TRUE(unreads->allEmpty());
  EXPECT_TRUE(log.contains("send ping------->"));

  client->logout();
  ASSERT_TRUE(server.waitForClientClose(0));
  const std::size_t before = unreads->total();
  // Three intervals with nobody logged in.
  std::this_thread::sleep_for(kInterval * 3);
  EXPECT_EQ(unreads->total(), before);
  EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(QVClientHeartbeatTest, ASecondConnectionKeepsOneTimer) {
  std::unique_ptr<QVClient> client = makeBeatingClient("alice");
  logIn(*client, "alice");
  ASSERT_TRUE(waitForPings(0, 1));
  // A reconnect tells the listeners of the new connection without a disconnection first:
  // the second onConnect restarts the timer it finds.
  client->reconnect();
  ASSERT_TRUE(server.waitForConnections(2));
  ASSERT_TRUE(waitForPings(1, 4));
  expectOnePerInterval(1, 4);
}

TEST_F(QVClientHeartbeatTest, ADestroyedConnectedClientTicksNoMore) {
  std::unique_ptr<QVClient> client =
      makeBeatingClient("alice", std::chrono::milliseconds(20));
  logIn(*client, "alice");
  ASSERT_TRUE(waitForPings(0, 2));
  client.reset();
  ASSERT_TRUE(server.waitForClientClose(0));
  const std::size_t before = unreads->total();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(unreads->total(), before);
}

TEST_F(QVClientHeartbeatTest, TheLastClientDestroysBothLogsAndOnlyTheLast) {
  std::unique_ptr<QVClient> first = makeClient("first");
  std::unique_ptr<QVClient> second = makeClient("second");
  EXPECT_EQ(QVClient::liveClientCount(), 2);
  for (int type : {0, 1}) QVLog::getInstance(type)->setLogLevel(QVLog::LOG_ERROR);

  first.reset();
  EXPECT_EQ(QVClient::liveClientCount(), 1);
  for (int type : {0, 1}) {
    ASSERT_TRUE(QVLog::getInstance(type)->flush());
    EXPECT_EQ(QVLog::getInstance(type)->getLogLevel(), QVLog::LOG_ERROR) << type;
    EXPECT_EQ(QVLog::getInstance(type)->logPath(), workPath("second") + "/quorvexLog") << type;
  }

  second.reset();
  EXPECT_EQ(QVClient::liveClientCount(), 0);
  for (int type : {0, 1}) {
    // Fresh instances: the initial level, no folder taken yet.
    EXPECT_EQ(QVLog::getInstance(type)->getLogLevel(), QVLog::LOG_DEBUG) << type;
    EXPECT_EQ(QVLog::getInstance(type)->logPath(), ".") << type;
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// What a client killed with SIGKILL leaves in its work folder. The client runs in a process
// of its own (qv_child_client) against a fake message server that keeps each page until its
// continuation arrives, as a real server does:
// - a receiving client killed again and again during the pages, each time logging in anew
//   with the same work folder, in the end holds every message exactly once in a file that
//   passes SQLite's integrity check;
// - a sent message whose success was told is in the file, with its success, when the process
//   is killed right after the callback.
//
// The kill points are drawn from a seeded generator, so a run is repeatable. By hand, more
// of them: QV_KILL_TEST_KILLS=200 QV_KILL_TEST_SEED=7 QV_KILL_TEST_MESSAGES=2000 test_client
// --gtest_filter='QVClientKillTest.*'.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FakeMessageServer.h"
#include "FakeWire.h"
#include "RawSqlite.h"
#include "TempDir.h"

extern char** environ;

namespace quorvex {
namespace test {
namespace {

constexpr const char* kUser = "alice";
constexpr std::size_t kPageSize = 10;
// A login is killed after at most this many answered requests (pages).
constexpr int kMostPagesPerLogin = 3;
// Beyond a page's answer the kill comes up to this much later: inside the page's store, its
// commit or the continuation, or while the next page is on its way.
constexpr int kLatestKillMicroseconds = 3000;

int setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// One qv_child_client; killed with SIGKILL (and reaped) when it goes, unless it died.
class ChildClient {
 public:
  ChildClient(const char* mode, const std::string& work, int port) {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    const std::string portText = std::to_string(port);
    const char* arguments[] = {QV_CHILD_CLIENT, mode, work.c_str(), portText.c_str(), nullptr};
    if (posix_spawn(&mPid, QV_CHILD_CLIENT, &actions, nullptr, const_cast<char**>(arguments),
                    environ) != 0) {
      mPid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    mOutput = output[0];
  }
  ~ChildClient() {
    kill();
    if (mOutput >= 0) ::close(mOutput);
  }
  ChildClient(const ChildClient&) = delete;
  ChildClient& operator=(const ChildClient&) = delete;

  bool started() const { return mPid > 0; }
  void kill() {
    if (mPid <= 0) return;
    ::kill(mPid, SIGKILL);
    waitForEnd();
  }
  // Until the process has ended; how it ended (waitpid's status).
  int waitForEnd() {
    if (mPid > 0 && ::waitpid(mPid, &mStatus, 0) == mPid) mPid = -1;
    return mStatus;
  }
  // One line of its standard output, without the line feed; "" when none came in time.
  std::string readLine(std::chrono::milliseconds timeout) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char c = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{mOutput, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      if (::read(mOutput, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return "";
  }

 private:
  pid_t mPid = -1;
  int mOutput = -1;
  int mStatus = 0;
};

class QVClientKillTest : public ::testing::Test {
 protected:
  QVClientKillTest() : work(dir.file(kUser)) { ::mkdir(work.c_str(), 0700); }

  std::string databaseFile() const { return work + "/quorvexDB/" + kUser + ".db"; }

  // The queue requests (starts and continuations) connections from `first` on have sent.
  std::size_t queueRequestsSince(int first) const {
    std::size_t requests = 0;
    for (const ReceivedFrame& frame : server.frames()) {
      if (frame.connection >= first && frame.isQueueRequest()) ++requests;
    }
    return requests;
  }

  static std::vector<pb::Meta> textsFromBob(int count) {
    std::vector<pb::Meta> metas;
    const pb::JID bob = wire::jid("bob", "d", "", "org#app");
    const pb::JID alice = wire::jid(kUser, "d", "", "org#app");
    for (int i = 0; i < count; ++i) {
      const pb::MessageBody body = wire::textBody(pb::MessageBody_Type_CHAT, bob, alice,
                                                  "message number " + std::to_string(i));
      metas.push_back(wire::chatMeta(body, kFirstId + static_cast<unsigned long long>(i)));
    }
    return metas;
  }

  static constexpr unsigned long long kFirstId = 7000000000000000000ULL;

  TempDir dir;
  std::string work;
  FakeMessageServer server;
};

TEST_F(QVClientKillTest, AReceiverKilledDuringThePagesEndsWithEveryMessageOnceInASoundFile) {
  const int kills = setting("QV_KILL_TEST_KILLS", 4);
  // Enough for every kill to come while pages are still kept.
  const int messages = setting("QV_KILL_TEST_MESSAGES",
                               (kills * (kMostPagesPerLogin + 2) + 1) * static_cast<int>(kPageSize));
  std::mt19937 random(static_cast<std::mt19937::result_type>(setting("QV_KILL_TEST_SEED", 55)));
  server.keepMessages(kUser, wire::jid(kUser), textsFromBob(messages), kPageSize);

  int killedDuringThePages = 0;
  for (int round = 0; round < kills; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    const int firstConnection = server.connectionCount();
    ChildClient child("receive", work, server.port());
    ASSERT_TRUE(child.started());
    // Killed once the server has answered this many requests of this login, and a little
    // after.
    const auto answered = static_cast<std::size_t>(
        std::uniform_int_distribution<int>(1, kMostPagesPerLogin)(random));
    const int after = std::uniform_int_distribution<int>(0, kLatestKillMicroseconds)(random);
    ASSERT_TRUE(server.waitUntil([&](const std::vector<ReceivedFrame>&) {
      return queueRequestsSince(firstConnection) >= answered ||
             server.keptMessageCount(kUser, kUser) == 0;
    }));
    std::this_thread::sleep_for(std::chrono::microseconds(after));
    child.kill();
    if (server.keptMessageCount(kUser, kUser) > 0) ++killedDuringThePages;
  }
  EXPECT_EQ(kills, killedDuringThePages);

  // The last login takes what is left, and every page is acknowledged.
  {
    ChildClient child("receive", work, server.port());
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(server.waitUntil([&](const std::vector<ReceivedFrame>&) {
      return server.keptMessageCount(kUser, kUser) == 0;
    })) << server.keptMessageCount(kUser, kUser) << " messages were never acknowledged";
  }

  RawSqlite file(databaseFile());
  EXPECT_EQ("ok", file.queryText("PRAGMA integrity_check;"));
  std::set<std::string> expected;
  for (int i = 0; i < messages; ++i) {
    expected.insert(std::to_string(kFirstId + static_cast<unsigned long long>(i)));
  }
  const std::vector<std::string> stored = file.queryColumn("SELECT msgid FROM message;");
  EXPECT_EQ(static_cast<std::size_t>(messages), stored.size());
  EXPECT_EQ(expected, std::set<std::string>(stored.begin(), stored.end()));
}

TEST_F(QVClientKillTest, AMessageWhoseSuccessWasToldIsInTheFileWhenTheProcessDiesRightAfter) {
  ChildClient child("send", work, server.port());
  ASSERT_TRUE(child.started());
  const std::string id = child.readLine(std::chrono::seconds(20));
  ASSERT_FALSE(id.empty()) << "no success was told";
  const int status = child.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  RawSqlite file(databaseFile());
  EXPECT_EQ("ok", file.queryText("PRAGMA integrity_check;"));
  EXPECT_EQ(std::vector<std::string>{"2"},
            file.queryColumn("SELECT status FROM message WHERE msgid = '" + id + "';"))
      << "the message " << id << " with its status SUCCESS";
}

}  // namespace
}  // namespace test
}  // namespace quorvex

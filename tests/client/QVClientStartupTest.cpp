// Start-up and teardown of a whole client: every manager there before any login, both logs
// in the configured folder, and a client that never logged in leaving without a word to the
// servers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "ClientFixture.h"
#include "FakeWire.h"
#include "QVChatClient.h"
#include "QVChatManager.h"
#include "QVChatroomManager.h"
#include "QVConfigManager.h"
#include "QVContactManager.h"
#include "QVDatabase.h"
#include "QVGroupManager.h"
#include "QVLog.h"
#include "QVPushManager.h"
#include "QVUserInfoManager.h"
#include "Waiting.h"
#include "mucbody.pb.h"

namespace quorvex {
namespace test {
namespace {

// The fixture adds nothing: each test makes its own client, because some must change the configs
// before the client is built from them. The client is a local of the test, so it is destroyed
// before the fixture's servers and log.
class QVClientStartupTest : public ClientFixture {};

TEST_F(QVClientStartupTest, EveryManagerIsThereBeforeAnyLogin) {
  std::shared_ptr<QVChatConfigs> configs = makeConfigs("alice");
  std::unique_ptr<QVClient> client = makeClient(configs, testSettings());
  QVChatClient* chat = client->chatClient();
  // Fatal, unlike the checks below, since they all go through this pointer.
  ASSERT_NE(chat, nullptr);
  EXPECT_NE(chat->getChatManager(), nullptr);
  EXPECT_NE(chat->getGroupManager(), nullptr);
  EXPECT_NE(chat->getChatroomManager(), nullptr);
  EXPECT_NE(chat->getContactManager(), nullptr);
  EXPECT_NE(chat->getPushManager(), nullptr);
  EXPECT_NE(chat->getUserInfoManager(), nullptr);
  EXPECT_NE(chat->getDatabase(), nullptr);
  EXPECT_NE(chat->getConfigManager(), nullptr);
  // The client hands out the same managers through their interfaces.
  EXPECT_EQ(client->getChatManager(), chat->getChatManager());
  EXPECT_EQ(client->getGroupManager(), chat->getGroupManager());
  EXPECT_EQ(client->getChatroomManager(), chat->getChatroomManager());
  EXPECT_EQ(client->getContactManager(), chat->getContactManager());
  // Compares the shared pointers, so the client must hand back the very object it was made with,
  // not an equal copy.
  EXPECT_EQ(client->getChatConfigs(), configs);
  // The database object exists from the start, but its file stays closed as long as nobody has
  // logged in.
  EXPECT_FALSE(chat->getDatabase()->isOpen());
  EXPECT_TRUE(chat->isLogout());
  EXPECT_TRUE(log.contains("[QVChatClientImpl] init with sdkVersion:"));
}

TEST_F(QVClientStartupTest, BothLogsWriteInTheConfiguredFolder) {
  std::shared_ptr<QVChatConfigs> configs = makeConfigs("alice");
  const std::string logs = dir.file("logs");
  // Fails if the folder already exists, so whatever is read from it below was written during this
  // test.
  ASSERT_EQ(::mkdir(logs.c_str(), 0700), 0);
  // Has to come before the client is made: the init banner looked for below is written while the
  // client starts up.
  configs->setLogPath(logs);
  std::unique_ptr<QVClient> client = makeClient(configs, testSettings());
  QVLog::getInstance(0)->getLogStream() << "a line of the main log";
  QVLog::getInstance(1)->getMsgLogStream() << "a line of the message log";
  // Both logs are flushed before their files are read back, so the check does not depend on when
  // buffered lines get written.
  ASSERT_TRUE(QVLog::getInstance(0)->flush());
  ASSERT_TRUE(QVLog::getInstance(1)->flush());
  EXPECT_EQ(QVLog::getInstance(0)->logPath(), logs);
  EXPECT_EQ(QVLog::getInstance(1)->logPath(), logs);
  const std::string main = TempDir::readFile(logs + "/quorvex.log");
  EXPECT_NE(main.find("=============QVChatClientImpl::init()=================="),
            std::string::npos);
  EXPECT_NE(main.find("a line of the main log"), std::string::npos);
  EXPECT_NE(TempDir::readFile(logs + "/qv_msg.log").find("a line of the message log"),
            std::string::npos);
}

TEST_F(QVClientStartupTest, BothLogsEchoToTheConsoleExactlyWhenConfigured) {
  // On first, then off: the second pass also shows that a later client's setting ends the echo an
  // earlier one turned on.
  for (const bool console : {true, false}) {
    SCOPED_TRACE(console);
    std::shared_ptr<QVChatConfigs> configs = makeConfigs(console ? "on" : "off");
    configs->setEnableConsoleLog(console);
    // Made before the capture begins, so the captured text holds none of the client's start-up
    // output.
    std::unique_ptr<QVClient> client = makeClient(configs, testSettings());
    ::testing::internal::CaptureStdout();
    QVLog::getInstance(0)->getLogStream() << "echoed main line";
    QVLog::getInstance(1)->getMsgLogStream() << "echoed message line";
    const std::string out = ::testing::internal::GetCapturedStdout();
    // One comparison covers both passes: with true the line must be found, with false it must be
    // missing.
    EXPECT_EQ(out.find("echoed main line") != std::string::npos, console);
    EXPECT_EQ(out.find("echoed message line") != std::string::npos, console);
  }
}

TEST_F(QVClientStartupTest, TheJoinedChatRoomsReachTheChatManager) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  logIn(*client, "alice");
  // alice joined room r1 herself (as another of her devices would report it).
  pb::MUCBody join;
  join.mutable_muc_id()->set_name("r1");
  join.set_operation(pb::MUCBody::JOIN);
  *join.mutable_from() = wire::jid("alice");
  // Marks r1 as a chat room, so that the join counts for the joined chat rooms and not for the
  // groups.
  join.set_is_chatroom(true);
  ASSERT_TRUE(server.pushMetas(server.connectionOf("alice"),
                               {wire::meta(pb::Meta_NameSpace_MUC, &join, 81, join.from(),
                                           join.muc_id())}));
  QVChatManager* chat = client->chatClient()->getChatManager();
  // The pushed join is handled on the client's own threads, so the room is polled for rather than
  // expected at once.
  EXPECT_TRUE(eventually([&] { return chat->joinedChatrooms().count("r1") == 1; }));
}

TEST_F(QVClientStartupTest, AClientThatNeverLoggedInSendsNothingWhenDestroyed) {
  std::unique_ptr<QVClient> client = makeClient("alice");
  // Destroyed here and not at the end of the scope, so that the checks below cover the teardown as
  // well.
  client.reset();
  EXPECT_EQ(server.connectionCount(), 0);
  EXPECT_EQ(rest.requestCount(), 0u);
  // No logout at all, not even one that finds nobody logged in.
  EXPECT_FALSE(log.contains("logout"));
  // The count is static, so it can still be asked once the client is gone.
  EXPECT_EQ(QVClient::liveClientCount(), 0);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

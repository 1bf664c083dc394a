// A client whose requests the REST fake holds unanswered: a group look-up made for a read
// acknowledgement keeps no lock that the script's thread or the connection needs, and a
// client being destroyed stops its attachment and log transfers instead of waiting them out.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "FakeWire.h"
#include "QVChatManager.h"
#include "QVChatManagerListener.h"
#include "QVFileMessageBody.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "ScopedHttpTestOverrides.h"
#include "TempDir.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

constexpr std::chrono::seconds kHeld(60);
// Far below the held answer, and the time-outs of the requests (bounded below so that a
// failing test ends).
constexpr std::chrono::seconds kPrompt(5);
// The group the read acknowledgements' look-ups ask for.
constexpr const char* kGroupPath = "/org/app/chatgroups/g1";

class GroupAckNoticeCounter : public QVChatManagerListener {
 public:
  void onUpdateGroupReadAcks() override { ++notices; }
  std::atomic<int> notices{0};
};

class QVClientHeldRequestsTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    QVHttpRequest::TestOverrides overrides;
    overrides.timeoutMs = 30000;
    mShortWaits = std::make_unique<ScopedHttpTestOverrides>(overrides);
    startClient("alice");
  }
  // Alice logged in on a client of the work folder `folder`, obeying the service's debug
  // commands.
  void startClient(const std::string& folder) {
    QVClientSettings settings = testSettings();
    settings.chat.debugCommandSenders = {"service"};
    client = makeClient(makeConfigs(folder), settings);
    logIn(*client, "alice");
    chat = client->chatClient()->getChatManager();
  }
  void TearDown() override {
    rest.releaseDelays();
    client.reset();
    mShortWaits.reset();
  }

  void push(const std::vector<pb::Meta>& metas) {
    ASSERT_TRUE(server.pushMetas(server.connectionOf("alice"), metas));
  }
  // Waits until the REST fake holds a request for the path.
  bool holds(const std::string& path) {
    return eventually([&] {
      for (const FakeHttpRecord& record : rest.requests()) {
        if (record.path == path) return true;
      }
      return false;
    });
  }
  // A read acknowledgement arrives for alice's message 3001 in the group g1, which the
  // client does not know her to be in: the event that handles it waits on the callback
  // thread for the group's description, which the REST fake holds.
  void holdTheGroupLookUpOfAReadAck() {
    rest.answer("*", kGroupPath, FakeHttpAnswer::ok("{}", "application/json").delayed(kHeld));
    auto sent = QVMessage::createSendMessage("alice", "g1",
                                             std::make_shared<QVTextMessageBody>("to all"),
                                             QVMessage::GROUP_CHAT);
    sent->setMsgId("3001");
    sent->setStatus(QVMessage::SUCCESS);
    ASSERT_TRUE(chat->insertMessages({sent}));
    const pb::MessageBody ack = wire::referenceBody(pb::MessageBody::READ_ACK, wire::jid("bob"),
                                                    wire::jid("alice"), 3001);
    push({wire::meta(pb::Meta::CHAT, &ack, 880001, wire::jid("bob"), wire::jid("alice"))});
    ASSERT_TRUE(holds(kGroupPath));
  }
  // How long destroying the client takes.
  std::chrono::steady_clock::duration destroyClient() {
    const auto start = std::chrono::steady_clock::now();
    client.reset();
    return std::chrono::steady_clock::now() - start;
  }

  // Before the client, which may still hold it when a test ends early.
  GroupAckNoticeCounter counter;
  std::unique_ptr<QVClient> client;
  QVChatManager* chat = nullptr;

 private:
  std::unique_ptr<ScopedHttpTestOverrides> mShortWaits;
};

// The read acknowledgement of a message in a group the user is not known to belong to
// makes the chat manager ask the group service about the group on the callback thread.
TEST_F(QVClientHeldRequestsTest, AGroupLookUpForAReadAckHoldsNoListenerLock) {
  ASSERT_NO_FATAL_FAILURE(holdTheGroupLookUpOfAReadAck());

  // The script's thread registers a listener while the look-up waits.
  auto added = std::async(std::launch::async, [&] { chat->addListener(&counter); });
  ASSERT_EQ(added.wait_for(kPrompt), std::future_status::ready);
  // The connection delivers a group read-acknowledgement notice meanwhile.
  push({wire::statisticsMeta(pb::StatisticsBody::REPORT, 880002,
                             "{\"group_ack\":[{\"3001\":\"2\"}]}")});
  EXPECT_TRUE(eventually([&] { return counter.notices.load() == 1; }));
  EXPECT_EQ(rest.requests().back().path, kGroupPath) << "the look-up is still waiting";
  auto removed = std::async(std::launch::async, [&] { chat->removeListener(&counter); });
  ASSERT_EQ(removed.wait_for(kPrompt), std::future_status::ready);
}

// The client's teardown cancels the group request the read acknowledgement's event waits
// on, instead of waiting out its time-out.
TEST_F(QVClientHeldRequestsTest, ADestroyedClientDoesNotWaitForTheGroupLookUpOfAReadAck) {
  ASSERT_NO_FATAL_FAILURE(holdTheGroupLookUpOfAReadAck());
  EXPECT_LT(destroyClient(), kPrompt);
}

struct TransferCase {
  const char* name;
  // The path of the request the REST fake holds.
  const char* path;
  // Starts the transfer; the message it concerns, if any.
  std::function<std::shared_ptr<QVMessage>()> start;
  // What the message says afterwards.
  std::function<void(const QVMessage&)> check;
};

TEST_F(QVClientHeldRequestsTest, ADestroyedClientStopsItsTransfersAtOnce) {
  // Keeps the log, and what it delivers to the capture, alive past each destroyed client.
  const std::unique_ptr<QVClient> bystander = makeClient("bystander");
  const std::string upload = dir.file("report.pdf");
  TempDir::writeFile(upload, std::string(2048, 'r'));
  const std::vector<TransferCase> cases = {
      {"an attachment upload", "/org/app/chatfiles",
       [&] {
         auto message = QVMessage::createSendMessage(
             "alice", "bob", std::make_shared<QVFileMessageBody>(upload, QVMessageBody::FILE),
             QVMessage::CHAT);
         chat->sendMessage(message);
         return message;
       },
       [](const QVMessage& message) { EXPECT_EQ(message.status(), QVMessage::FAIL); }},
      {"an attachment download", "/org/app/chatfiles/f-1",
       [this] {
         auto body = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
         body->setRemotePath("http://files.example/org/app/chatfiles/f-1");
         body->setDisplayName("f.pdf");
         auto message = QVMessage::createReceiveMessage("bob", "alice", body, QVMessage::CHAT,
                                                        "5001");
         chat->updateMessageLocalPath(message);
         chat->downloadMessageAttachments(message);
         return message;
       },
       [](const QVMessage& message) {
         const auto body = message.bodies().at(0)->cast<QVFileMessageBody>();
         EXPECT_EQ(body->downloadStatus(), QVFileMessageBody::FAILED);
       }},
      {"a log upload the service asked for", "/quorvex/logger/chatfiles",
       [this] {
         const pb::MessageBody command = wire::commandBody(
             pb::MessageBody::CHAT, wire::jid("service"), wire::jid("alice"), "qv_upload_log");
         push({wire::meta(pb::Meta::CHAT, &command, 880101, wire::jid("service"),
                          wire::jid("alice"))});
         return nullptr;
       },
       [](const QVMessage&) {}},
  };
  for (const TransferCase& each : cases) {
    SCOPED_TRACE(each.name);
    if (!client) startClient("alice-" + std::to_string(&each - cases.data()));
    rest.answer("*", each.path, FakeHttpAnswer::ok("{}", "application/json").delayed(kHeld));
    const std::shared_ptr<QVMessage> message = each.start();
    ASSERT_TRUE(holds(each.path));
    EXPECT_LT(destroyClient(), kPrompt);
    if (message) each.check(*message);
    rest.releaseDelays();
    rest.clearRequests();
  }
  EXPECT_TRUE(log.contains("downloadAttachments cancelled: 5001"));
  EXPECT_TRUE(log.contains("QVChatManager::uploadLog() return code: -7"));
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// The fake service against the client's own session: what the session sends for an account,
// a login and a message must be what the fake serves, byte for byte, with no script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "ChatHandler.h"
#include "FakeService.h"
#include "FakeWire.h"
#include "Message.h"
#include "MessageBody.h"
#include "MessageBodyContent.h"
#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVPathUtil.h"
#include "QVSessionManager.h"
#include "RecordingConnectionListener.h"
#include "TempDir.h"

namespace quorvex {
namespace test {
namespace {

// The texts of the chat messages a chat client hands its handlers.
class ReceivedTexts : public protocol::ChatHandler {
 public:
  // Keeps only the first content of each body and skips messages without one. The lock guards
  // mTexts against a test waiting in another thread.
  bool handleMessageList(std::vector<protocol::Message*> const& messages, bool,
                         std::string) override {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const protocol::Message* message : messages) {
      const protocol::MessageBody* body = message->messageBody();
      if (body && !body->contents().empty()) mTexts.push_back(body->contents()[0]->text());
    }
    mChanged.notify_all();
    return true;
  }
  void handleGroupReadAckStr(std::string) override {}

  // Texts are kept for good and the predicate runs before the first wait, so a text that came
  // before the call is found at once. False means 20 seconds passed without it.
  bool waitFor(const std::string& text) {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::seconds(20), [&] {
      return std::find(mTexts.begin(), mTexts.end(), text) != mTexts.end();
    });
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::string> mTexts;
};

// One user's session in a work folder of its own, configured for the service.
struct Party {
  // Builds the client from the bottom up: folder, configs, database, config manager, session. The
  // deployment is pointed at the fake before configManager->init receives the configs, and the
  // database is open before the session exists.
  Party(const TempDir& dir, const std::string& name, FakeService& service) : user(name) {
    const std::string work = dir.file(name);
    EXPECT_EQ(::mkdir(work.c_str(), 0700), 0);
    configs = std::make_shared<QVChatConfigs>(work, work, "org#app", 7);
    QVChatPrivateConfigs* deployment = configs->privateConfigs();
    // With DNS off, the addresses set below are the ones meant to be used, so the session talks to
    // the fake on its own ports.
    deployment->setEnableDns(false);
    deployment->setChatServer(service.chatServer());
    deployment->setChatPort(service.chatPort());
    deployment->setRestServer(service.restServer());
    auto paths = std::make_shared<QVPathUtil>(work, "", "");
    database = std::make_shared<QVDatabase>(paths);
    configManager = std::make_shared<QVConfigManager>(database, paths);
    configManager->init(configs);
    EXPECT_TRUE(database->open(name, "", false));
    QVSessionManager::Settings settings;
    // 50000 microseconds are 50 ms.
    settings.receiveStep = std::chrono::microseconds(50000);
    session = std::make_shared<QVSessionManager>(configManager, settings);
    // Both observers are registered before any login, so no early pong, disconnect or message is
    // missed.
    session->addConnectionListener(&listener);
    session->getChatClient()->registerChatHandler(&texts);
  }
  // The session was handed plain pointers to `listener` and `texts`, so the handler is withdrawn
  // and this reference to the session dropped while both members are still alive.
  ~Party() {
    session->getChatClient()->removeChatHandler(&texts);
    session.reset();
  }

  std::string user;
  RecordingConnectionListener listener;
  ReceivedTexts texts;
  std::shared_ptr<QVChatConfigs> configs;
  std::shared_ptr<QVDatabase> database;
  std::shared_ptr<QVConfigManager> configManager;
  std::shared_ptr<QVSessionManager> session;
};

// Parties are locals of the test body and so are destroyed before the service and the folder they
// work in.
class FakeServiceSessionTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeService service{FakeService::Options()};
};

// Runs in stages that build on each other: accounts, a refused login, real logins, a message, a
// kick. Each stage needs the state left by the one before.
TEST_F(FakeServiceSessionTest, AccountsLoginsAMessageAndAKickWithoutAScript) {
  Party alice(dir, "alice", service);
  Party bob(dir, "bob", service);
  // Registered with spaces and a capital, yet the login below uses plain "alice": the name is
  // normalised on the way to the account.
  EXPECT_EQ(alice.session->createAccount("  Alice ", "pw-a")->mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(bob.session->createAccount("bob", "pw-b")->mErrorCode, QVError::NO_ERROR);
  // The repeat carries another password; the later login with "pw-b" shows that the refused call
  // did not replace the first one.
  EXPECT_EQ(bob.session->createAccount("bob", "again")->mErrorCode, QVError::USER_ALREADY_EXISTS);

  // Comes before the good login on the same session, which thereby also shows that a refusal
  // leaves the session usable.
  EXPECT_EQ(bob.session->login("bob", "wrong", QVSessionManager::PASSWORD)->mErrorCode,
            QVError::USERNAME_OR_PASSWORD_WRONG);
  for (Party* party : {&alice, &bob}) {
    const std::string password = party == &alice ? "pw-a" : "pw-b";
    const auto result = party->session->login(party->user, password, QVSessionManager::PASSWORD);
    ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << party->user << " " << result->mDescription;
    // The session goes on talking after login returns, so the test waits for this exchange to
    // finish before it looks at the relay.
    ASSERT_TRUE(party->listener.waitForPongs(1)) << "the unread query after the login";
  }
  EXPECT_TRUE(service.relay().isLoggedIn("alice"));
  EXPECT_TRUE(service.relay().isLoggedIn("bob"));

  // The message enters at the relay in alice's name and not through her session, so what is
  // checked here is bob's receiving side.
  service.relay().relayAs(wire::chatMeta(
      wire::textBody(pb::MessageBody_Type_CHAT, wire::jid("alice"), wire::jid("bob"), "hello"), 1));
  EXPECT_TRUE(bob.texts.waitFor("hello")) << "noticed, synced and handed to the handlers";

  // The return value counts the devices told, here bob's single session. Statistic 2 must reach
  // his listener as a login from another device.
  EXPECT_EQ(service.relay().pushStatistic("bob", 2), 1);
  // Must hold before disconnects()[0] is read, since the list could otherwise be empty.
  ASSERT_TRUE(bob.listener.waitForDisconnects(1));
  EXPECT_EQ(bob.listener.disconnects()[0], QVError::USER_LOGGED_INTO_ANOTHER_DEVICE);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

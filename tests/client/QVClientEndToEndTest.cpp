// The whole core end to end: alice and bob, each a client of their own, create their
// accounts and log in to the fake service (the message server passing messages between
// them as the service does); alice sends "hello" to bob.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FakeService.h"
#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "QVChatClient.h"
#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVChatManagerListener.h"
#include "QVClient.h"
#include "QVConfigManager.h"
#include "QVConversation.h"
#include "QVMessage.h"
#include "QVPathUtil.h"
#include "QVTextMessageBody.h"
#include "RawSqlite.h"
#include "TempDir.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

// The texts of the messages a chat listener receives.
class ReceivedTexts : public QVChatManagerListener {
 public:
  // Keeps one line for each message, in the order given: id, sender and text with blanks between,
  // so that a single comparison checks all three.
  void onReceiveMessages(const Messages& messages) override {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const std::shared_ptr<QVMessage>& message : messages) {
      mReceived.push_back(message->msgId() + " " + message->from() + " " + textOf(*message));
    }
    mChanged.notify_all();
  }
  // False when nothing came in time. The predicate is tested before any waiting, so a message that
  // arrived before this call counts too.
  bool waitForOne() {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, kLongEnough, [&] { return !mReceived.empty(); });
  }
  std::vector<std::string> received() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mReceived;
  }

  // Looks at the first body alone. A message without bodies, or whose first body is no text, gives
  // "", which can't pass for "hello". Static, because the test also reads stored messages with it.
  static std::string textOf(const QVMessage& message) {
    const auto bodies = message.bodies();
    if (bodies.empty()) return "";
    const auto text = std::dynamic_pointer_cast<QVTextMessageBody>(bodies[0]);
    return text ? text->text() : "";
  }

 private:
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::string> mReceived;
};

// How the send ended: 0 for success, else the error's code.
class SendOutcome {
 public:
  // Both lambdas hold a bare `this`: the SendOutcome must still exist when the send ends. A
  // failure told without an error object becomes -1, the same value wait() gives for a time-out.
  std::shared_ptr<QVCallback> callback(const QVCallbackObserverHandle& handle) {
    return std::make_shared<QVCallback>(
        handle, [this] { return finish(QVError::NO_ERROR); },
        [this](std::shared_ptr<QVError> error) { return finish(error ? error->mErrorCode : -1); });
  }
  // -1 when the send did not end in time.
  int wait() {
    std::unique_lock<std::mutex> lock(mMutex);
    // The wait's own result isn't needed: mCode, read under the same lock, tells whether finish()
    // has run.
    mChanged.wait_for(lock, kLongEnough, [&] { return mCode != kPending; });
    return mCode == kPending ? -1 : mCode;
  }

 private:
  // Must differ from every code passed to finish(), or wait() would take an ended send for one
  // still pending. 0 means success and -1 a missing error, so neither would do.
  static constexpr int kPending = -100;
  bool finish(int code) {
    std::lock_guard<std::mutex> lock(mMutex);
    mCode = code;
    mChanged.notify_all();
    return true;
  }
  std::mutex mMutex;
  std::condition_variable mChanged;
  int mCode = kPending;
};

// One folder and one service shared by both parties. The clients are locals of the test body, so
// they are gone before the service stops and the folder is removed.
class QVClientEndToEndTest : public ::testing::Test {
 protected:
  // Returns a client already logged in, with a work folder and device id of its own: "alice" gets
  // the folder alice and "uuid-of-alice". The checks are EXPECTs because gtest's ASSERTs can't be
  // used in a function that returns a value; a failed step therefore still hands back the client.
  std::unique_ptr<QVClient> party(const std::string& name, const std::string& password) {
    const std::string work = dir.file(name);
    // mkdir fails on a folder that exists, so two parties of the same name would be noticed here.
    EXPECT_EQ(::mkdir(work.c_str(), 0700), 0);
    auto configs = std::make_shared<QVChatConfigs>(work, work, "org#app", 7);
    configs->setDeviceUuid("uuid-of-" + name);
    QVChatPrivateConfigs* deployment = configs->privateConfigs();
    deployment->setEnableDns(false);
    deployment->setChatServer(service.chatServer());
    deployment->setChatPort(service.chatPort());
    deployment->setRestServer(service.restServer());
    QVClientSettings settings;
    settings.session.receiveStep = std::chrono::microseconds(50000);
    std::unique_ptr<QVClient> client = QVClient::create(configs, settings);
    EXPECT_EQ(client->createAccount(name, password)->mErrorCode, QVError::NO_ERROR);
    const std::shared_ptr<QVError> result = client->login(name, password);
    EXPECT_EQ(result->mErrorCode, QVError::NO_ERROR) << name << " " << result->mDescription;
    return client;
  }

  // Null for no conversation as well as for several, so a stray second one fails the test instead
  // of being overlooked.
  static std::shared_ptr<QVConversation> only(QVChatManager& chat) {
    const auto conversations = chat.getConversations();
    return conversations.size() == 1 ? conversations[0] : nullptr;
  }

  // Reads the user's database file with SQLite directly, not through the chat manager. The client
  // is asked only for the path and must still exist.
  static std::vector<std::string> storedIds(QVClient& client, const std::string& user) {
    const std::string file =
        client.chatClient()->getConfigManager()->getPathUtil()->dbPathForUser(user);
    return RawSqlite(file).queryColumn("SELECT msgid FROM message;");
  }

  TempDir dir;
  FakeService service{FakeService::Options()};
};

TEST_F(QVClientEndToEndTest, AliceSaysHelloToBob) {
  std::unique_ptr<QVClient> alice = party("alice", "pw-a");
  std::unique_ptr<QVClient> bob = party("bob", "pw-b");
  ReceivedTexts bobHears;
  QVChatManager* bobChat = bob->chatClient()->getChatManager();
  QVChatManager* aliceChat = alice->chatClient()->getChatManager();
  // Registered before alice sends, so the message can't arrive unheard.
  bobChat->addListener(&bobHears);

  QVCallbackObserverHandle handle;
  SendOutcome outcome;
  std::shared_ptr<QVMessage> hello = QVMessage::createSendMessage(
      "alice", "bob", std::make_shared<QVTextMessageBody>("hello"), QVMessage::CHAT);
  // Set before sendMessage(), or a quick answer could come with no callback to tell.
  hello->setCallback(outcome.callback(handle));
  aliceChat->sendMessage(hello);
  ASSERT_EQ(outcome.wait(), QVError::NO_ERROR);
  ASSERT_TRUE(bobHears.waitForOne());
  // Taken once the send has succeeded. This one id is then expected in bob's listener, in both
  // conversations and in both database files.
  const std::string id = hello->msgId();
  EXPECT_EQ(bobHears.received(), std::vector<std::string>{id + " alice hello"});

  struct Side {
    QVClient& client;
    QVChatManager& chat;
    const char* user;
    const char* peer;
  };
  // A conversation carries the other party's name: alice's is "bob", bob's is "alice". Both must
  // end in the same message.
  for (const Side& side : {Side{*alice, *aliceChat, "alice", "bob"},
                           Side{*bob, *bobChat, "bob", "alice"}}) {
    SCOPED_TRACE(side.user);
    const std::shared_ptr<QVConversation> conversation = only(side.chat);
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->conversationId(), side.peer);
    ASSERT_NE(conversation->latestMessage(), nullptr);
    EXPECT_EQ(conversation->latestMessage()->msgId(), id);
    EXPECT_EQ(ReceivedTexts::textOf(*conversation->latestMessage()), "hello");
  }
  // bobHears is declared after bob and so destroyed before him; the chat manager must not keep a
  // pointer to it.
  bobChat->removeListener(&bobHears);
  alice->logout();
  bob->logout();
  EXPECT_EQ(storedIds(*alice, "alice"), std::vector<std::string>{id});
  EXPECT_EQ(storedIds(*bob, "bob"), std::vector<std::string>{id});
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// Users taking turns on one client: what alice's session leaves queued, what script asks of
// the group manager once she has logged out, and what her requests answered only after bob
// logged in bring, find nothing of the next user's to change; bob's joined groups are read
// from his own database. A login that fails once its file was open leaves nothing it loaded
// to the next login, what is left of a page of alice's when her logout began reaches nobody,
// a page her logout kept from being stored leaves nothing for bob's pages to skip, and the
// events of her pages that still wait on the callback thread reach neither his file nor his
// listeners.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "FakeServerScript.h"
#include "FakeWire.h"
#include "HeldConnectionThread.h"
#include "MUCBody.h"
#include "QVChatClientImpl.h"
#include "QVChatManager.h"
#include "QVChatManagerListener.h"
#include "QVChatroomManager.h"
#include "QVConfigManager.h"
#include "QVContactManager.h"
#include "QVConversation.h"
#include "QVGroupManager.h"
#include "QVPathUtil.h"
#include "RawSqlite.h"
#include "RecordingConnection.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// The ids of the messages a chat listener is told of as received.
class ReceivedIds : public QVChatManagerListener {
 public:
  void onReceiveMessages(const Messages& messages) override {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const std::shared_ptr<QVMessage>& message : messages) mIds.push_back(message->msgId());
  }
  Names ids() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mIds;
  }

 private:
  std::mutex mMutex;
  Names mIds;
};

class QVClientUserSwitchTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    answerTokens();
    QVClientSettings settings = testSettings();
    settings.session.connectionMaker = journal->maker();
    impl = std::make_unique<QVChatClientImpl>(settings);
    impl->init(makeConfigs("device"));
    groups = impl->getGroupManager();
  }
  void TearDown() override { impl.reset(); }

  void logIn(const std::string& user) {
    const std::shared_ptr<QVError> result =
        impl->login(user, kPassword, QVSessionManager::PASSWORD);
    ASSERT_EQ(result->mErrorCode, QVError::NO_ERROR) << result->mDescription;
  }
  // A login of the user on a thread of its own, for a test that holds something while it runs.
  std::future<int> logInMeanwhile(const std::string& user) {
    return std::async(std::launch::async, [this, user] {
      return impl->login(user, kPassword, QVSessionManager::PASSWORD)->mErrorCode;
    });
  }
  // The code that login returns (bounded); -1 when it did not return in time.
  static int codeOf(std::future<int>& login) {
    if (login.wait_for(kLongEnough) != std::future_status::ready) return -1;
    return login.get();
  }
  // The logged-in user is in the group: it is among the joined groups and in the user's file.
  void join(const std::string& id) { groups->insertMyGroup(groups->groupWithId(id)); }
  Names joinedIds() {
    QVError error;
    Names ids;
    for (const std::shared_ptr<QVGroup>& group : groups->allMyGroups(error)) {
      ids.push_back(group->groupId());
    }
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    return ids;
  }
  // The user's database file.
  std::string fileOf(const std::string& user) {
    return impl->getConfigManager()->getPathUtil()->dbPathForUser(user);
  }
  Names storedIds(const std::string& user, const char* column = "groupid",
                  const char* table = "'group'") {
    return RawSqlite(fileOf(user)).queryColumn(std::string("SELECT ") + column + " FROM " + table +
                                       " ORDER BY " + column);
  }

  // alice in group "ga" logs out while an event of her other device (she joined "ga" there)
  // waits on the callback thread; after the logout script asks to leave "ga", the way the
  // binding's leaveGroup does; then the event runs.
  void aliceLeavesSomethingBehind() {
    logIn("alice");
    join("ga");
    ASSERT_EQ(joinedIds(), Names{"ga"});
    {
      TaskQueueHold hold(*impl->getSessionManager()->getCallbackThread());
      ASSERT_TRUE(hold.started());
      // Standing in for the connection thread.
      groups->handleMultiDevicesGroupEvent(protocol::MUCBody::JOIN, "ga", {});
      impl->logout();
      QVError error;
      groups->leaveGroup("ga", error);
      EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
    }
    ASSERT_TRUE(TaskQueueHold(*impl->getSessionManager()->getCallbackThread()).started());
  }

  // A one-to-one text of `from`'s to alice.
  static pb::Meta textToAlice(const char* from, unsigned long long id) {
    return wire::chatMeta(
        wire::textBody(pb::MessageBody_Type_CHAT, wire::jid(from), wire::jid("alice"), "hi"), id);
  }
  // bob's message to alice on her connection: one unread in the conversation "bob".
  void receiveFromBob() {
    ASSERT_TRUE(server.pushMetas(server.connectionOf("alice"), {textToAlice("bob", 5001)}));
    ASSERT_TRUE(eventually([&] {
      const std::shared_ptr<QVConversation> conversation =
          impl->getChatManager()->conversationWithType("bob", QVConversation::CHAT, false);
      return conversation && conversation->unreadMessagesCount() == 1;
    }));
  }
  std::shared_ptr<QVConversation> listedConversation(const std::string& id) {
    for (const std::shared_ptr<QVConversation>& each :
         impl->getChatManager()->getConversations()) {
      if (each->conversationId() == id) return each;
    }
    return nullptr;
  }
  // A login of the user that the server refuses once the file is open; while it waits, the
  // conversation list is loaded and a joined group looked up, from that file.
  void failALoginWithItsCachesLoaded(const std::string& user) {
    const int connection = server.connectionCount();
    server.setScript(connection, ConnectionScript().provisionAnswers({answer::silence()}));
    auto failed = logInMeanwhile(user);
    ASSERT_TRUE(server.waitUntil([connection](const std::vector<ReceivedFrame>& frames) {
      for (const ReceivedFrame& frame : frames) {
        if (frame.connection == connection && frame.provision) return true;
      }
      return false;
    }));
    impl->getChatManager()->getConversations();
    groups->joinedGroupById("ga");
    ASSERT_TRUE(server.push(connection, answer::provisionCode(2)));
    ASSERT_EQ(codeOf(failed), QVError::USERNAME_OR_PASSWORD_WRONG);
  }

  // The logged-in user's conversation of the group "g".
  std::shared_ptr<QVConversation> groupG() {
    return impl->getChatManager()->conversationWithType("g", QVConversation::GROUP_CHAT, true);
  }
  static pb::Meta fromCarolInG(unsigned long long id) {
    return wire::chatMeta(
        wire::textBody(pb::MessageBody_Type_GROUPCHAT, wire::jid("carol"), wire::jid("g"), "hi"),
        id);
  }
  // carol's recall of 6001, as the server hands it to every member of "g" under one id.
  static pb::Meta recallOfCarols6001() {
    return wire::chatMeta(wire::referenceBody(pb::MessageBody_Type_RECALL, wire::jid("carol"),
                                              wire::jid("g"), 6001),
                          7001);
  }
  void receiveInG(const std::string& user, unsigned long long id) {
    ASSERT_TRUE(server.pushMetas(server.connectionOf(user), {fromCarolInG(id)}));
    ASSERT_TRUE(eventually([&] { return groupG()->loadMessage(std::to_string(id)) != nullptr; }));
  }

  // carol's text to alice.
  static pb::Meta textToAlice(unsigned long long id) {
    return wire::chatMeta(
        wire::textBody(pb::MessageBody_Type_CHAT, wire::jid("carol"), wire::jid("alice"), "hi"),
        id);
  }
  // alice's page, ending with a text, reaches her while the callback thread is busy (as with
  // a group look-up of an earlier event): its events wait there, posted once the text is
  // stored, while she logs out and bob logs in; then they run. Returns once they have.
  void switchToBobWhileAlicesPageWaits(const std::vector<pb::Meta>& page) {
    const std::shared_ptr<QVSessionManager> session = impl->getSessionManager();
    const std::string text = std::to_string(page.back().id());
    {
      TaskQueueHold hold(*session->getCallbackThread());
      ASSERT_TRUE(hold.started());
      ASSERT_TRUE(server.pushMetas(server.connectionOf("alice"), page));
      ASSERT_TRUE(
          eventually([&] { return storedIds("alice", "msgid", "message") == Names{text}; }));
      impl->logout();
      auto bob = logInMeanwhile("bob");
      EXPECT_TRUE(eventually([&] { return session->isLoggedIn(); }));
      hold.release();
      ASSERT_EQ(codeOf(bob), QVError::NO_ERROR);
    }
    ASSERT_TRUE(TaskQueueHold(*session->getCallbackThread()).started());
  }

  std::shared_ptr<ConnectionJournal> journal = std::make_shared<ConnectionJournal>();
  std::unique_ptr<QVChatClientImpl> impl;
  QVGroupManager* groups = nullptr;
};

TEST_F(QVClientUserSwitchTest, TheNextUsersJoinedGroupsAreHisOwn) {
  logIn("bob");
  join("gb");
  impl->logout();
  aliceLeavesSomethingBehind();

  logIn("bob");
  EXPECT_EQ(joinedIds(), Names{"gb"});
  EXPECT_EQ(storedIds("bob"), Names{"gb"});
  EXPECT_EQ(storedIds("alice"), Names{"ga"});
}

// A request of alice's that the service answers only once bob has logged in.
TEST_F(QVClientUserSwitchTest, WhatARequestAnsweredAfterTheLogoutBringsIsNotTheNextUsers) {
  const auto json = [](const std::string& body) {
    return FakeHttpAnswer::ok(body, "application/json").delayed(std::chrono::seconds(60));
  };
  const std::string member =
      R"({"data":[{"id":"ID","name":"n","permission":"member","roles":[]}]})";
  const auto record = [&member](const std::string& id) {
    std::string text = member;
    text.replace(text.find("ID"), 2, id);
    return text;
  };
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    FakeHttpAnswer answer;
    std::function<void()> request;
  };
  const std::vector<Case> cases = {
      {"a group's specification", "GET", "/org/app/chatgroups/ga", json(record("ga")),
       [this] {
         QVError error;
         groups->fetchGroupSpecification("ga", error, false);
         EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
       }},
      {"a leave of a group both are in", "DELETE", "/org/app/chatgroups/gx/quit",
       json(R"({"data":{"result":true}})"),
       [this] {
         QVError error;
         groups->leaveGroup("gx", error);
       }},
      {"a join of an open public group", "POST", "/org/app/chatgroups/gp/apply",
       json(R"({"data":{"result":true}})"),
       [this] {
         QVError error;
         groups->joinPublicGroup("gp", error);
       }},
      {"a chat room's specification", "GET", "/org/app/chatrooms/ra", json(record("ra")),
       [this] {
         QVError error;
         impl->getChatroomManager()->fetchChatroomSpecification("ra", error, false);
         EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
       }},
  };
  logIn("bob");
  join("gb");
  join("gx");
  impl->logout();
  // The public group alice joins: open, with room.
  rest.answer("GET", "/org/app/chatgroups/gp",
              FakeHttpAnswer::ok(R"({"data":[{"id":"gp","public":true,"membersonly":false,)"
                                 R"("maxusers":200,"affiliations_count":1,"roles":[]}]})",
                                 "application/json"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logIn("alice");
    join("gx");
    rest.answer(c.method, c.path, c.answer);
    auto request = std::async(std::launch::async, c.request);
    ASSERT_TRUE(eventually([&] {
      for (const FakeHttpRecord& sent : rest.requests()) {
        if (sent.method == c.method && sent.path == c.path) return true;
      }
      return false;
    }));
    impl->logout();
    logIn("bob");
    rest.releaseDelays();
    ASSERT_EQ(request.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    request.get();
    EXPECT_EQ(joinedIds(), (Names{"gb", "gx"}));
    EXPECT_FALSE(impl->getChatroomManager()->joinedChatroomById("ra"));
    EXPECT_EQ(storedIds("bob"), (Names{"gb", "gx"}));
    EXPECT_EQ(storedIds("bob", "chatroomid", "chatroom"), Names{});
    impl->logout();
    rest.clearRequests();
  }
}

TEST_F(QVClientUserSwitchTest, ANextUserWithoutGroupsHasNone) {
  aliceLeavesSomethingBehind();

  logIn("bob");
  EXPECT_EQ(joinedIds(), Names{});
  EXPECT_EQ(storedIds("bob"), Names{});
}

// alice's other device joined "ga", and her connection reads that event only once her
// logout has begun: the logout queued the connection's close behind the receive step that
// was under way. The group service's answer to the look-up the join makes comes only once
// bob is logged in, when a join run under him would land in his groups and his file.
TEST_F(QVClientUserSwitchTest, AnEventReadAfterTheLogoutBeganIsNobodys) {
  logIn("bob");
  join("gb");
  impl->logout();
  logIn("alice");
  rest.answer("*", "/org/app/chatgroups/ga",
              {FakeHttpAnswer::ok("{}", "application/json").delayed(kLongEnough),
               FakeHttpAnswer::ok("{}", "application/json")});
  journal->pauseNextReceive();
  ASSERT_TRUE(journal->waitForPausedReceive());
  ASSERT_TRUE(server.pushMetas(server.connectionOf("alice"),
                               {wire::mucMeta(pb::MUCBody::JOIN, wire::jid("ga"),
                                              wire::jid("alice", "", "pc"), {}, 81)}));
  impl->logout();
  journal->resumeReceiving();

  // Taken before: the accessor waits for a running login.
  const std::shared_ptr<QVSessionManager> session = impl->getSessionManager();
  auto bob = logInMeanwhile("bob");
  EXPECT_TRUE(eventually([&] { return session->isLoggedIn(); }));
  rest.releaseDelays();
  ASSERT_EQ(codeOf(bob), QVError::NO_ERROR);
  ASSERT_TRUE(TaskQueueHold(*session->getCallbackThread()).started());
  EXPECT_EQ(joinedIds(), Names{"gb"});
  EXPECT_EQ(storedIds("bob"), Names{"gb"});
  EXPECT_TRUE(log.contains("Parser::parse: frames read after their session ended are dropped"));
}

// alice's logout begins as the chat manager takes a page (carol's recall of 6001 and a text in
// "g"), and closes her file: the text cannot be stored, so the page is not kept, and the
// recall, handled already, would be skipped when the page comes again. bob, in "g" too, gets
// the same recall: it takes 6001 out of his file.
TEST_F(QVClientUserSwitchTest, WhatAPageOfTheLastUserHandledIsNotSkippedForTheNext) {
  logIn("bob");
  receiveInG("bob", 6001);
  impl->logout();
  logIn("alice");
  const std::shared_ptr<QVSessionManager> session = impl->getSessionManager();
  {
    HeldConnectionThread held(*session, server, server.connectionOf("alice"),
                              {recallOfCarols6001(), fromCarolInG(7002)}, impl->getChatManager());
    ASSERT_TRUE(held.started());
    impl->logout();
  }
  ASSERT_TRUE(eventually([&] {
    return log.contains("QVChatManager::storeBatch: 1 received messages could not be stored") &&
           log.contains("ChatClient::handleSync: the session ended during a page");
  }));

  logIn("bob");
  ASSERT_TRUE(groupG()->loadMessage("6001"));
  ASSERT_TRUE(server.pushMetas(server.connectionOf("bob"), {recallOfCarols6001()}));
  receiveInG("bob", 7003);
  EXPECT_FALSE(groupG()->loadMessage("6001")) << "carol's recall was skipped";
}

// alice's connection is still handling a page (an event, then carol's text to her) when her
// logout begins, and bob's login has opened his file by the time the text's turn comes: the
// rest of the page is hers, and reaches no handler; bob's file holds nothing of it.
TEST_F(QVClientUserSwitchTest, WhatIsLeftOfAPageWhenTheLogoutBeganIsNobodys) {
  logIn("alice");
  const std::shared_ptr<QVSessionManager> session = impl->getSessionManager();
  std::future<int> bob;
  {
    HeldConnectionThread held(*session, server, server.connectionOf("alice"),
                              {textToAlice("carol", 7101)});
    ASSERT_TRUE(held.started());
    impl->logout();
    const size_t connects = log.count("Calling connect...");
    bob = logInMeanwhile("bob");
    // His file is open once his login asks for its connect, which waits behind the hold.
    ASSERT_TRUE(eventually([&] { return log.count("Calling connect...") > connects; }));
  }
  ASSERT_EQ(codeOf(bob), QVError::NO_ERROR);
  impl->logout();
  EXPECT_EQ(
      RawSqlite(fileOf("bob")).queryInt("SELECT count(*) FROM message WHERE msgid = '7101'"), 0);
  EXPECT_TRUE(log.contains("ChatClient::handleSync: the session ended during a page"));
}

// The chat manager is inside a page of alice's (carol's text 7201, a delivery acknowledgement,
// carol's text 7202) when her logout begins: 7201 is stored, and the delivery acknowledgement
// it asks for is on its way. By the time the page's rest is handled bob's login has opened his
// file: 7202 is alice's, and lands in neither file (the page, not acknowledged, brings it to
// her next login).
TEST_F(QVClientUserSwitchTest, WhatIsLeftOfAPageTheChatManagerHandlesIsNotTheNextUsers) {
  impl->getConfigManager()->getChatConfigs()->setRequireDeliveryAck(true);
  logIn("alice");
  const int connection = server.connectionOf("alice");
  ASSERT_TRUE(server.waitUntil([&](const std::vector<ReceivedFrame>& frames) {
    for (const ReceivedFrame& frame : frames) {
      if (frame.connection == connection && frame.unread) return true;
    }
    return false;
  }));
  const pb::Meta ack = wire::chatMeta(
      wire::referenceBody(pb::MessageBody_Type_DELIVER_ACK, wire::jid("carol"), wire::jid("alice"),
                          42),
      7203);
  const std::string aliceFile = fileOf("alice");
  const std::string bobFile = fileOf("bob");
  const auto count = [](const std::string& file, const char* id) {
    return RawSqlite(file).queryInt(std::string("SELECT count(*) FROM message WHERE msgid = '") +
                                    id + "'");
  };
  const std::shared_ptr<QVSessionManager> session = impl->getSessionManager();
  auto gate = std::make_shared<Gate>();
  journal->holdNextSendAt(gate);
  ASSERT_TRUE(server.pushMetas(connection,
                               {textToAlice("carol", 7201), ack, textToAlice("carol", 7202)}));
  ASSERT_TRUE(journal->waitForHeldSend());
  ASSERT_EQ(count(aliceFile, "7201"), 1) << "the send held is not 7201's acknowledgement";
  impl->logout();
  const size_t connects = log.count("Calling connect...");
  auto bob = logInMeanwhile("bob");
  // His file is open once his login asks for its connect, which waits behind the page.
  const bool opened = eventually([&] { return log.count("Calling connect...") > connects; });
  gate->open();
  ASSERT_TRUE(opened);
  ASSERT_EQ(codeOf(bob), QVError::NO_ERROR);
  impl->logout();
  EXPECT_EQ(count(bobFile, "7202"), 0);
  EXPECT_EQ(count(bobFile, "7201"), 0);
  EXPECT_EQ(count(aliceFile, "7202"), 0);
}

// carol's text to alice is stored, and its event waits on the callback thread while alice
// logs out and bob logs in. Once it runs it is nobody's: bob gets no conversation of carol's,
// in memory or in his file, and no listener hears of the text.
TEST_F(QVClientUserSwitchTest, AReceivedTextWaitingOnTheCallbackThreadIsNotTheNextUsers) {
  ReceivedIds heard;
  impl->getChatManager()->addListener(&heard);
  logIn("alice");
  switchToBobWhileAlicesPageWaits({textToAlice(5101)});
  impl->getChatManager()->removeListener(&heard);
  EXPECT_EQ(heard.ids(), Names{});
  EXPECT_EQ(listedConversation("carol"), nullptr);
  // The conversation writes queued reach the file before it closes.
  impl->logout();
  EXPECT_EQ(storedIds("bob", "id", "conversation"), Names{});
  EXPECT_EQ(storedIds("alice", "msgid", "message"), Names{"5101"});
}

// dave takes alice off his contacts; the event waits on the callback thread while she logs
// out and bob, dave's contact too, logs in. Once it runs it is nobody's: dave stays bob's
// contact, in memory and in his file.
TEST_F(QVClientUserSwitchTest, AContactEventWaitingOnTheCallbackThreadIsNotTheNextUsers) {
  logIn("bob");
  ASSERT_TRUE(server.pushMetas(server.connectionOf("bob"),
                               {wire::rosterMeta(pb::RosterBody::ACCEPT, wire::jid("dave"),
                                                 {wire::jid("bob")}, 8101)}));
  ASSERT_TRUE(
      eventually([&] { return storedIds("bob", "username", "contact") == Names{"dave"}; }));
  impl->logout();

  logIn("alice");
  switchToBobWhileAlicesPageWaits(
      {wire::rosterMeta(pb::RosterBody::REMOVE, wire::jid("dave"), {wire::jid("alice")}, 8102),
       textToAlice(8103)});
  QVError error;
  EXPECT_EQ(impl->getContactManager()->allContacts(error), Names{"dave"});
  impl->logout();
  EXPECT_EQ(storedIds("bob", "username", "contact"), Names{"dave"});
}

TEST_F(QVClientUserSwitchTest, AfterAFailedLoginTheUsersListWritesIntoHerFile) {
  logIn("alice");
  receiveFromBob();
  impl->logout();
  failALoginWithItsCachesLoaded("alice");

  logIn("alice");
  const std::shared_ptr<QVConversation> bob = listedConversation("bob");
  ASSERT_TRUE(bob);
  ASSERT_EQ(bob->unreadMessagesCount(), 1);
  EXPECT_TRUE(bob->markAllMessagesAsRead(true));
  EXPECT_EQ(bob->unreadMessagesCount(), 0);
  // The queued mark reaches the file before it closes.
  impl->logout();
  EXPECT_EQ(RawSqlite(fileOf("alice")).queryInt(
                "SELECT count(*) FROM message WHERE conversation = 'bob' AND isread = 0"),
            0);
}

TEST_F(QVClientUserSwitchTest, TheNextUserSeesNothingAFailedLoginLoaded) {
  logIn("alice");
  join("ga");
  receiveFromBob();
  impl->logout();
  failALoginWithItsCachesLoaded("alice");

  logIn("bob");
  EXPECT_EQ(joinedIds(), Names{});
  EXPECT_EQ(listedConversation("bob"), nullptr);
  EXPECT_TRUE(impl->getChatManager()->getConversations().empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex

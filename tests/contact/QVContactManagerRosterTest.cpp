// The contact operations against the fake message server: what each one sends (decoded
// from the bytes the server received, with the generated classes), what ends its wait, the
// codes of the operations that cannot be sent, and the conversation of a deleted contact.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ContactFixture.h"
#include "FakeWire.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;
using Operation = std::function<void(QVContactManager&, QVError&)>;

// Every contact operation of the interface, about the user bob.
std::vector<Operation> everyOperationOnBob() {
  // The lambdas take the manager as a parameter instead of capturing one, so a test can run the
  // list against whichever manager its fixture holds at that moment. Each call uses a name that
  // can be sent, so a failure comes from the state of the session or the server's answer.
  return {
      [](QVContactManager& m, QVError& e) { m.inviteContact("bob", "r", e); },
      [](QVContactManager& m, QVError& e) { m.deleteContact("bob", e, false); },
      [](QVContactManager& m, QVError& e) { m.acceptInvitation("bob", e); },
      [](QVContactManager& m, QVError& e) { m.declineInvitation("bob", e); },
      [](QVContactManager& m, QVError& e) { m.saveBlackList({"bob"}, e); },
      [](QVContactManager& m, QVError& e) { m.addToBlackList("bob", false, e); },
      [](QVContactManager& m, QVError& e) { m.removeFromBlackList("bob", e); },
  };
}

// The operations block until they are confirmed, refused, ended or timed out. Tests that hold the
// confirmation back therefore run the operation on a second thread and call pushEvent from the
// test's own thread.
class QVContactManagerRosterTest : public ContactFixture {
 protected:
  // Pushes the server's event of `operation` about `user` to the client.
  void pushEvent(pb::RosterBody_Operation operation, const std::string& user,
                 const std::string& version = "v9") {
    // A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(server.pushMetas(server.connectionOf(kUser),
                                 {wire::rosterMeta(operation, wire::jid(user), {wire::jid(kUser)},
                                                   ++eventId, version)}));
  }

  // Incremented before use, so the first pushed event carries 5001 and no two events of a test
  // share an id. GoogleTest builds a new fixture for each test, so the count starts over every
  // time.
  unsigned long long eventId = 5000;
};

// One row: the call to make, then the fields its body must have when decoded from the bytes on the
// server.
struct Sent {
  const char* name;
  Operation run;
  pb::RosterBody_Operation operation;
  Names targets;
  std::string reason;
  bool biDirection;
};

TEST_F(QVContactManagerRosterTest, EachOperationSendsOneContactOperationAndEndsWithItsConfirmation) {
  // The rows share one server and one store, so their order decides the block rows checked at the
  // end: a, b and c are added, the empty list removes none of them, bob is added and the last row
  // takes him out again. Moving "unblock" ahead of the bob rows would leave him in.
  const std::vector<Sent> cases = {
      {"invite", [](QVContactManager& m, QVError& e) { m.inviteContact("bob", "hi bob", e); },
       pb::RosterBody::ADD, {"bob"}, "hi bob", false},
      {"delete", [](QVContactManager& m, QVError& e) { m.deleteContact("bob", e, true); },
       pb::RosterBody::REMOVE, {"bob"}, "", false},
      {"accept", [](QVContactManager& m, QVError& e) { m.acceptInvitation("bob", e); },
       pb::RosterBody::ACCEPT, {"bob"}, "", false},
      {"decline", [](QVContactManager& m, QVError& e) { m.declineInvitation("bob", e); },
       pb::RosterBody::DECLINE, {"bob"}, "", false},
      {"block three",
       [](QVContactManager& m, QVError& e) { m.saveBlackList({"a", "b", "c"}, e); },
       pb::RosterBody::BAN, {"a", "b", "c"}, "", false},
      {"block nobody", [](QVContactManager& m, QVError& e) { m.saveBlackList({}, e); },
       pb::RosterBody::BAN, {}, "", false},
      {"block both ways",
       [](QVContactManager& m, QVError& e) { m.addToBlackList("bob", true, e); },
       pb::RosterBody::BAN, {"bob"}, "", true},
      {"block one way",
       [](QVContactManager& m, QVError& e) { m.addToBlackList("bob", false, e); },
       pb::RosterBody::BAN, {"bob"}, "", false},
      {"unblock", [](QVContactManager& m, QVError& e) { m.removeFromBlackList("bob", e); },
       pb::RosterBody::ALLOW, {"bob"}, "", false},
  };
  // The server's list grows over the whole loop. Comparing its size with ++sent shows that each
  // call added exactly one operation, and makes back() the one just sent.
  size_t sent = 0;
  for (const Sent& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a failure, so the NO_ERROR below must have been written by the operation.
    QVError error(QVError::GENERAL_ERROR, "");
    c.run(*contacts, error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    const std::vector<pb::RosterBody> operations = RosterServerScript::operations(server);
    ASSERT_EQ(operations.size(), ++sent);
    const pb::RosterBody& body = operations.back();
    EXPECT_EQ(body.operation(), c.operation);
    EXPECT_EQ(RosterServerScript::targetsOf(body), c.targets);
    // The has_ checks tell an unset field from one that was set to an empty text. For "block
    // nobody" there is no target and the loop does not run; the comparison of the targets covers
    // that row.
    for (const pb::JID& target : body.to()) {
      EXPECT_EQ(target.app_key(), "org#app");
      EXPECT_FALSE(target.has_domain());
      EXPECT_FALSE(target.has_client_resource());
    }
    EXPECT_EQ(body.reason(), c.reason);
    EXPECT_EQ(body.bi_direction(), c.biDirection);
  }
  // The operations change nothing themselves; the events did.
  EXPECT_EQ(blockRows(), (Names{"a", "b", "c"}));
}

TEST_F(QVContactManagerRosterTest, WhatCannotBeSentIsRefusedBeforeAnythingIsSent) {
  struct Refused {
    const char* name;
    Operation run;
    int code;
  };
  // saveBlackList has no row here because its empty list is a valid request, as the test above
  // shows.
  const std::vector<Refused> cases = {
      {"invite nobody", [](QVContactManager& m, QVError& e) { m.inviteContact("", "r", e); }, 101},
      {"invite oneself",
       [](QVContactManager& m, QVError& e) { m.inviteContact(kUser, "r", e); }, 101},
      {"delete nobody", [](QVContactManager& m, QVError& e) { m.deleteContact("", e, false); },
       101},
      {"accept nobody", [](QVContactManager& m, QVError& e) { m.acceptInvitation("", e); }, 101},
      {"decline nobody", [](QVContactManager& m, QVError& e) { m.declineInvitation("", e); }, 101},
      {"block nobody", [](QVContactManager& m, QVError& e) { m.addToBlackList("", true, e); },
       101},
      {"unblock nobody", [](QVContactManager& m, QVError& e) { m.removeFromBlackList("", e); },
       101},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    QVError error(QVError::GENERAL_ERROR, "");
    c.run(*contacts, error);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(error.mDescription, "Username is illegal");
  }
  // The logout comes after the name cases, so those are refused for the name while the session is
  // still logged in. The second loop then uses the valid name bob, which leaves the missing login
  // as the reason.
  session->logout();
  for (const Operation& run : everyOperationOnBob()) {
    QVError error;
    run(*contacts, error);
    EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  }
  // Covers both loops: none of the 7 + 7 calls reached the server, and neither refused deletion of
  // bob or of nobody touched a conversation.
  EXPECT_TRUE(RosterServerScript::operations(server).empty());
  EXPECT_TRUE(chat.calls().empty());
}

TEST_F(QVContactManagerRosterTest, ADeletionReturnsOnceTheRowIsGoneAndTheListenersHeard) {
  storeContacts({"bob", "carol"});
  QVError error;
  // The last argument says whether the conversation is kept: false removes it with its messages,
  // true leaves it alone.
  contacts->deleteContact("bob", error, false);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // No waiting here: the return itself says both are done.
  EXPECT_EQ(contactRows(), Names{"carol"});
  EXPECT_EQ(listener.calls(), Names{"deleted bob"});
  EXPECT_EQ(chat.calls(), Names{"removeConversation bob with messages"});
  contacts->deleteContact("carol", error, true);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // Still the one call made for bob; carol's deletion added none.
  EXPECT_EQ(chat.calls().size(), 1u);
}

TEST_F(QVContactManagerRosterTest, AnEventNamingTheUserAsTheServiceSpellsItConfirms) {
  storeContacts({"bob"});
  // Status 0 without a confirming event: the server accepts the operation, and its wait stays open
  // until the test pushes an event.
  roster.answerWith({0, false});
  QVError error(QVError::GENERAL_ERROR, "");
  const auto started = std::chrono::steady_clock::now();
  std::thread remove([&] { contacts->deleteContact("Bob", error, false); });
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
  // The request keeps the caller's spelling, while the row and the conversation below go by the
  // event's "bob". The match between the two has to ignore case.
  EXPECT_EQ(RosterServerScript::targetsOf(RosterServerScript::operations(server)[0]),
            Names{"Bob"});
  pushEvent(pb::RosterBody::REMOVE, "bob");
  remove.join();
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // Well before the wait of kConfirmationWaitMs would have run out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10000));
  EXPECT_EQ(contactRows(), Names{});
  EXPECT_EQ(chat.calls(), Names{"removeConversation bob with messages"});
}

TEST_F(QVContactManagerRosterTest, ALogoutEndsTheOperationsStillWaiting) {
  roster.answerWith({0, false});
  QVError error;
  const auto started = std::chrono::steady_clock::now();
  std::thread accept([&] { contacts->acceptInvitation("bob", error); });
  // Without this wait the logout could come first, and the acceptance would be refused unsent with
  // the same USER_NOT_LOGGED_IN, proving nothing about an operation that is already waiting.
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
  // As the client logs out: the session first, then the managers.
  session->logout();
  contacts->onDestroy();
  accept.join();
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10000));
}

TEST_F(QVContactManagerRosterTest, AnOperationNobodyConfirmsTimesOutAndKeepsTheConversation) {
  makeContacts(300);
  storeContacts({"bob"});
  roster.answerWith({0, false});
  QVError error;
  // Passing false asks for the conversation to go, so the empty call list below shows that this
  // happens only after a confirmation.
  contacts->deleteContact("bob", error, false);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_RESPONSE_TIMEOUT);
  EXPECT_EQ(error.mDescription, "Server response timeout");
  EXPECT_TRUE(chat.calls().empty());
  EXPECT_EQ(contactRows(), Names{"bob"});
}

TEST_F(QVContactManagerRosterTest, ARefusalEndsTheOperationAtOnce) {
  roster.answerWith({7, true});
  const std::vector<Operation> operations = everyOperationOnBob();
  for (const Operation& run : operations) {
    const auto started = std::chrono::steady_clock::now();
    QVError error;
    run(*contacts, error);
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
    // Well before the wait of kConfirmationWaitMs would have run out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10000));
  }
  EXPECT_TRUE(chat.calls().empty());
  // One line for each operation in the list. That there are seven of them and the status is also 7
  // is a coincidence.
  EXPECT_EQ(log.count("refused by the server, status code: 7"), operations.size());
}

TEST_F(QVContactManagerRosterTest, TwoAcceptancesAtOnceEachEndWithTheirOwnEvent) {
  // b's acceptance is never confirmed: it must time out, whatever a's event does.
  makeContacts(2000);
  roster.answerWith({0, false});
  QVError errorA;
  QVError errorB;
  std::thread acceptA([&] { contacts->acceptInvitation("a", errorA); });
  std::thread acceptB([&] { contacts->acceptInvitation("b", errorB); });
  // Both operations must be waiting before a's event arrives; otherwise the event could not show
  // that it leaves b's wait alone.
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 2));
  pushEvent(pb::RosterBody::ACCEPT, "a");
  acceptA.join();
  acceptB.join();
  EXPECT_EQ(errorA.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(errorB.mErrorCode, QVError::SERVER_RESPONSE_TIMEOUT);
  EXPECT_EQ(contactRows(), Names{"a"});
}

TEST_F(QVContactManagerRosterTest, AnEventAboutAnyOfTheBlockedUsersEndsTheirOperation) {
  roster.answerWith({0, false});
  QVError error(QVError::GENERAL_ERROR, "");
  std::thread block([&] { contacts->saveBlackList({"a", "b", "c"}, error); });
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
  pushEvent(pb::RosterBody::BAN, "b");
  block.join();
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The rows follow the event, not the request: three users were asked for, but only b was named
  // by the server.
  EXPECT_EQ(blockRows(), Names{"b"});
}

TEST_F(QVContactManagerRosterTest, AnEventOfAnotherKindOrAboutAnotherUserEndsNothing) {
  makeContacts(1000);
  roster.answerWith({0, false});
  QVError error;
  std::thread remove([&] { contacts->deleteContact("bob", error, true); });
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
  // Each event matches in one respect only: the right user with the wrong operation, then the
  // right operation with the wrong user. The timeout below shows that both must match.
  pushEvent(pb::RosterBody::ACCEPT, "bob");
  pushEvent(pb::RosterBody::REMOVE, "carol");
  remove.join();
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_RESPONSE_TIMEOUT);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

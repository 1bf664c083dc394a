// What the server sends the contact manager: contact events (called directly as the chat
// client's receive thread would, and once through the fake message server), automatic
// acceptance, contact operations made on another device, the listener list, the other
// devices of the user, and a manager that goes away while its tasks are still queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ContactFixture.h"
#include "FakeWire.h"
#include "JID.h"
#include "QVChatConfigs.h"
#include "QVDataReport.h"
#include "SyncDL.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Only the name and "org#app" are filled in; the last two parts stay empty. The tests pass the
// result as the sender of the contact events they deliver by hand.
protocol::JID user(const std::string& name) { return protocol::JID(name, "org#app", "", ""); }

// The table tests start every row from the same two lists, then compare the tables and the
// manager's memory with one set of expected names. The tables are read back through SQLite
// directly, so a list that changed in only one of the two places shows up.
class QVContactManagerEventsTest : public ContactFixture {
 protected:
  // Contacts carol (and bob with `bobIsContact`), the block list dave, version v1, both
  // lists loaded into memory.
  void storeKnownLists(bool bobIsContact) {
    // These rows go in by plain SQL, past the manager, which therefore does not know of them yet.
    storeContacts(bobIsContact ? Names{"bob", "carol"} : Names{"carol"});
    RawSqlite(dbFile()).exec("INSERT INTO blacklist (username) VALUES ('dave')");
    storeVersion("v1");
    QVError error;
    // Both lists are read again because later local reads are answered from memory; without this,
    // memory would still hold the names of the row before.
    contacts->getContactsFromDB(error);
    contacts->getBlackListFromDB(error);
  }
  // Sorted, because the result is compared with contactRows(), which SQL returns in name order.
  Names memoryContacts() {
    QVError error;
    Names names = contacts->allContacts(error);
    std::sort(names.begin(), names.end());
    return names;
  }
  Names memoryBlocks() {
    QVError error;
    Names names = contacts->blacklist(error);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// --- Contact events ---

struct EventRow {
  const char* name;
  protocol::RosterOperation operation;
  bool bobIsContact;
  // The operation of the user's own that the event confirms, if any.
  std::function<void(QVContactManager&, QVError&)> pending;
  // The names expected after the event, both in the table and in memory. blockRows works the same
  // way for the block list.
  Names contactRows;
  Names blockRows;
  // The version expected in the database. Every event brings "v2" and the start is "v1", so "v1"
  // here means that the event's version was not stored.
  std::string version;
  // The listener calls this row alone must add, in order. An empty list means that the listener
  // hears nothing.
  Names calls;
};

// A row with a pending operation plays both sides: the operation waits on its own thread, the
// event is delivered from the test's thread, and the operation must then end without an error. The
// other rows only deliver the event.
TEST_F(QVContactManagerEventsTest, EachEventStoresReleasesAndTellsTheListenersOnTheCallbackThread) {
  using M = QVContactManager;
  // The version moves only when the event adds a contact. ACCEPT with only carol stored gives bob
  // and carol, "v2" and "added bob"; the same event with bob already stored leaves "v1" and makes
  // no call. REMOVE is told to the listener even when bob was no contact.
  const std::vector<EventRow> rows = {
      {"ADD", protocol::ADD, false, nullptr, {"carol"}, {"dave"}, "v1", {"invited bob hi"}},
      {"REMOVE", protocol::REMOVE, true,
       [](M& m, QVError& e) { m.deleteContact("bob", e, true); }, {"carol"}, {"dave"}, "v1",
       {"deleted bob"}},
      {"REMOVE of no contact", protocol::REMOVE, false, nullptr, {"carol"}, {"dave"}, "v1",
       {"deleted bob"}},
      {"ACCEPT", protocol::ACCEPT, false, [](M& m, QVError& e) { m.acceptInvitation("bob", e); },
       {"bob", "carol"}, {"dave"}, "v2", {"added bob"}},
      {"ACCEPT of a contact", protocol::ACCEPT, true,
       [](M& m, QVError& e) { m.acceptInvitation("bob", e); }, {"bob", "carol"}, {"dave"}, "v1",
       {}},
      {"DECLINE", protocol::DECLINE, false, nullptr, {"carol"}, {"dave"}, "v1", {}},
      {"BAN", protocol::BAN, false, [](M& m, QVError& e) { m.addToBlackList("bob", false, e); },
       {"carol"}, {"bob", "dave"}, "v1", {}},
      {"ALLOW", protocol::ALLOW, false,
       [](M& m, QVError& e) { m.removeFromBlackList("bob", e); }, {"carol"}, {"dave"}, "v1", {}},
      {"REMOTE_ACCEPT", protocol::REMOTE_ACCEPT, false, nullptr, {"bob", "carol"}, {"dave"}, "v2",
       {"agreed bob", "added bob"}},
      {"REMOTE_ACCEPT of a contact", protocol::REMOTE_ACCEPT, true, nullptr, {"bob", "carol"},
       {"dave"}, "v1", {}},
      {"REMOTE_DECLINE", protocol::REMOTE_DECLINE, false, nullptr, {"carol"}, {"dave"}, "v1",
       {"refused bob"}},
      {"GET_ROSTER", protocol::GET_ROSTER, false, nullptr, {"carol"}, {"dave"}, "v1", {}},
  };
  // Only the events of these tests confirm anything.
  roster.answerWith({0, false});
  const std::thread::id callbackThread = callbackThreadId();
  for (const EventRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Empties both lists of the row before. The version lives in another table and is put back to
    // "v1" by storeKnownLists().
    RawSqlite(dbFile()).exec("DELETE FROM contact; DELETE FROM blacklist;");
    storeKnownLists(row.bobIsContact);
    // The listener's journal and the server's record grow over all rows, so each row remembers
    // where it starts and looks only at what comes after.
    const size_t callsBefore = listener.calls().size();
    const size_t sentBefore = RosterServerScript::operations(server).size();
    // Starts as an error, so that NO_ERROR at the end can only come from the operation itself.
    QVError pendingError(QVError::GENERAL_ERROR, "");
    std::thread pending;
    if (row.pending) {
      // The call blocks until it is confirmed, and the confirming event comes from this thread, so
      // it needs a thread of its own.
      pending = std::thread([&] { row.pending(*contacts, pendingError); });
      // The event must not overtake the operation: delivered before the request was sent, it would
      // find nothing to confirm, and the operation would wait out its time.
      ASSERT_TRUE(RosterServerScript::waitForOperations(server, sentBefore + 1));
    }
    contacts->handleRosterEvent(row.operation, user("bob"), "hi", "v2");
    if (pending.joinable()) {
      pending.join();
      EXPECT_EQ(pendingError.mErrorCode, QVError::NO_ERROR);
    }
    // Listener calls are made on the callback thread. Once it is drained, the calls of this event
    // are all recorded, and an empty list really means that none was made.
    ASSERT_TRUE(drainCallbackThread());
    EXPECT_EQ(contactRows(), row.contactRows);
    EXPECT_EQ(blockRows(), row.blockRows);
    EXPECT_EQ(storedVersion(), row.version);
    EXPECT_EQ(memoryContacts(), row.contactRows);
    EXPECT_EQ(memoryBlocks(), row.blockRows);
    const Names calls = listener.calls();
    const std::vector<std::thread::id> threads = listener.threads();
    EXPECT_EQ(Names(calls.begin() + callsBefore, calls.end()), row.calls);
    // Starts at callsBefore as well, so that each thread id checked belongs to a call of this row.
    for (size_t i = callsBefore; i < threads.size(); ++i) EXPECT_EQ(threads[i], callbackThread);
  }
  EXPECT_TRUE(log.contains("doHandleRosterEvent: 4 from user: bob ver: v2"));
  EXPECT_TRUE(log.contains("bob has been added"));
}

// The second BAN finds bob already listed. The table and the memory must each hold bob once,
// beside dave.
TEST_F(QVContactManagerEventsTest, ABlockedUserIsListedOnceHoweverOftenTheServerSaysSo) {
  storeKnownLists(false);
  contacts->handleRosterEvent(protocol::BAN, user("bob"), "", "");
  contacts->handleRosterEvent(protocol::BAN, user("bob"), "", "");
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(blockRows(), (Names{"bob", "dave"}));
  EXPECT_EQ(memoryBlocks(), (Names{"bob", "dave"}));
}

// The same path from the wire on: the event goes through the fake server and the session's receive
// thread instead of a direct call, which also shows that the manager is connected to the session.
TEST_F(QVContactManagerEventsTest, AnEventFromTheServerReachesTheListener) {
  pb::RosterBody body;
  body.set_operation(pb::RosterBody::ADD);
  *body.mutable_from() = wire::jid("erin", "", "", "org#app");
  *body.add_to() = wire::jid(kUser);
  body.set_reason("hello there");
  ASSERT_TRUE(server.pushMetas(server.connectionOf(kUser),
                               {wire::meta(pb::Meta_NameSpace_ROSTER, &body, 77, body.from())}));
  // Draining the callback thread would prove nothing here, since the event may still be on its way
  // through the socket; the test has to wait for the call itself.
  ASSERT_TRUE(listener.waitForCalls(1));
  EXPECT_EQ(listener.calls(), Names{"invited erin hello there"});
  EXPECT_EQ(listener.threads()[0], callbackThreadId());
}

TEST_F(QVContactManagerEventsTest, AnAnswerWithoutAStatusConfirmsAnInvitationAndOneToNoOperationChangesNothing) {
  // handleSync is driven directly, as the receive thread would call it.
  makeContacts(1000);
  // The server's own answers are held back, so that only the handleSync calls below can end the
  // invitation's wait.
  roster.hold();
  QVError added(QVError::GENERAL_ERROR, "");
  std::thread invite([&] { contacts->inviteContact("bob", "", added); });
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
  // An answer to an operation that does not exist changes nothing.
  pb::CommSyncDL unrelated;
  unrelated.set_meta_id(1);
  // The second argument is the number of the request being answered. No request has the number
  // 999, so this answer must pass without an error and without touching the invitation.
  contacts->handleSync(protocol::SyncDL(unrelated.SerializeAsString()), 999);
  // The invitation is the new manager's request 1: an answer without a status confirms it.
  contacts->handleSync(protocol::SyncDL(unrelated.SerializeAsString()), 1);
  // Returns because the answer to request 1 released the wait. The error started as GENERAL_ERROR,
  // so NO_ERROR shows that the invitation ended in success and not by running out of its 1000 ms.
  invite.join();
  EXPECT_EQ(added.mErrorCode, QVError::NO_ERROR);
}

// --- Automatic acceptance ---

TEST_F(QVContactManagerEventsTest, AnInvitationIsAcceptedWithoutHoldingTheCallbackThread) {
  // The reporter is one object for the whole process, so the test gives it this fixture's
  // configuration and stops it at the end.
  QVDataReport* reporter = QVDataReport::get_instance();
  reporter->setConfigManage(manager);
  reporter->setEnableServer(true);
  configs->setAutoAcceptFriend(true);
  // Keeps the acceptance unanswered while the test looks at the callback thread.
  roster.hold();
  ASSERT_TRUE(server.pushMetas(server.connectionOf(kUser),
                               {wire::rosterMeta(pb::RosterBody::ADD, wire::jid("bob"),
                                                 {wire::jid(kUser)}, 78)}));
  // The test sends nothing itself: the one operation that arrives is the manager's own acceptance.
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
  // The acceptance waits for the server; the callback thread does not.
  EXPECT_TRUE(drainCallbackThread());
  // The answer is still held after the drain, so the callback thread was free while the acceptance
  // was waiting.
  EXPECT_EQ(roster.heldCount(), 1u);
  // With automatic acceptance the listener is not told of the invitation; its first call is "added
  // bob", once the server has confirmed.
  EXPECT_TRUE(listener.calls().empty());
  ASSERT_EQ(roster.releaseHeld(server), 1u);
  ASSERT_TRUE(listener.waitForCalls(1));
  EXPECT_EQ(listener.calls(), Names{"added bob"});
  EXPECT_EQ(contactRows(), Names{"bob"});
  const std::vector<pb::RosterBody> sent = RosterServerScript::operations(server);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].operation(), pb::RosterBody::ACCEPT);
  EXPECT_EQ(RosterServerScript::targetsOf(sent[0]), Names{"bob"});
  // Counts the queued reports whose op_type is "ACCEPTT", spelled with two Ts, and whose result
  // code is 0.
  const auto acceptReports = [&] {
    size_t found = 0;
    for (const QVDataReport::EventBox& box : reporter->queuedEvents()) {
      const auto type = box.info.find("op_type");
      if (type != box.info.end() && type->second == "ACCEPTT" && box.resultCode == 0) ++found;
    }
    return found;
  };
  // Polled, because the report may be queued a little after the listener's call.
  EXPECT_TRUE(eventually([&] { return acceptReports() == 1; }));
  reporter->stop();
}

// The counterpart of the test above: with the setting off, the listener gets the invitation with
// its reason, and no operation goes to the server.
TEST_F(QVContactManagerEventsTest, WithoutAutomaticAcceptanceNothingIsSent) {
  configs->setAutoAcceptFriend(false);
  contacts->handleRosterEvent(protocol::ADD, user("bob"), "hi", "");
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(listener.calls(), Names{"invited bob hi"});
  EXPECT_TRUE(RosterServerScript::operations(server).empty());
}

// --- Operations made on another device ---

struct OtherDevice {
  protocol::RosterOperation operation;
  std::string target;
  // The version that comes with the operation. When it is empty, the stored one must stay as it
  // is.
  std::string version;
  // The number the multi-device callback must be given for the operation. The recorder writes it
  // before the name and the version, as in "3 frank v7".
  int value;
  Names contactRows;
  Names blockRows;
  std::string storedVersion;
};

// Unlike a contact event, such an operation is stored before the call returns; only the callback
// goes through the callback thread.
TEST_F(QVContactManagerEventsTest, AnOperationOnAnotherDeviceIsStoredAndPassedOn) {
  // A version that is not empty is stored for removals, refusals and blocks too, not just for a
  // new contact. The rows that name carol or dave again check that a known name is not doubled.
  // REMOTE_ACCEPT changes neither list and is passed on as -1.
  const std::vector<OtherDevice> rows = {
      {protocol::REMOVE, "carol", "v7", 2, {}, {"dave"}, "v7"},
      {protocol::ACCEPT, "frank", "v7", 3, {"carol", "frank"}, {"dave"}, "v7"},
      {protocol::ACCEPT, "carol", "", 3, {"carol"}, {"dave"}, "v1"},
      {protocol::DECLINE, "frank", "v7", 4, {"carol"}, {"dave"}, "v7"},
      {protocol::BAN, "gina", "v7", 5, {"carol"}, {"dave", "gina"}, "v7"},
      {protocol::BAN, "dave", "", 5, {"carol"}, {"dave"}, "v1"},
      {protocol::ALLOW, "dave", "v7", 6, {"carol"}, {}, "v7"},
      {protocol::REMOTE_ACCEPT, "frank", "", -1, {"carol"}, {"dave"}, "v1"},
  };
  const std::thread::id callbackThread = callbackThreadId();
  size_t calls = 0;
  for (const OtherDevice& row : rows) {
    SCOPED_TRACE(std::to_string(row.operation) + " " + row.target + " " + row.version);
    RawSqlite(dbFile()).exec("DELETE FROM contact; DELETE FROM blacklist;");
    storeKnownLists(false);
    // The tables are read right after this call without draining any thread, which is what checks
    // that the storing is done by then.
    contacts->handleMultiDevicesContactEvent(row.operation, row.target, row.version);
    // Stored at once, on the calling (receive) thread.
    EXPECT_EQ(contactRows(), row.contactRows);
    EXPECT_EQ(blockRows(), row.blockRows);
    EXPECT_EQ(storedVersion(), row.storedVersion);
    EXPECT_EQ(memoryContacts(), row.contactRows);
    EXPECT_EQ(memoryBlocks(), row.blockRows);
    // The journal is not cleared between rows, so the first row waits for one call, the second for
    // two, and so on.
    ASSERT_TRUE(multiDevices.waitForCalls(++calls));
    EXPECT_EQ(multiDevices.calls().back(),
              std::to_string(row.value) + " " + row.target + " " + row.version);
    EXPECT_EQ(multiDevices.threads().back(), callbackThread);
  }
  // These operations go to the multi-device callback only; the contact listener must not hear of
  // them.
  EXPECT_TRUE(listener.calls().empty());
  EXPECT_TRUE(log.contains("handleMultiDevicesContactEvent: 4  username:frank  ver:v7"));
}

TEST_F(QVContactManagerEventsTest, AnOperationOnAnotherDeviceComesFromTheServer) {
  // Addressed to the user itself on a resource other than this client's.
  ASSERT_TRUE(server.pushMetas(server.connectionOf(kUser),
                               {wire::rosterMeta(pb::RosterBody::BAN, wire::jid("hank"),
                                                 {wire::jid(kUser, "", "pc")}, 79, "v8")}));
  // By the time the callback has its call, the blocked name and the version "v8" are expected in
  // the database.
  ASSERT_TRUE(multiDevices.waitForCalls(1));
  EXPECT_EQ(multiDevices.calls(), Names{"5 hank v8"});
  EXPECT_EQ(blockRows(), Names{"hank"});
  EXPECT_EQ(storedVersion(), "v8");
}

TEST_F(QVContactManagerEventsTest, WithoutACallbackTheOperationIsStillStored) {
  contacts->setMultiDevicesCallback(nullptr);
  contacts->handleMultiDevicesContactEvent(protocol::BAN, "gina", "");
  // Gives a call that was queued by mistake the chance to run, so that the empty journal below
  // means something.
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(blockRows(), Names{"gina"});
  EXPECT_TRUE(multiDevices.calls().empty());
}

// --- The listener list ---

TEST_F(QVContactManagerEventsTest, ListenersAreKeptOnceAndNullIsIgnored) {
  RecordingContactListener second;
  contacts->registerContactListener(nullptr);
  // SetUp has registered this listener already. Kept twice, it would record "refused bob" twice.
  contacts->registerContactListener(&listener);
  contacts->registerContactListener(&second);
  contacts->removeContactListener(nullptr);
  contacts->handleRosterEvent(protocol::REMOTE_DECLINE, user("bob"), "", "");
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(listener.calls(), Names{"refused bob"});
  EXPECT_EQ(second.calls(), Names{"refused bob"});
  // second lives only as long as this test, the manager until TearDown, so it has to leave the
  // list here. The repeated removal finds nothing and must do no harm.
  contacts->removeContactListener(&second);
  contacts->removeContactListener(&second);
  contacts->handleRosterEvent(protocol::REMOTE_DECLINE, user("carol"), "", "");
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(listener.calls(), (Names{"refused bob", "refused carol"}));
  EXPECT_EQ(second.calls(), Names{"refused bob"});
}

TEST_F(QVContactManagerEventsTest, AListenerMayChangeTheListenersInsideItsCall) {
  RecordingContactListener removed;
  RecordingContactListener added;
  // Taken out and put back so that its place is known: listener first, then removed. The test
  // depends on the calls being made in this order.
  contacts->removeContactListener(&listener);
  contacts->registerContactListener(&listener);
  contacts->registerContactListener(&removed);
  // The first listener takes the second out and puts a third in, inside its own call.
  listener.onCall([&] {
    contacts->removeContactListener(&removed);
    contacts->registerContactListener(&added);
  });
  contacts->handleRosterEvent(protocol::REMOTE_DECLINE, user("bob"), "", "");
  ASSERT_TRUE(drainCallbackThread());
  // The hook is taken off before the next event; otherwise it would change the list a second time.
  listener.onCall(nullptr);
  EXPECT_EQ(listener.calls(), Names{"refused bob"});
  // Removed before its turn: not called later in that event.
  EXPECT_TRUE(removed.calls().empty());
  // Added during the event: from the next one on.
  EXPECT_TRUE(added.calls().empty());
  // The second event shows that added did get into the list and was only left out of the event
  // during which it joined.
  contacts->handleRosterEvent(protocol::REMOTE_DECLINE, user("carol"), "", "");
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(added.calls(), Names{"refused carol"});
  // added goes away with this test, before the manager does.
  contacts->removeContactListener(&added);
}

// --- Other devices of the user ---

TEST_F(QVContactManagerEventsTest, TheOtherDevicesAreTheListedResourcesButThisOne) {
  // This client's resource is "r1", as the login was given it.
  rest.answer("GET", "/org/app/users/alice/resources",
              FakeHttpAnswer::ok("{\"data\":[{\"res\":\"R1\"},{\"res\":\"PC\"},{\"res\":\"\"}]}",
                                 "application/json"));
  QVError error;
  // "R1" is this client's own "r1", whatever the case of its letters, and the empty name is
  // skipped. "PC" remains, in small letters and behind the user's name: "alice/pc".
  EXPECT_EQ(contacts->getSelfIdsOnOtherPlatform(error), Names{"alice/pc"});
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  rest.answer("GET", "/org/app/users/alice/resources", FakeHttpAnswer::withStatus(500));
  // A failed request gives an empty list, so only the error code tells it from a user without
  // other devices.
  EXPECT_EQ(contacts->getSelfIdsOnOtherPlatform(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  session->logout();
  EXPECT_EQ(contacts->getSelfIdsOnOtherPlatform(error), Names{});
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
}

// --- Lifetime ---

TEST_F(QVContactManagerEventsTest, AManagerGoneBeforeItsQueuedTasksRanLeavesThemHarmless) {
  // The callback thread is held; the manager's tasks queue up behind the hold.
  auto gate = std::make_shared<Gate>();
  // The task owns a share of the gate, so the gate stays valid for whichever side is done with it
  // last.
  session->getCallbackThread()->executeTask([gate] { gate->wait(); });
  contacts->handleRosterEvent(protocol::REMOVE, user("bob"), "", "");
  contacts->handleMultiDevicesContactEvent(protocol::BAN, "gina", "v3");
  // The manager is destroyed while its tasks are still queued. They run only once the gate opens
  // and must then find out that it is gone.
  contacts.reset();
  gate->open();
  // Everything queued has run by now, so the empty journals mean that the tasks made no calls, not
  // that they had yet to start.
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_TRUE(listener.calls().empty());
  EXPECT_TRUE(multiDevices.calls().empty());
}

TEST_F(QVContactManagerEventsTest, AManagerGoneDuringAnOperationEndsItsWait) {
  // The server acknowledges the acceptance but never confirms it, which leaves the worker waiting.
  roster.answerWith({0, false});
  QVError error;
  // Moved out of the fixture so that the test decides when the manager goes; TearDown then finds
  // an empty pointer, which it may reset again.
  std::unique_ptr<QVContactManager> goingAway = std::move(contacts);
  configs->setAutoAcceptFriend(true);
  goingAway->autoAcceptInvitation("bob");
  // Makes sure that the worker is in the middle of its operation before the manager is destroyed.
  ASSERT_TRUE(RosterServerScript::waitForOperations(server, 1));
  // The worker's wait of 20 s ends at once.
  const auto started = std::chrono::steady_clock::now();
  goingAway.reset();
  // The limit of 10 s is half the worker's full wait, so staying below it means that the wait was
  // cut short and did not just run out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(10000));
}

}  // namespace
}  // namespace test
}  // namespace quorvex

/*
 * Drives a ChatClient against a fake message server and checks where received metas, queue notices
 * and unread answers end up. The tests typically log in, push something from the server, and then
 * compare two records: the journal, into which the recording handlers write text lines such as
 * "messages 11 13", and the queue requests the server got back, written as "q 42". Receiving runs
 * on the fixture's connection thread, so a test has to wait for a journal entry, a frame or
 * settle() before it compares. The journal, the protocol log and the hand-moved clock last for a
 * whole test, across its reconnects, which is why many checks count from a remembered position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ChatClientFixture.h"
#include "FakeWire.h"
#include "Statistics.h"
#include "StatisticsBody.h"
#include "UnreadDL.h"
#include "Waiting.h"

namespace quorvex {
namespace protocol {
namespace {

using test::ConnectionScript;
using test::ReceivedFrame;
using test::SyncPage;
namespace answer = test::answer;
namespace wire = test::wire;

const pb::JID kBob = wire::jid("bob", "d");

// The id is what a recorded chat page shows: ids 11 and 13 in one page are heard as "messages 11
// 13".
pb::Meta textFromBob(unsigned long long id) {
  return wire::chatMeta(wire::textBody(pb::MessageBody_Type_CHAT, kBob, wire::jid("alice"), "hi"),
                        id);
}

// The type is a parameter because the action's prefix does not decide alone: "qv_x" in a READ_ACK
// body is treated differently from "qv_sync" in a CHAT body.
pb::Meta commandFromBob(pb::MessageBody_Type type, const std::string& action,
                        unsigned long long id) {
  return wire::chatMeta(wire::commandBody(type, kBob, wire::jid("alice"), action), id);
}

// The queue requests the server received, as "name key".
std::vector<std::string> queueRequests(const std::vector<ReceivedFrame>& frames) {
  // Key 0 asks for a queue from its start, while the next key of a page continues it and thereby
  // acknowledges that page. "q 0" and "q 42" therefore mean very different things in the
  // expectations.
  std::vector<std::string> requests;
  for (const ReceivedFrame& frame : frames) {
    if (!frame.isQueueRequest()) continue;
    requests.push_back(frame.sync->queue().name() + " " + std::to_string(frame.sync->key()));
  }
  return requests;
}

// A group handler whose call ends the session, as a logout that begins while the page is
// handled; registered for its lifetime.
class SessionEndingMucHandler : public MucEventHandler {
 public:
  // The client is kept by reference and used again in the destructor, so it must outlive this
  // handler.
  explicit SessionEndingMucHandler(ChatClient& client) : mClient(client) {
    mClient.registerMucHandler(this);
  }
  ~SessionEndingMucHandler() override { mClient.removeMucHandler(this); }
  void handleMUCOperation(MUCBody const&) override { mClient.dropReceived(true); }

 private:
  ChatClient& mClient;
};

class ChatClientDispatchTest : public ChatClientTest {
 protected:
  // The recorders share one journal, so the order of its lines is also the order of calls between
  // handlers of different kinds.
  ChatClientDispatchTest()
      : mChat(mJournal), mRoster(mJournal), mMuc(mJournal), mMultiDevices(mJournal) {
    mClient->registerChatHandler(&mChat);
    mClient->registerRosterHandler(&mRoster);
    mClient->registerMucHandler(&mMuc);
    mClient->registerMultiDevicesHandler(&mMultiDevices);
  }
  ~ChatClientDispatchTest() override {
    // The connection thread has to be gone before the recorders are removed and destroyed, since a
    // receive step could otherwise still call into them. The base destructor resets the same
    // pointer again, which then does nothing.
    mThread.reset();
    mClient->removeChatHandler(&mChat);
    mClient->removeRosterHandler(&mRoster);
    mClient->removeMucHandler(&mMuc);
    mClient->removeMultiDevicesHandler(&mMultiDevices);
  }

  // What the handlers heard from one pushed page, without the listeners' lines.
  std::vector<std::string> dispatched(const std::vector<pb::Meta>& metas) {
    // The start position is taken before the push, because the connection thread may write the
    // first line at once. settle() then pushes a pong behind the page on the same newest
    // connection, so when that pong is heard, the page has been handled and the journal can be
    // read.
    const std::size_t before = mJournal.entries().size();
    EXPECT_TRUE(mServer.pushMetas(mServer.connectionCount() - 1, metas));
    settle();
    return heardSince(before);
  }
  // What the handlers heard after the journal's first `before` entries.
  std::vector<std::string> heardSince(std::size_t before) const {
    std::vector<std::string> heard;
    const std::vector<std::string> all = mJournal.entries();
    for (std::size_t i = before; i < all.size(); ++i) {
      // Pongs come from logins and from settle(), not from the pushed page, so they are left out
      // of the comparison.
      if (all[i] != "pong") heard.push_back(all[i]);
    }
    return heard;
  }

  RecordingChatHandler mChat;
  RecordingRosterHandler mRoster;
  RecordingMucHandler mMuc;
  RecordingMultiDevicesHandler mMultiDevices;
};

// The metas go in as roster, message 11, group, message 14 without a namespace, message 13. The
// two messages are collected and handed over in one call after the roster and group events,
// although 11 came before the group event. Message 14 is a valid chat body, yet reaches no handler
// because its namespace is cleared.
TEST_F(ChatClientDispatchTest, MetasGoByNamespaceWithTheChatMessagesOfAPageLast) {
  logIn();
  const pb::Meta roster =
      wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {wire::jid("alice")}, 10, "v1");
  const pb::Meta muc = wire::mucMeta(pb::MUCBody_Operation_JOIN, wire::jid("g1"), kBob, {}, 12);
  pb::Meta unnamed = textFromBob(14);
  unnamed.clear_ns();
  const std::vector<std::string> expected = {"roster 2 from bob  v1", "muc 2 g1",
                                             "messages 11 13"};
  EXPECT_EQ(dispatched({roster, textFromBob(11), muc, unnamed, textFromBob(13)}), expected);
}

// The session the connection belongs to has ended: what is read until it says otherwise
// reaches no handler, and is dropped undecoded.
TEST_F(ChatClientDispatchTest, FramesReadWhileTheyAreDroppedReachNoHandler) {
  logIn();
  const std::size_t before = mJournal.entries().size();
  mClient->dropReceived(true);
  const pb::Meta muc = wire::mucMeta(pb::MUCBody_Operation_JOIN, wire::jid("g1"), kBob, {}, 12);
  ASSERT_TRUE(mServer.pushMetas(mServer.connectionCount() - 1, {muc, textFromBob(11)}));
  RecordingLogHandler::Line dropped;
  // Waiting for the log line makes sure the page was read while dropping was on. If dropping were
  // switched off earlier, the connection thread could still read the page afterwards and dispatch
  // it normally.
  ASSERT_TRUE(test::eventually([&] {
    return mLog.find("Parser::parse: frames read after their session ended are dropped",
                     dropped);
  }));
  EXPECT_EQ(dropped.level, LogLevelWarning);
  mClient->dropReceived(false);
  EXPECT_EQ(dispatched({textFromBob(13)}), std::vector<std::string>{"messages 13"});
  // The page pushed later proves that the connection still works. Dropped messages must not turn
  // up late either, so the journal is searched again from the position before the drop.
  for (std::size_t i = before; i < mJournal.entries().size(); ++i) {
    EXPECT_NE(mJournal.entries()[i], "messages 11");
  }
}

// The session ends while a page is handled (during its group event): the rest of the page
// reaches no handler, and the page is not acknowledged, for its user's next login to bring.
TEST_F(ChatClientDispatchTest, WhatIsLeftOfAPageWhoseSessionEndsReachesNoHandler) {
  const pb::Meta muc = wire::mucMeta(pb::MUCBody_Operation_JOIN, wire::jid("g1"), kBob, {}, 12);
  const pb::Meta roster =
      wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {wire::jid("alice")}, 10, "v1");
  logIn();
  const std::size_t before = mJournal.entries().size();
  {
    // mMuc was registered first and still hears the group event whose handling ends the session.
    // The roster meta and message 11 come after that point and must not be heard.
    SessionEndingMucHandler ending(*mClient);
    ASSERT_TRUE(mServer.pushPage(mServer.connectionCount() - 1, wire::jid("q"),
                                 SyncPage{{muc, roster, textFromBob(11)}, 42, false}));
    RecordingLogHandler::Line ended;
    // Either outcome ends the wait: the log line of the ended session, or a queue request, which
    // would be the unwanted acknowledgement "q 42". A failure thus shows up in the checks below
    // without waiting for the full timeout.
    ASSERT_TRUE(test::eventually([&] {
      return mLog.find("ChatClient::handleSync: the session ended during a page of q", ended) ||
             !queueRequests(mServer.frames()).empty();
    }));
  }
  // Dropping has to end before settle(), whose pong would otherwise be dropped as well and never
  // heard.
  mClient->dropReceived(false);
  settle();
  EXPECT_EQ(heardSince(before), std::vector<std::string>{"muc 2 g1"});
  EXPECT_TRUE(queueRequests(mServer.frames()).empty()) << "the page was acknowledged";
}

// Operation 0 passes the location on as a group acknowledgement, even an empty one, and -1 is
// heard by no handler. Operations 1 to 4 are heard as disconnects with the reasons 12, 13, 19 and
// 20. In every row message 2, which follows in the same page, must still be delivered after that.
TEST_F(ChatClientDispatchTest, StatisticsOrdersCloseOrReportAndLaterMetasStillGo) {
  const struct {
    int operation;
    const char* location;
    std::vector<std::string> heard;
  } rows[] = {
      {0, "acks of g1", {"groupack acks of g1", "messages 2"}},
      {0, "", {"groupack ", "messages 2"}},
      {-1, "", {"messages 2"}},
      {1, "", {"disconnect 12", "messages 2"}},
      {2, "", {"disconnect 13", "messages 2"}},
      {3, "", {"disconnect 19", "messages 2"}},
      {4, "", {"disconnect 20", "messages 2"}},
  };
  // The rows must be walked by reference, since the index below is computed from the row's address
  // within the array.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    logIn();
    const std::size_t before = mJournal.entries().size();
    ASSERT_TRUE(mServer.pushMetas(mServer.connectionCount() - 1,
                                  {wire::statisticsMeta(row.operation, 1, row.location),
                                   textFromBob(2)}));
    // The journal keeps the lines of earlier rows, so row index 3 waits for the fourth "messages
    // 2". Waiting for the first one would succeed at once on an old entry.
    ASSERT_TRUE(mJournal.waitFor("messages 2", static_cast<int>(&row - rows) + 1));
    const std::vector<std::string> all = mJournal.entries();
    std::vector<std::string> heard;
    for (std::size_t i = before; i < all.size(); ++i) {
      if (all[i] != "pong") heard.push_back(all[i]);  // the login's own pong comes any time
    }
    EXPECT_EQ(heard, row.heard);
    // After a disconnect order the connection is already down. The other rows leave it open and
    // close it by hand, so that the next row logs in on a new connection.
    if (row.heard.size() == 2 && row.heard[0].rfind("disconnect", 0) == 0) continue;
    disconnectOnConnectionThread(ConnClosedByClient);
  }
}

// A contact event counts as the user's own when its single recipient is the user with a resource
// other than this device's; a group event when its sender is. A missing resource, this device's
// own resource, a second recipient or another user sends the event to the ordinary roster or group
// handler instead.
TEST_F(ChatClientDispatchTest, OwnOperationsFromAnotherDeviceGoToTheMultiDeviceHandlers) {
  const pb::JID self = wire::jid("alice", "d");
  const pb::JID phone = wire::jid("alice", "d", "phone");
  const pb::JID here = wire::jid("alice", "d", "r1");  // the resource the login was given
  const struct {
    const char* name;
    pb::Meta meta;
    const char* heard;
  } rows[] = {
      {"contact on my phone",
       wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {phone}, 1, "v7"),
       "multi-contact 2 bob v7"},
      {"contact on this device",
       wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {here}, 2, "v7"),
       "roster 2 from bob  v7"},
      {"contact with two recipients",
       wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {phone, wire::jid("carol")}, 3, "v7"),
       "roster 2 from bob  v7"},
      {"contact without a resource",
       wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {self}, 4, "v7"),
       "roster 2 from bob  v7"},
      {"group by me on my phone",
       wire::mucMeta(pb::MUCBody_Operation_KICK, wire::jid("g1"), phone, {kBob}, 5),
       "multi-group 10 g1 1"},
      {"group by me without a resource",
       wire::mucMeta(pb::MUCBody_Operation_KICK, wire::jid("g1"), self, {kBob}, 6), "muc 10 g1"},
      {"group by me on this device",
       wire::mucMeta(pb::MUCBody_Operation_KICK, wire::jid("g1"), here, {kBob}, 7), "muc 10 g1"},
      {"group by bob on his phone",
       wire::mucMeta(pb::MUCBody_Operation_KICK, wire::jid("g1"), wire::jid("bob", "d", "phone"),
                     {}, 8),
       "muc 10 g1"},
  };
  logIn();
  for (const auto& row : rows) {
    EXPECT_EQ(dispatched({row.meta}), std::vector<std::string>{row.heard}) << row.name;
  }
}

// The page names 42 as its next key and is not the last one, so the client must answer with a
// request for key 42.
TEST_F(ChatClientDispatchTest, PagesAreFollowedByTheirNextKey) {
  logIn();
  ASSERT_TRUE(mServer.pushPage(0, wire::jid("q"), SyncPage{{textFromBob(1)}, 42, false}));
  ASSERT_TRUE(mServer.waitUntil(
      [](const std::vector<ReceivedFrame>& frames) { return !queueRequests(frames).empty(); }));
  EXPECT_EQ(queueRequests(mServer.frames()), std::vector<std::string>{"q 42"});
  ASSERT_TRUE(mJournal.waitFor("messages 1"));
  bool loggedAsError = false;
  for (const auto& line : mLog.lines()) {
    // The sent request is also expected in the protocol log, at error level, as a text that begins
    // with "SEND:" and contains the key. The flag gathers over all lines, since other sends are
    // logged too.
    loggedAsError |= line.level == LogLevelError && line.text.rfind("SEND:\n", 0) == 0 &&
                     line.text.find("key : 42") != std::string::npos;
  }
  EXPECT_TRUE(loggedAsError);
}

TEST_F(ChatClientDispatchTest, QueueStartsAreSuppressedForTwentySecondsOnTheClientsClock) {
  // The scripted answers are neither last pages, which would end the suppression early, nor do
  // they carry a next key, which would add a continuation to the requests counted below.
  std::vector<SyncPage> notLast(8, SyncPage{{}, 0, false});
  mServer.setDefaultScript(ConnectionScript().queuePages("q", notLast));
  logIn();
  const JID q("q");
  // With the clock at 1000, the first start is sent and its repeat refused, as is one at 1019. Key
  // 5 is a continuation, so it goes out at 1019 and begins the period anew: at 1038 a start is
  // still refused, 19 seconds after it, and at 1039, after 20 seconds, it is sent.
  const struct {
    long long advance;
    unsigned long long key;
    bool sent;
  } steps[] = {{0, 0, true}, {0, 0, false}, {19, 0, false}, {0, 5, true},
               {19, 0, false}, {1, 0, true}};
  int expected = 0;
  for (const auto& step : steps) {
    mNow += step.advance;
    EXPECT_EQ(mClient->syncQueue(q, step.key), step.sent) << "key " << step.key;
    expected += step.sent ? 1 : 0;
  }
  ASSERT_TRUE(mServer.waitUntil([&](const std::vector<ReceivedFrame>& frames) {
    return static_cast<int>(queueRequests(frames).size()) >= expected;
  }));
  EXPECT_EQ(queueRequests(mServer.frames()),
            (std::vector<std::string>{"q 0", "q 5", "q 0"}));

  // Its last page ends the suppression, and so does a new connection.
  ASSERT_TRUE(mServer.pushPage(0, wire::jid("q"), SyncPage{{}, 0, true}));
  // The last page must have been handled before the next start is tried. The clock stands still
  // from here on, so the starts accepted below owe nothing to elapsed time.
  settle();
  EXPECT_TRUE(mClient->syncQueue(q, 0));
  disconnectOnConnectionThread(ConnClosedByClient);
  logIn();
  EXPECT_TRUE(mClient->syncQueue(q, 0));
}

// Each queue of the unread answer is asked for from key 0, in the order listed. The pong is told
// once for the whole answer, not once per queue.
TEST_F(ChatClientDispatchTest, UnreadQueuesAreAskedForThenAPong) {
  mServer.setDefaultScript(ConnectionScript().unreadAnswers(
      {answer::unread({{wire::jid("q1"), 3}, {wire::jid("q2"), 1}})}));
  logIn();
  ASSERT_TRUE(mJournal.waitFor("pong"));
  ASSERT_TRUE(mServer.waitUntil(
      [](const std::vector<ReceivedFrame>& frames) { return queueRequests(frames).size() >= 2; }));
  EXPECT_EQ(queueRequests(mServer.frames()), (std::vector<std::string>{"q1 0", "q2 0"}));
  EXPECT_EQ(mJournal.entries(), (std::vector<std::string>{"connect", "pong"}));

  // An answer that lists no queue is told as a pong as well, and leaves a line in the log.
  ASSERT_TRUE(mServer.push(0, answer::pong()));
  ASSERT_TRUE(mJournal.waitFor("pong", 2));
  RecordingLogHandler::Line line;
  EXPECT_TRUE(mLog.find("NO unread queue, an response for ping?", line));
}

// handleUnread() is called directly, with no connect() before it. The two named queues would
// normally cause requests; here the client must neither open a connection for them nor tell a
// pong.
TEST_F(ChatClientDispatchTest, UnreadAnswerOffAReadyConnectionSendsAndTellsNothing) {
  pb::CommUnreadDL twoQueues;
  twoQueues.add_unread()->mutable_queue()->set_name("q1");
  twoQueues.add_unread()->mutable_queue()->set_name("q2");
  mClient->handleUnread(UnreadDL(twoQueues.SerializeAsString()));
  mClient->handleUnread(UnreadDL(std::string()));
  EXPECT_TRUE(mJournal.entries().empty()) << "no pong before a login";
  EXPECT_EQ(mServer.connectionCount(), 0);
}

TEST_F(ChatClientDispatchTest, UnreadRedirectPongsOnlyOnceLoggedIn) {
  const std::string redirect = "redirect 127.0.0.1:7001";
  // The server answers the login itself with an unread status that holds a redirect. connect()
  // still succeeds, but the login does not complete, so the journal holds the redirect alone,
  // without "connect" or "pong".
  mServer.setDefaultScript(ConnectionScript().provisionAnswers(
      {answer::unreadStatus(5, {{"127.0.0.1", 7001}})}));
  ASSERT_TRUE(connect());
  ASSERT_TRUE(mJournal.waitFor(redirect));
  EXPECT_EQ(mJournal.entries(), std::vector<std::string>{redirect});

  disconnectOnConnectionThread(ConnClosedByClient);
  mServer.setDefaultScript(ConnectionScript());
  logIn();
  settle();
  // Connection indexes count from 0 over the whole test, so 1 is the connection of the second
  // login.
  ASSERT_TRUE(mServer.push(1, answer::unreadStatus(5, {{"127.0.0.1", 7001}})));
  ASSERT_TRUE(mJournal.waitFor(redirect, 2));
  const std::vector<std::string> all = mJournal.entries();
  const std::vector<std::string> tail(all.end() - 2, all.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"pong", redirect}));
}

// hasFreeForSeconds(n) is true when more than n seconds have passed since the last interaction, or
// when there was none. After a login at 1000, asking for 30 seconds gives false at 1030 and true
// at 1031.
TEST_F(ChatClientDispatchTest, InteractionTimeFollowsWhatTheUserDoes) {
  EXPECT_TRUE(mClient->hasFreeForSeconds(0)) << "never interacted";
  EXPECT_TRUE(mClient->hasFreeForSeconds(1000000));
  logIn();  // a successful login counts
  mNow += 30;
  EXPECT_FALSE(mClient->hasFreeForSeconds(30));
  mNow += 1;
  EXPECT_TRUE(mClient->hasFreeForSeconds(30));

  // A page of chat messages counts unless it holds only the client's own commands. Such a command
  // needs a CHAT body and an action with text after the prefix: "qv_" alone counts as interaction,
  // and so does "qv_x" in a read acknowledgement. One ordinary message is enough to make the whole
  // page count.
  const struct {
    const char* name;
    std::vector<pb::Meta> metas;
    bool counts;
  } rows[] = {
      {"own command alone", {commandFromBob(pb::MessageBody_Type_CHAT, "qv_sync", 1)}, false},
      {"own command of the other prefix",
       {commandFromBob(pb::MessageBody_Type_CHAT, "quorvex::debug", 2)},
       false},
      {"bare prefix", {commandFromBob(pb::MessageBody_Type_CHAT, "qv_", 3)}, true},
      {"read acknowledgement", {commandFromBob(pb::MessageBody_Type_READ_ACK, "qv_x", 4)}, true},
      {"own command with another message",
       {commandFromBob(pb::MessageBody_Type_CHAT, "qv_sync", 5), textFromBob(6)},
       true},
      {"text", {textFromBob(7)}, true},
      {"group operation", {wire::mucMeta(pb::MUCBody_Operation_JOIN, wire::jid("g1"), kBob, {}, 8)},
       true},
      {"contact operation",
       {wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {wire::jid("alice")}, 9)},
       true},
      {"group read acknowledgements", {wire::statisticsMeta(0, 10, "acks")}, false},
  };
  for (const auto& row : rows) {
    // The step of 100 seconds makes the 50-second question clear: a page that counts resets the
    // time and gives false, and one that does not leaves at least 100 seconds and gives true.
    mNow += 100;
    dispatched(row.metas);
    EXPECT_EQ(mClient->hasFreeForSeconds(50), !row.counts) << row.name;
  }

  mNow += 100;
  // Earlier pongs are counted first, so that the wait below ends only with the answer to this
  // ping.
  const int pongs = mJournal.count("pong");
  ASSERT_TRUE(mClient->sendPing());
  ASSERT_TRUE(mJournal.waitFor("pong", pongs + 1));
  EXPECT_TRUE(mClient->hasFreeForSeconds(50)) << "a keep-alive is no interaction";
  ASSERT_TRUE(mClient->syncQueue(JID("q"), 0));
  EXPECT_TRUE(mClient->hasFreeForSeconds(50)) << "nor is a queue request";
  Statistics presence(new StatisticsBody());
  ASSERT_TRUE(mClient->send(presence, nullptr, -1, true));
  // The clock has not moved since the send, and zero seconds are not more than zero, so even this
  // smallest question must be answered with false.
  EXPECT_FALSE(mClient->hasFreeForSeconds(0)) << "a send is";
}

// A notice carries only the name of a queue, so the client asks for that queue from its start,
// with key 0.
TEST_F(ChatClientDispatchTest, NoticeAsksForItsQueue) {
  logIn();
  ASSERT_TRUE(mServer.pushNotice(0, wire::jid("inbox")));
  ASSERT_TRUE(mServer.waitUntil(
      [](const std::vector<ReceivedFrame>& frames) { return !queueRequests(frames).empty(); }));
  EXPECT_EQ(queueRequests(mServer.frames()), std::vector<std::string>{"inbox 0"});
}

// A notice that arrives while its queue's start is still unanswered may name messages that
// answer leaves out: once the last page is in, the queue is asked for once more, however many
// such notices came.
TEST_F(ChatClientDispatchTest, NoticesDuringAQueueSyncAskForTheQueueOnceMoreAfterItsLastPage) {
  // The server holds every queue request; the test answers them by hand.
  mServer.setDefaultScript(ConnectionScript().inspect(
      [](test::FakeServerConnection&, const ReceivedFrame& frame) {
        return frame.isQueueRequest();
      }));
  const struct {
    int noticesDuringSync;
    std::vector<std::string> requests;
  } rows[] = {
      {0, {"room 0"}},
      {1, {"room 0", "room 0"}},
      {3, {"room 0", "room 0"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.noticesDuringSync);
    logIn();
    const int connection = mServer.connectionCount() - 1;
    // Every row logs in anew, so requests are counted per connection; those of earlier rows would
    // otherwise satisfy the waits.
    const auto requestsHere = [&] { return queueRequests(mServer.frames(connection)); };
    const auto requestsReach = [&](std::size_t count) {
      return mServer.waitUntil([&](const std::vector<ReceivedFrame>& frames) {
        std::size_t seen = 0;
        for (const ReceivedFrame& frame : frames) {
          seen += frame.connection == connection && frame.isQueueRequest() ? 1 : 0;
        }
        return seen >= count;
      });
    };
    ASSERT_TRUE(mServer.pushNotice(connection, wire::jid("room")));
    ASSERT_TRUE(requestsReach(1));
    for (int i = 0; i < row.noticesDuringSync; ++i) {
      ASSERT_TRUE(mServer.pushNotice(connection, wire::jid("room")));
    }
    // All notices have to be handled before the requests are compared, or a wrongly sent second
    // start could be missed.
    settle();
    EXPECT_EQ(requestsHere(), std::vector<std::string>{"room 0"}) << "no start while one runs";

    // "messages 1" is heard once in each row, so the wait is for one more than the count so far.
    const int heard = mJournal.count("messages 1");
    ASSERT_TRUE(mServer.pushPage(connection, wire::jid("room"), SyncPage{{textFromBob(1)}, 0, true}));
    ASSERT_TRUE(mJournal.waitFor("messages 1", heard + 1));
    // With three notices during the sync, the first last page brings exactly one further "room 0".
    // That request is answered with a last page too, and the final comparison shows that no third
    // one follows: the notices were remembered as one fact, not counted.
    if (row.requests.size() > 1) {
      ASSERT_TRUE(requestsReach(row.requests.size()));
      const int heardLater = mJournal.count("messages 2");
      ASSERT_TRUE(
          mServer.pushPage(connection, wire::jid("room"), SyncPage{{textFromBob(2)}, 0, true}));
      ASSERT_TRUE(mJournal.waitFor("messages 2", heardLater + 1));
    }
    settle();
    EXPECT_EQ(requestsHere(), row.requests);
    disconnectOnConnectionThread(ConnClosedByClient);
  }
}

// A page whose messages the chat handler could not keep is not continued (its continuation
// would tell the server it is stored): its queue is asked for again from its start once the
// wait has passed, as often as the page fails, and continued once it is kept.
TEST_F(ChatClientDispatchTest, APageNotKeptIsAskedForAgainFromItsStartAfterTheWait) {
  constexpr auto kWait = std::chrono::milliseconds(40);
  mClient->setPageRetryDelay(kWait);
  const SyncPage page{{textFromBob(1)}, 42, false};
  // Several copies are scripted because each new start is answered with the same page again. The
  // test clock does not move, yet "q 0" is sent repeatedly, so a page that was not kept also lifts
  // the suppression of starts.
  mServer.setDefaultScript(ConnectionScript().queuePages("q", {page, page, page, page}));
  logIn();
  mChat.keep(false);
  const auto requestsReach = [&](std::size_t count) {
    return mServer.waitUntil([&](const std::vector<ReceivedFrame>& frames) {
      return queueRequests(frames).size() >= count;
    });
  };
  const auto pushed = std::chrono::steady_clock::now();
  ASSERT_TRUE(mServer.pushPage(0, wire::jid("q"), page));
  // The second start shows that the page failed at least twice: once as pushed and once as the
  // answer to the first start.
  ASSERT_TRUE(requestsReach(2));
  mChat.keep(true);
  ASSERT_TRUE(mServer.waitUntil([](const std::vector<ReceivedFrame>& frames) {
    const std::vector<std::string> requests = queueRequests(frames);
    return !requests.empty() && requests.back() == "q 42";
  }));
  const auto continued = std::chrono::steady_clock::now();

  // Up to the first continuation (the script's last page is continued once more).
  std::vector<std::string> requests = queueRequests(mServer.frames());
  // The wait above made sure that "q 42" is present, so the position after the found entry is
  // valid.
  requests.erase(std::find(requests.begin(), requests.end(), "q 42") + 1, requests.end());
  // In the quickest run the list is "q 0", "q 0", "q 42". A further start may slip in before
  // keep(true) takes effect, so the number of starts is taken from the list and not fixed at two.
  ASSERT_GE(requests.size(), 3u);
  const std::size_t starts = requests.size() - 1;
  std::vector<std::string> expected(starts, "q 0");
  expected.push_back("q 42");
  // With two starts, at least 80 milliseconds must lie between the push and the continuation. The
  // first time is taken before the push, so a slow machine can only lengthen the span.
  EXPECT_EQ(requests, expected);
  // Each start waited for its turn after the page before it failed.
  EXPECT_GE(continued - pushed, kWait * static_cast<int>(starts));
  int told = 0;
  for (const auto& line : mLog.lines()) {
    told += line.level == LogLevelError &&
            line.text.find("a page of q was not kept") != std::string::npos;
  }
  EXPECT_EQ(told, static_cast<int>(starts));
}

// The start a page not kept asked for belongs to its connection: a logout (or any other end of
// the connection) drops it, and the next login asks for nothing of it.
TEST_F(ChatClientDispatchTest, AStartPlannedForAPageNotKeptEndsWithItsConnection) {
  constexpr auto kWait = std::chrono::milliseconds(60);
  mClient->setPageRetryDelay(kWait);
  logIn();
  mChat.keep(false);
  ASSERT_TRUE(mServer.pushPage(0, wire::jid("q"), SyncPage{{textFromBob(1)}, 42, false}));
  ASSERT_TRUE(mJournal.waitFor("messages 1"));
  disconnectOnConnectionThread(ConnClosedByClient);
  mChat.keep(true);
  logIn();
  // The retry delay runs on real time, not on the test clock. Three times the delay gives a start
  // left over from the first connection ample time to appear on the second.
  std::this_thread::sleep_for(kWait * 3);
  settle();
  EXPECT_TRUE(queueRequests(mServer.frames(1)).empty());
  // A start may have gone out on the first connection if the delay passed before the disconnect,
  // so "q 0" is accepted there. "q 42" would acknowledge a page that was not kept.
  for (const std::string& request : queueRequests(mServer.frames(0))) {
    EXPECT_EQ(request, "q 0") << "the page was acknowledged";
  }
}

// The group, contact and statistics metas of a page whose messages were not kept reached their
// handlers already: they are not dispatched again when the page comes again (its messages
// are), nor after a reconnect; once the page is kept, they are forgotten, and the next login
// forgets them all.
TEST_F(ChatClientDispatchTest, TheOtherMetasOfAPageNotKeptReachTheirHandlersOnce) {
  const pb::Meta roster =
      wire::rosterMeta(pb::RosterBody_Operation_ADD, kBob, {wire::jid("alice")}, 10, "v1");
  const pb::Meta muc = wire::mucMeta(pb::MUCBody_Operation_JOIN, wire::jid("g1"), kBob, {}, 12);
  const pb::Meta report = wire::statisticsMeta(0, 14, "acks of g1");
  const std::vector<pb::Meta> page = {roster, textFromBob(11), muc, report, textFromBob(13)};
  const std::vector<std::string> whole = {"roster 2 from bob  v1", "muc 2 g1",
                                          "groupack acks of g1", "messages 11 13"};
  const std::vector<std::string> messagesOnly = {"messages 11 13"};
  logIn();
  mChat.keep(false);
  EXPECT_EQ(dispatched(page), whole);
  EXPECT_EQ(dispatched(page), messagesOnly);
  disconnectOnConnectionThread(ConnClosedByClient);
  logIn();
  EXPECT_EQ(dispatched(page), messagesOnly);
  mChat.keep(true);
  // The page is kept this time, but its other metas are still remembered while it is handled and
  // are skipped once more. Only afterwards are they forgotten, so the same group meta, pushed
  // alone, is heard again.
  EXPECT_EQ(dispatched(page), messagesOnly);
  EXPECT_EQ(dispatched({muc}), std::vector<std::string>{"muc 2 g1"}) << "kept, yet remembered";

  mChat.keep(false);
  EXPECT_EQ(dispatched(page), whole);
  // There is no reconnect here: the same page goes over the same connection, so it is clearing the
  // credentials that makes its group, contact and statistics metas go out again.
  mThread->run([this] { mClient->clearCredentials(); });
  EXPECT_EQ(dispatched(page), whole) << "remembered into another login";
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

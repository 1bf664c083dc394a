// History fetched from the server page by page: the requests, the pages served from the
// history cache, what is stored, the failures, and the searches across every conversation.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeldCallbackThread.h"
#include "HistoryFixture.h"
#include "QVDatabase.h"
#include "QVTimeUtil.h"
#include "SyncDL.h"
#include "Waiting.h"
#include "messagebody.pb.h"

namespace quorvex {
namespace test {
namespace {

using Ids = std::vector<std::string>;

class QVChatManagerHistoryTest : public HistoryFixture {};

TEST_F(QVChatManagerHistoryTest, TheRequestAsksForTheConversationsQueue) {
  answerWith({page(texts(101, 105), 0, true)});
  QVError error;
  fetch(20, "", error);
  answerWith({page(texts(50, 52), 0, true)});
  fetch(20, "12345", error);
  answerWith({page({}, 0, true)});
  fetch(20, "", error, "G1", QVConversation::GROUP_CHAT);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);

  const std::vector<pb::CommSyncUL> sent = historyRequests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].queue().name(), "bob");
  EXPECT_EQ(sent[0].queue().domain(), configManager->chatDomain());
  EXPECT_FALSE(sent[0].has_key());
  EXPECT_TRUE(sent[1].has_key());
  EXPECT_EQ(sent[1].key(), 12345u);
  EXPECT_EQ(sent[2].queue().name(), "g1");
  EXPECT_EQ(sent[2].queue().domain(), configManager->groupDomain());
  const std::vector<pb::MessageBody_Type> types = {pb::MessageBody::CHAT, pb::MessageBody::CHAT,
                                                   pb::MessageBody::GROUPCHAT};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(sent[i].is_roam());
    pb::MessageBody body;
    ASSERT_TRUE(body.ParseFromString(sent[i].meta().payload()));
    EXPECT_EQ(body.type(), types[i]);
    ASSERT_EQ(body.contents_size(), 1);
    EXPECT_EQ(body.contents(0).type(), pb::MessageBody::Content::TEXT);
    EXPECT_EQ(body.contents(0).text(), "roam");
    EXPECT_NE(sent[i].meta().id(), 0u);
  }
}

// Pages of the first fetch: the requests follow the next keys until one begins with more than
// a page cached; the page is the newest messages, the cursor its oldest, which stays cached.
TEST_F(QVChatManagerHistoryTest, PagesComeFromTheServerAndThenFromTheCache) {
  answerWith({page(texts(101, 130), 7001), page(texts(131, 140), 7002)});
  QVError error;
  const Page first = fetch(20, "", error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(idsOf(first), range(121, 140));
  EXPECT_EQ(first.nextPageCursor(), "121");
  std::vector<pb::CommSyncUL> sent = historyRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_FALSE(sent[0].has_key());
  EXPECT_EQ(sent[1].key(), 7001u);
  const auto cache = chat->getRoamingMessageObjectWithConversationId("bob", false);
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->isBeginWithMessageId("121"));
  EXPECT_EQ(cache->getMessageCount(), 21);
  drainCallbacks();
  quiesce();
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM message WHERE msgid BETWEEN '121' AND '140'"),
            20);
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM message WHERE msgid BETWEEN '101' AND '120'"),
            0);

  // The next page is cached whole: no request.
  const Page second = fetch(20, "121", error);
  EXPECT_EQ(idsOf(second), range(101, 120));
  EXPECT_EQ(second.nextPageCursor(), "101");
  EXPECT_EQ(historyRequests().size(), 2u);

  // Only the boundary is left: the server is asked from its last key, and says it is the end.
  answerWith({page(texts(91, 100), 0, true)});
  const Page third = fetch(20, "101", error);
  EXPECT_EQ(idsOf(third), range(91, 100));
  EXPECT_EQ(third.nextPageCursor(), "");
  sent = historyRequests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].key(), 7002u);
}

TEST_F(QVChatManagerHistoryTest, ACursorThatDoesNotMatchStartsOverFromIt) {
  answerWith({page(texts(101, 130), 0, true)});
  QVError error;
  ASSERT_EQ(fetch(5, "", error).nextPageCursor(), "126");
  answerWith({page(texts(1, 3), 0, true)});
  const Page other = fetch(5, "4", error);
  EXPECT_EQ(idsOf(other), range(1, 3));
  EXPECT_EQ(other.nextPageCursor(), "");
  const std::vector<pb::CommSyncUL> sent = historyRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].key(), 4u);
  const auto cache = chat->getRoamingMessageObjectWithConversationId("bob", false);
  EXPECT_EQ(cache->getFirstMessageId(), "1") << "the old cache was emptied";
}

TEST_F(QVChatManagerHistoryTest, AtTheEndTheRestIsServedAndTheCacheEmptied) {
  // The last answer brings more than a page: the cursor still leads to the rest.
  answerWith({page(texts(101, 125), 0, true)});
  QVError error;
  const Page first = fetch(20, "", error);
  EXPECT_EQ(idsOf(first), range(106, 125));
  EXPECT_EQ(first.nextPageCursor(), "106");
  const Page rest = fetch(20, "106", error);
  EXPECT_EQ(idsOf(rest), range(101, 105));
  EXPECT_EQ(rest.nextPageCursor(), "");
  EXPECT_EQ(chat->getRoamingMessageObjectWithConversationId("bob", false)->getMessageCount(), 0);
  EXPECT_EQ(historyRequests().size(), 1u);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
}

TEST_F(QVChatManagerHistoryTest, StoredAndCommandMessagesAreServedNotStored) {
  storedReceived("102");
  const long long before = rowCount("102");
  answerWith({page({incoming("bob", 101, "new"), incoming("bob", 102, "again"),
                    command("bob", 103, "refresh")},
                   0, true)});
  QVError error;
  const Page result = fetch(20, "", error);
  EXPECT_EQ(idsOf(result), (Ids{"101", "102", "103"}));
  drainCallbacks();
  quiesce();
  EXPECT_EQ(rowCount("101"), 1);
  EXPECT_EQ(rowCount("102"), before);
  EXPECT_EQ(rowCount("103"), 0);
}

// History is what the user has seen or sent: a page changes no unread count, and the
// message count grows by what the page stores, in memory and in the file alike.
TEST_F(QVChatManagerHistoryTest, APageLeavesTheUnreadCountAsItWas) {
  push({incoming("bob", 18), incoming("bob", 19), incoming("bob", 20)});
  settle();
  const auto bob = chat->conversationWithType("bob", QVConversation::CHAT, false);
  ASSERT_TRUE(bob);
  ASSERT_EQ(bob->unreadMessagesCount(), 3);

  // Served: 11 to 30, three of them stored already; 1 to 10 stay in the history cache.
  answerWith({page(texts(1, 30), 0, true)});
  QVError error;
  ASSERT_EQ(idsOf(fetch(20, "", error)), range(11, 30));
  drainCallbacks();
  quiesce();
  EXPECT_EQ(bob, chat->conversationWithType("bob", QVConversation::CHAT, false));
  EXPECT_EQ(bob->unreadMessagesCount(), 3);
  EXPECT_EQ(bob->messagesCount(), 20);
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM message WHERE conversation = 'bob'"), 20);
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM message WHERE isread = 0"), 3);

  const auto loaded = chat->loadAllConversationsFromDB();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->conversationId(), "bob");
  EXPECT_EQ(loaded[0]->unreadMessagesCount(), 3);
  EXPECT_EQ(loaded[0]->messagesCount(), 20);
}

TEST_F(QVChatManagerHistoryTest, IdsAreServedInNumericOrder) {
  answerWith({page({incoming("bob", 1000000000000000000ULL), incoming("bob", 999999999999999999ULL),
                    incoming("bob", 99)},
                   0, true)});
  QVError error;
  EXPECT_EQ(idsOf(fetch(20, "", error)),
            (Ids{"99", "999999999999999999", "1000000000000000000"}));
}

TEST_F(QVChatManagerHistoryTest, AnAnswerThatMovesNothingEndsTheFetch) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    size_t requests;
  };
  const std::vector<Case> cases = {
      // The same page and key again and again.
      {"repeated page", {page(texts(1, 5), 7001), page(texts(1, 5), 7001)}, 2},
      {"empty page without a key", {page({})}, 1},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    const size_t before = historyRequests().size();
    answerWith(each.answers);
    QVError error;
    const Page result = fetch(20, "", error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(historyRequests().size() - before, each.requests);
    EXPECT_EQ(result.nextPageCursor(), "");
  }
}

struct FailureCase {
  const char* name;
  std::vector<HistoryFixture::Answer> answers;
  // Done to the first request once it has arrived.
  bool cancelWithNewConnection;
  int error;
  size_t requests;
  // The reconnections the time-outs make.
  int reconnects;
};

TEST_F(QVChatManagerHistoryTest, FailedAttemptsAreTriedOnceMore) {
  QVChatManager::Settings settings = chatSettings();
  settings.answerWait = std::chrono::milliseconds(1500);
  restartChat(settings);
  const std::vector<FailureCase> cases = {
      {"a new connection, then an answer", {silence(), page(texts(1, 2), 0, true)}, true, 0, 2,
       0},
      {"silence, then an answer", {silence(), page(texts(1, 2), 0, true)}, false, 0, 2, 1},
      {"silence twice", {silence(), silence()}, false, QVError::SERVER_UNKNOWN_ERROR, 2, 2},
      {"a refusal", {refusal(1, "not in group or chatroom")}, false, QVError::GROUP_NOT_JOINED, 1,
       0},
  };
  for (const FailureCase& each : cases) {
    SCOPED_TRACE(each.name);
    const size_t before = historyRequests().size();
    const int connects = listener.connects();
    answerWith(each.answers);
    QVError error;
    auto fetched = std::async(std::launch::async, [&] { return fetch(20, "", error); });
    if (each.cancelWithNewConnection) {
      ASSERT_TRUE(waitForHistoryRequests(before + 1));
      chat->onConnect();
    }
    const Page result = fetched.get();
    EXPECT_EQ(error.mErrorCode, each.error);
    EXPECT_EQ(historyRequests().size() - before, each.requests);
    EXPECT_EQ(idsOf(result), each.error == 0 ? range(1, 2) : Ids{});
    ASSERT_TRUE(listener.waitForConnects(connects + each.reconnects));
    drainCallbacks();
  }
}

// The connection is lost and the server is out of reach for a second (the next connect
// hangs): a fetch waits for the connection, as a send does, instead of failing both of its
// attempts at once, and is answered once the server is back.
TEST_F(QVChatManagerHistoryTest, AFetchWhileTheServerIsOutOfReachWaitsForItsReturn) {
  const auto gate = std::make_shared<Gate>();
  journal->holdConnectsAt(gate);
  const auto outOfReach = std::chrono::steady_clock::now();
  ASSERT_TRUE(server.closeConnection(userConnection()));
  ASSERT_TRUE(eventually([&] { return !session->isConnected(); }));
  answerWith({page(texts(1, 3), 0, true)});
  QVError error;
  auto fetched = std::async(std::launch::async, [&] { return fetch(20, "", error); });
  // The fetch waits for the connection.
  ASSERT_TRUE(eventually([&] {
    return session->connectWaiterCount() > 0 ||
           fetched.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  std::this_thread::sleep_until(outOfReach + std::chrono::seconds(1));
  journal->holdConnectsAt(nullptr);
  gate->open();
  const Page result = fetched.get();
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(idsOf(result), range(1, 3));
  EXPECT_FALSE(log.contains("fetchHistory connect or disconnect, try again"));
}

TEST_F(QVChatManagerHistoryTest, LoggedOutNothingIsAsked) {
  session->logout();
  QVError error;
  const Page result = fetch(20, "", error);
  EXPECT_EQ(error.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_TRUE(result.result().empty());
  EXPECT_TRUE(historyRequests().empty());
}

TEST_F(QVChatManagerHistoryTest, ASecondFetchOfTheConversationGetsAnEmptyPage) {
  answerWith({silence()});
  QVError firstError;
  auto first = std::async(std::launch::async, [&] { return fetch(20, "", firstError); });
  ASSERT_TRUE(waitForHistoryRequests(1));
  QVError secondError;
  EXPECT_TRUE(fetch(20, "", secondError).result().empty());
  EXPECT_EQ(secondError.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(historyRequests().size(), 1u);
  // The held request is answered now; the first fetch gets its page.
  ASSERT_TRUE(server.push(userConnection(),
                          replyTo(historyRequests().at(0), page(texts(1, 3), 0, true))));
  EXPECT_EQ(idsOf(first.get()), range(1, 3));
  EXPECT_EQ(firstError.mErrorCode, QVError::NO_ERROR);
}

TEST_F(QVChatManagerHistoryTest, TheCachesGoAtLogout) {
  answerWith({page(texts(101, 130), 0, false), page({}, 0, true)});
  QVError error;
  const Page first = fetch(5, "", error);
  ASSERT_EQ(first.nextPageCursor(), "126");
  chat->onDestroy();
  session->logout();
  EXPECT_FALSE(chat->getRoamingMessageObjectWithConversationId("bob", false));
  answerTokens("token-of-carol");
  const int connects = listener.connects();
  ASSERT_EQ(session->login("carol", "carol-pw", QVSessionManager::PASSWORD)->mErrorCode,
            QVError::NO_ERROR);
  // The new connection's notice has reached the manager: it ends no wait of what follows.
  ASSERT_TRUE(listener.waitForConnects(connects + 1));
  drainCallbacks();
  const size_t before = historyRequests().size();
  answerWith({page(texts(1, 2), 0, true)});
  const Page next = fetch(5, "126", error);
  EXPECT_EQ(idsOf(next), range(1, 2)) << "nothing of alice's cache is served";
  EXPECT_EQ(historyRequests().size(), before + 1);
}

// The connection's notice ends every answer wait then under way; a fetch made as soon as
// the login has returned is asked once, however late the callback thread gets to the notice.
TEST_F(QVChatManagerHistoryTest, AFetchRightAfterTheLoginIsAskedOnce) {
  chat->onDestroy();
  session->logout();
  drainCallbacks();
  answerWith({silence()});
  const size_t before = historyRequests().size();
  QVError error;
  std::future<Page> fetched;
  HeldCallbackThread held(*session);
  fetched = std::async(std::launch::async, [&] {
    if (session->login(kUser, kPassword, QVSessionManager::PASSWORD)->mErrorCode != 0) {
      return Page();
    }
    return fetch(20, "", error);
  });
  ASSERT_TRUE(eventually([&] { return session->isConnected(); }));
  // Room for a fetch that went ahead of the notice to be asked.
  waitForHistoryRequests(before + 1, std::chrono::milliseconds(200));
  held.release();
  ASSERT_TRUE(waitForHistoryRequests(before + 1));
  drainCallbacks();
  ASSERT_TRUE(server.push(userConnection(),
                          replyTo(historyRequests().back(), page(texts(1, 3), 0, true))));
  EXPECT_EQ(idsOf(fetched.get()), range(1, 3));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(historyRequests().size(), before + 1);
}

TEST_F(QVChatManagerHistoryTest, AnAnswerForNoConversationChangesNothing) {
  pb::CommSyncDL answer;
  answer.set_is_roam(true);
  answer.set_is_last(true);
  answer.set_next_key(9);
  *answer.add_metas() = incoming("bob", 77);
  *answer.mutable_queue() = wire::jid("");
  const protocol::SyncDL downlink(answer.SerializeAsString());
  drainCallbacks();
  events.clear();
  chat->processRoamingSync(downlink);
  drainCallbacks();
  EXPECT_FALSE(chat->getRoamingMessageObjectWithConversationId("", false));
  EXPECT_FALSE(chat->getRoamingMessageObjectWithConversationId("bob", false));
  EXPECT_TRUE(events.events().empty());
}

TEST_F(QVChatManagerHistoryTest, TheDownlinkSideKeysTheCacheLowerCased) {
  pb::CommSyncDL answer;
  answer.set_is_roam(true);
  answer.set_next_key(9);
  *answer.add_metas() = incoming("bob", 77);
  *answer.mutable_queue() = wire::jid("Bob");
  chat->processRoamingSync(protocol::SyncDL(answer.SerializeAsString()));
  const auto cache = chat->getRoamingMessageObjectWithConversationId("bob", false);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache, chat->getRoamingMessageObjectWithConversationId("BOB", false));
  EXPECT_EQ(cache->getRoamingKey(), "9");
  EXPECT_TRUE(cache->isBeginWithMessageId("77"));
}

TEST_F(QVChatManagerHistoryTest, GetMessageReadsTheStore) {
  storedReceived("555");
  ASSERT_TRUE(chat->getMessage("555"));
  EXPECT_EQ(chat->getMessage("555")->msgId(), "555");
  EXPECT_FALSE(chat->getMessage("556"));
}

TEST_F(QVChatManagerHistoryTest, SearchesAskTheStoreForAtMost400) {
  std::vector<std::shared_ptr<QVMessage>> many;
  for (int i = 0; i < 450; ++i) {
    auto message = QVMessage::createReceiveMessage(
        i % 2 ? "bob" : "carol", kUser, std::make_shared<QVTextMessageBody>("word"),
        QVMessage::CHAT, std::to_string(20000 + i));
    many.push_back(message);
  }
  ASSERT_TRUE(chat->insertMessages(many));
  const long long later = QVTimeUtil::intTimestamp() + 60000;
  EXPECT_EQ(chat->loadMoreMessages(later, QVMessageBody::TEXT, 1000, "", QVConversation::UP).size(),
            400u);
  EXPECT_EQ(chat->loadMoreMessages(later, "word", 1000, "", QVConversation::UP).size(), 400u);
  EXPECT_EQ(chat->loadMoreMessages(later, "word", 10, "", QVConversation::UP).size(), 10u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// Sending against the fake message server: what goes on the wire, the acknowledgement that
// renames the message, the waits and their retries, logout, refusals before sending, and
// command messages.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HeldCallbackThread.h"
#include "HeldConnectionThread.h"
#include "QVChatManager.h"
#include "QVCmdMessageBody.h"
#include "QVConfigManager.h"
#include "QVError.h"
#include "QVMessage.h"
#include "QVSessionManager.h"
#include "RawSqlite.h"
#include "RecordingCallback.h"
#include "SendFixture.h"
#include "TaskQueueHold.h"
#include "Waiting.h"
#include "messagebody.pb.h"

namespace quorvex {
namespace test {
namespace {

using Texts = std::vector<std::string>;

class QVChatManagerSendTest : public SendFixture {
 protected:
  // Sends a text and waits for its success.
  void sendAndConfirm(const std::string& text) {
    RecordingCallback recorded;
    sendAndWait(recorded, textMessage("bob", text));
    ASSERT_EQ(results(recorded), Texts{"onSuccess"});
  }
  // The server answers the one meta it was delivered, on the newest connection: the send
  // succeeds, having gone out once.
  void answerTheOnlyDelivery(const RecordingCallback& recorded) {
    ASSERT_TRUE(server.push(server.connectionCount() - 1,
                            answer::sync(answers.answerFor(deliveredMetas()[0].id(),
                                                           ServerAnswers::Answer()))));
    ASSERT_TRUE(waitForResult(recorded));
    EXPECT_EQ(results(recorded), Texts{"onSuccess"});
    EXPECT_EQ(deliveredMetas().size(), 1u);
  }
  // A short answer wait: a test that lets one pass stays quick.
  void useAnswerWait(std::chrono::milliseconds wait) {
    QVChatManager::Settings settings = chatSettings();
    settings.answerWait = wait;
    restartChat(settings);
  }

  // Who writes the store while a text is sent: another thread inside a transaction of the
  // store (as the conversation queue writes), or another connection to the file.
  enum StoreHolder { ANOTHER_THREAD, ANOTHER_CONNECTION };
  // Sends a text to the peer while the holder writes: the call returns before the holder
  // lets go, and the send then succeeds.
  void sendWhileTheStoreIsHeld(StoreHolder holder, const std::string& peer,
                               const std::string& text) {
    Gate gate;
    std::promise<void> holding;
    std::thread writer([&] {
      if (holder == ANOTHER_THREAD) {
        database->writeInOneTransaction([&] {
          holding.set_value();
          gate.wait();
        });
        return;
      }
      RawSqlite other(dbFile());
      other.exec("BEGIN IMMEDIATE");
      holding.set_value();
      gate.wait();
      other.exec("COMMIT");
    });
    ASSERT_EQ(holding.get_future().wait_for(kLongEnough), std::future_status::ready);
    RecordingCallback recorded;
    const auto message = withCallback(textMessage(peer, text), recorded);
    auto sent = std::async(std::launch::async, [&] { chat->sendMessage(message); });
    EXPECT_EQ(sent.wait_for(kLongEnough), std::future_status::ready);
    gate.open();
    writer.join();
    ASSERT_TRUE(waitForResult(recorded));
    EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  }
};

TEST_F(QVChatManagerSendTest, MetaCarriesTheMessageIdAndBothAddresses) {
  struct Case {
    QVMessage::QVChatType chatType;
    const char* to;
    std::string domain;
    pb::MessageBody_Type bodyType;
  };
  const Case cases[] = {
      {QVMessage::CHAT, "bob", "", pb::MessageBody_Type_CHAT},
      {QVMessage::GROUP_CHAT, "g1", configManager->groupDomain(), pb::MessageBody_Type_GROUPCHAT},
      {QVMessage::CHAT_ROOM, "r7", configManager->groupDomain(), pb::MessageBody_Type_CHATROOM},
  };
  size_t delivered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    RecordingCallback recorded;
    const auto message = textMessage(c.to, "hello", c.chatType);
    const std::string id = message->msgId();
    sendAndWait(recorded, message);
    ASSERT_TRUE(waitForDeliveredMetas(++delivered));
    const pb::Meta meta = deliveredMetas().back();
    EXPECT_EQ(std::to_string(meta.id()), id);
    EXPECT_FALSE(meta.to().has_app_key());
    EXPECT_EQ(meta.to().name(), c.to);
    EXPECT_EQ(meta.to().domain(), c.domain);
    EXPECT_FALSE(meta.to().has_client_resource());
    EXPECT_FALSE(meta.from().has_app_key());
    EXPECT_EQ(meta.from().name(), kUser);
    EXPECT_EQ(meta.from().domain(), c.domain);
    EXPECT_EQ(meta.from().client_resource(), configManager->clientResource());
    pb::MessageBody body;
    ASSERT_TRUE(body.ParseFromString(meta.payload()));
    EXPECT_EQ(body.type(), c.bodyType);
    EXPECT_EQ(body.from().name(), kUser);
    EXPECT_EQ(body.to().name(), c.to);
    ASSERT_EQ(body.contents_size(), 1);
    EXPECT_EQ(body.contents(0).text(), "hello");
  }
}

TEST_F(QVChatManagerSendTest, AcknowledgementRenamesTheMessageBeforeItsSuccess) {
  answers.setRule([](const pb::Meta&, int) {
    ServerAnswers::Answer answer;
    answer.serverId = 880001;
    answer.serverTime = 1712345678901LL;
    return answer;
  });
  const auto message = textMessage("bob", "hello");
  const std::string oldId = message->msgId();
  // The message as the first report found it.
  std::promise<std::pair<std::string, long long>> atReport;
  std::future<std::pair<std::string, long long>> seen = atReport.get_future();
  std::atomic<bool> reported{false};
  RecordingCallback recorded;
  recorded.onCall([&] {
    if (!reported.exchange(true)) atReport.set_value({message->msgId(), message->timestamp()});
  });
  sendAndWait(recorded, message);
  ASSERT_EQ(results(recorded), Texts{"onSuccess"});
  ASSERT_EQ(seen.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(seen.get(), std::make_pair(std::string("880001"), 1712345678901LL));
  EXPECT_EQ(message->status(), QVMessage::SUCCESS);

  settle();
  EXPECT_EQ(rowStatus("880001"), QVMessage::SUCCESS);
  EXPECT_EQ(file().queryInt("SELECT servertime FROM message WHERE msgid = '880001'"),
            1712345678901LL);
  EXPECT_EQ(rowsWithId(oldId), 0);
}

// When the user is told a message is sent, its row holds the server's id and the success,
// also when the conversation's insert of the row is still queued then (the queue held by a
// test hook); that insert then finds the row and no second one is made. (The file is read
// beside the store at moments when nothing else writes.)
TEST_F(QVChatManagerSendTest, ASuccessIsReportedOnceTheRowHoldsItWithTheServersId) {
  RawSqlite& rows = file();
  unsigned long long serverId = 880100;
  answers.setRule([&](const pb::Meta&, int) {
    ServerAnswers::Answer answer;
    answer.serverId = ++serverId;
    return answer;
  });
  for (const bool queueHeld : {false, true}) {
    SCOPED_TRACE(queueHeld ? "queue held" : "queue free");
    const std::string id = std::to_string(serverId + 1);
    const auto message = textMessage("bob", "hello");
    const std::string oldId = message->msgId();
    std::promise<std::pair<long long, long long>> atReport;
    std::future<std::pair<long long, long long>> seen = atReport.get_future();
    std::atomic<bool> reported{false};
    RecordingCallback recorded;
    recorded.onCall([&] {
      if (reported.exchange(true)) return;
      atReport.set_value({rows.queryInt("SELECT count(*) FROM message WHERE msgid = '" + id + "'"),
                          rows.queryInt("SELECT status FROM message WHERE msgid = '" + id + "'")});
    });
    {
      std::unique_ptr<TaskQueueHold> hold;
      if (queueHeld) {
        hold = std::make_unique<TaskQueueHold>(*chat->conversationManager()->taskQueue());
        ASSERT_TRUE(hold->started());
      }
      sendAndWait(recorded, message);
      ASSERT_EQ(seen.wait_for(kLongEnough), std::future_status::ready);
    }
    ASSERT_EQ(results(recorded), Texts{"onSuccess"});
    EXPECT_EQ(seen.get(), std::make_pair(1LL, static_cast<long long>(QVMessage::SUCCESS)));
    ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
    waitForFastQueue();
    EXPECT_EQ(rowsWithId(id), 1);
    EXPECT_EQ(rowsWithId(oldId), 0);
    EXPECT_EQ(rowStatus(id), QVMessage::SUCCESS);
  }
}

// A text sent while the clear of its conversation is still queued (the queue held by a test
// hook until the answer has come) is told sent once its row holds it, and that clear, which
// came before it, leaves the row alone.
TEST_F(QVChatManagerSendTest, ATextSentBehindAQueuedClearKeepsItsRow) {
  RawSqlite& rows = file();
  RecordingCallback first;
  sendAndWait(first, textMessage("bob", "before"));
  ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
  const auto bob = chat->conversationWithType("bob", QVConversation::CHAT, false);
  ASSERT_NE(bob, nullptr);

  const auto message = textMessage("bob", "after");
  const std::string sentId = message->msgId();
  std::promise<long long> atReport;
  std::future<long long> seen = atReport.get_future();
  std::atomic<bool> reported{false};
  RecordingCallback recorded;
  recorded.onCall([&] {
    if (reported.exchange(true)) return;
    atReport.set_value(rows.queryInt("SELECT count(*) FROM message WHERE msgid = '" +
                                     message->msgId() + "'"));
  });
  {
    TaskQueueHold hold(*chat->conversationManager()->taskQueue());
    ASSERT_TRUE(hold.started());
    bob->clearAllMessages();
    chat->sendMessage(withCallback(message, recorded));
    ASSERT_TRUE(eventually([&] { return message->msgId() != sentId; }));
  }
  ASSERT_TRUE(waitForResult(recorded));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  ASSERT_EQ(seen.wait_for(kLongEnough), std::future_status::ready);
  EXPECT_EQ(seen.get(), 1);
  const std::string serverId = message->msgId();
  settle();
  EXPECT_EQ(rowsWithId(serverId), 1);
  EXPECT_EQ(rowStatus(serverId), QVMessage::SUCCESS);
  EXPECT_EQ(file().queryInt("SELECT count(*) FROM message"), 1);
}

// Another connection holds the file's write lock when the answer comes, past the store's
// (shortened) busy timeout: the commit of the success is tried once more after it. When the
// lock is gone by then the success is reported with its row; when it is still held, the
// report says the message was sent but not stored (code 3), and the message stays SUCCESS.
TEST_F(QVChatManagerSendTest, ASuccessIsReportedOnlyWhenItsCommitCouldBeMade) {
  const struct {
    const char* name;
    bool releasedBeforeTheRetry;
    Texts reported;
  } cases[] = {
      {"released", true, {"onSuccess"}},
      {"held", false,
       {"onFail 3 Database operation failed: the message was sent, but it could not be "
        "stored"}},
  };
  database->setBusyTimeout(std::chrono::milliseconds(300));
  unsigned long long serverId = 880200;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCallback recorded;
    const auto message = textMessage("bob", "hello");
    const unsigned long long metaId = holdAnswerTo(message);
    chat->sendMessage(withCallback(message, recorded));
    ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
    RawSqlite other(dbFile());
    other.exec("BEGIN IMMEDIATE;");
    ServerAnswers::Answer answer;
    answer.serverId = ++serverId;
    answerHeld(metaId, answer);
    ASSERT_TRUE(eventually([&] {
      return log.contains("asyncSendMessage: " + std::to_string(serverId) +
                          " sent, its row is written once more after the busy timeout");
    }));
    if (c.releasedBeforeTheRetry) other.exec("ROLLBACK;");
    ASSERT_TRUE(waitForResult(recorded));
    if (!c.releasedBeforeTheRetry) other.exec("ROLLBACK;");
    EXPECT_EQ(results(recorded), c.reported);
    EXPECT_EQ(message->status(), QVMessage::SUCCESS);
    waitForFastQueue();
    if (c.releasedBeforeTheRetry) {
      EXPECT_EQ(rowStatus(message->msgId()), QVMessage::SUCCESS);
    } else {
      EXPECT_NE(rowStatus(message->msgId()), QVMessage::SUCCESS);
    }
  }
}

// A text without a conversation id is stored at once rather than queued. When that insert
// fails (another connection holds the file past the shortened busy timeout), the success of
// its send adds the row, as after a queued insert that failed, and is not told without it.
TEST_F(QVChatManagerSendTest, ASuccessAddsTheRowThatTheSendsOwnInsertCouldNotWrite) {
  database->setBusyTimeout(std::chrono::milliseconds(100));
  RecordingCallback recorded;
  const auto message = textMessage("", "hello");
  const unsigned long long metaId = holdAnswerTo(message);
  {
    RawSqlite other(dbFile());
    other.exec("BEGIN IMMEDIATE;");
    chat->sendMessage(withCallback(message, recorded));
    other.exec("ROLLBACK;");
  }
  ASSERT_EQ(rowsWithId(message->msgId()), 0);
  answerHeld(metaId, ServerAnswers::Answer());
  ASSERT_TRUE(waitForResult(recorded));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  const std::string id = message->msgId();
  settle();
  EXPECT_EQ(rowsWithId(id), 1);
  EXPECT_EQ(rowStatus(id), QVMessage::SUCCESS);
}

// Two texts to a peer spelt as the application likes: the one-to-one conversation, found
// by that spelling, lists both and removes both; group and room ids are filed as given.
TEST_F(QVChatManagerSendTest, AConversationAndItsMessagesAgreeOnOneIdWhateverTheSpelling) {
  const struct {
    const char* to;
    QVMessage::QVChatType chatType;
    const char* filedUnder;
  } cases[] = {
      {"bob", QVMessage::CHAT, "bob"},
      {"Bob", QVMessage::CHAT, "bob"},
      {"BOB", QVMessage::CHAT, "bob"},
      {"G1", QVMessage::GROUP_CHAT, "G1"},
      {"Room7", QVMessage::CHAT_ROOM, "Room7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    for (const char* text : {"one", "two"}) {
      RecordingCallback recorded;
      sendAndWait(recorded, textMessage(c.to, text, c.chatType));
      ASSERT_EQ(results(recorded), Texts{"onSuccess"});
    }
    ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
    EXPECT_EQ(file().queryInt(std::string("SELECT count(*) FROM message WHERE conversation = '") +
                              c.filedUnder + "'"),
              2);
    if (c.chatType != QVMessage::CHAT) continue;
    const auto conversation = chat->conversationWithType(c.to, QVConversation::CHAT, false);
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->messagesCount(), 2);
    EXPECT_EQ(conversation->loadMoreMessages("", 10, QVConversation::UP).size(), 2u);
    chat->removeConversation(c.to, true);
    settle();
    EXPECT_EQ(file().queryInt("SELECT count(*) FROM message WHERE conversation = 'bob' COLLATE "
                              "NOCASE"),
              0);
    logIn();
  }
}

// The script's thread sends while another thread holds the store inside a transaction: the
// call only checks, counts in memory and queues, and its look-up reads past the write.
TEST_F(QVChatManagerSendTest, SendMessageDoesNotWaitForAWriteOfTheStore) {
  sendAndConfirm("first");  // the conversation with bob is made and cached
  ASSERT_NO_FATAL_FAILURE(sendWhileTheStoreIsHeld(ANOTHER_THREAD, "bob", "second"));
}

// The first text to a peer without a conversation while the store is written elsewhere:
// by another thread inside a transaction (as the conversation queue writes), or by another
// connection to the file. The call makes the conversation from what the file last
// committed, queues its row and returns; the row is there once the queue has run.
TEST_F(QVChatManagerSendTest, TheFirstTextToANewPeerDoesNotWaitForAWriteOfTheStore) {
  const std::pair<StoreHolder, const char*> holders[] = {{ANOTHER_THREAD, "dave"},
                                                         {ANOTHER_CONNECTION, "erin"}};
  for (const auto& holder : holders) {
    const std::string peer = holder.second;
    SCOPED_TRACE(peer);
    ASSERT_NO_FATAL_FAILURE(sendWhileTheStoreIsHeld(holder.first, peer, "first"));
    ASSERT_TRUE(chat->conversationManager()->waitForQueuedWrites());
    EXPECT_EQ(file().queryInt("SELECT count(*) FROM conversation WHERE id = '" + peer + "'"), 1);
    const auto conversation = chat->conversationWithType(peer, QVConversation::CHAT, false);
    ASSERT_TRUE(conversation);
    EXPECT_EQ(conversation->messagesCount(), 1);
  }
}

TEST_F(QVChatManagerSendTest, AcknowledgementWithoutServerTimeKeepsTheTimestamp) {
  answers.setRule([](const pb::Meta&, int) {
    ServerAnswers::Answer answer;
    answer.serverId = 880002;
    answer.serverTime = 0;
    return answer;
  });
  RecordingCallback recorded;
  const auto message = textMessage("bob", "hello");
  const long long timestamp = message->timestamp();
  sendAndWait(recorded, message);
  ASSERT_EQ(results(recorded), Texts{"onSuccess"});
  EXPECT_EQ(message->msgId(), "880002");
  EXPECT_EQ(message->timestamp(), timestamp);
}

// The answer wait is registered before each meta leaves: here every answer has reached the
// chat manager before its sender comes back from the send.
TEST_F(QVChatManagerSendTest, AnswersThatComeAtOnceNeverRunIntoTheAnswerWait) {
  useAnswerWait(std::chrono::milliseconds(120000));
  journal->holdSendsUntilAnswered(true);
  constexpr int kMessages = 40;
  std::vector<std::unique_ptr<RecordingCallback>> recorded;
  for (int i = 0; i < kMessages; ++i) {
    recorded.push_back(std::make_unique<RecordingCallback>());
    chat->sendMessage(withCallback(textMessage("bob", "n" + std::to_string(i)), *recorded.back()));
  }
  for (const auto& one : recorded) {
    ASSERT_TRUE(waitForResult(*one));
    EXPECT_EQ(results(*one), Texts{"onSuccess"});
  }
  journal->holdSendsUntilAnswered(false);
  EXPECT_EQ(deliveredMetas().size(), static_cast<size_t>(kMessages));
  EXPECT_FALSE(log.contains("wait server ack timeout"));
}

// A new connection ends the waits of the connection before: the message goes out once more
// on it, and the next new connection ends that wait too.
TEST_F(QVChatManagerSendTest, ConnectionComingUpDuringTheWaitSendsOnceMoreThenGivesUp) {
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads < 2 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  RecordingCallback recorded;
  const auto message = textMessage("bob", "hello");
  chat->sendMessage(withCallback(message, recorded));
  ASSERT_TRUE(waitForDeliveredMetas(1));
  session->reconnect();
  ASSERT_TRUE(waitForDeliveredMetas(2));
  const auto metas = deliveredMetas();
  EXPECT_EQ(metas[0].id(), metas[1].id());
  EXPECT_TRUE(log.contains("asyncSendMessage after send message connect or disconnect, try "
                           "again: 1"));
  session->reconnect();
  ASSERT_TRUE(waitForResult(recorded));
  EXPECT_EQ(results(recorded), Texts{"onFail 300 Server is not reachable"});
  EXPECT_EQ(message->status(), QVMessage::FAIL);
  EXPECT_EQ(deliveredMetas().size(), 2u);
  settle();
  EXPECT_EQ(rowStatus(message->msgId()), QVMessage::FAIL);
}

// A send that waited for a reconnect goes out once the connection's notice has ended the
// waits of the connection before, however late the callback thread gets to it. Without a
// limit of its own the wait looks at the connection state, so it sees the connection before
// the notice has even begun.
TEST_F(QVChatManagerSendTest, ASendThatWaitedForAReconnectGoesOutOnce) {
  QVChatManager::Settings settings = chatSettings();
  settings.connectionWait = std::chrono::seconds(0);
  restartChat(settings);
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  session->disconnect();
  ASSERT_TRUE(eventually([&] { return session->connectState() == 0; }));
  drainCallbacks();

  RecordingCallback recorded;
  HeldCallbackThread held(*session);
  chat->sendMessage(withCallback(textMessage("bob", "hello"), recorded));
  ASSERT_TRUE(eventually([&] { return session->isConnected(); }));
  // Room for a send that went ahead of the notice to go out.
  waitForDeliveredMetas(1, std::chrono::milliseconds(200));
  held.release();
  ASSERT_TRUE(waitForDeliveredMetas(1));
  drainCallbacks();
  answerTheOnlyDelivery(recorded);
}

// The first answer does not come in time: the send replaces the connection and goes out
// again, and the answer to that one counts.
TEST_F(QVChatManagerSendTest, AMessageAcknowledgedAfterItsReconnectSucceeds) {
  useAnswerWait(std::chrono::milliseconds(300));
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  RecordingCallback recorded;
  const auto message = textMessage("bob", "hello");
  sendAndWait(recorded, message);
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  EXPECT_EQ(message->status(), QVMessage::SUCCESS);
  EXPECT_EQ(deliveredMetas().size(), 2u);
  EXPECT_EQ(server.connectionCount(), 2);
  EXPECT_TRUE(log.contains("asyncSendMessage after send message wait server ack timeout"));
}

// A send that goes out on a connection whose notice the listeners have not heard yet: that
// notice, however late, does not end its wait.
TEST_F(QVChatManagerSendTest, TheLateNoticeOfItsOwnConnectionLeavesAWaitAlone) {
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  RecordingCallback recorded;
  {
    HeldCallbackThread held(*session);
    session->reconnect();
    ASSERT_TRUE(eventually([&] { return session->connectionNumber() == 2; }));
    chat->sendMessage(withCallback(textMessage("bob", "hello"), recorded));
    ASSERT_TRUE(waitForDeliveredMetas(1));
  }
  drainCallbacks();
  EXPECT_FALSE(waitForDeliveredMetas(2, std::chrono::milliseconds(100)));
  EXPECT_TRUE(results(recorded).empty());
  answerTheOnlyDelivery(recorded);
}

// The send gave up on the connection it went out on, whose notice the listeners hear only
// after that, late: the notice is no new connection, so the send waits for the one that
// replaces it and goes out once more only there.
TEST_F(QVChatManagerSendTest, TheLateNoticeOfTheConnectionGivenUpOnIsNoNewConnection) {
  useAnswerWait(std::chrono::milliseconds(300));
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  RecordingCallback recorded;
  int givenUp = -1;
  {
    HeldCallbackThread heldNotices(*session);
    session->reconnect();
    ASSERT_TRUE(eventually(
        [&] { return session->isConnected() && session->connectionNumber() == 2; }));
    givenUp = server.connectionCount() - 1;
    // The replacement waits until the notice has been heard.
    HeldConnectionThread heldConnection(*session, server, givenUp);
    ASSERT_TRUE(heldConnection.started());
    chat->sendMessage(withCallback(textMessage("bob", "hello"), recorded));
    ASSERT_TRUE(waitForDeliveredMetas(1));
    // No answer in time: the send waits for its connection to be replaced.
    ASSERT_TRUE(eventually([&] { return session->connectWaiterCount() == 1; }));
    heldNotices.release();
    drainCallbacks();
    EXPECT_FALSE(waitForDeliveredMetas(2, std::chrono::milliseconds(100)));
  }
  ASSERT_TRUE(waitForResult(recorded));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  auto uploadsOn = [&](int connection) {
    int uploads = 0;
    for (const ReceivedFrame& frame : server.frames(connection)) uploads += frame.isMetaUpload();
    return uploads;
  };
  EXPECT_EQ(uploadsOn(givenUp), 1);
  EXPECT_EQ(uploadsOn(givenUp + 1), 1);
}

TEST_F(QVChatManagerSendTest, LogoutDuringTheWaitEndsWithoutAFinalReport) {
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  RecordingCallback recorded;
  const auto message = textMessage("bob", "hello");
  chat->sendMessage(withCallback(message, recorded));
  ASSERT_TRUE(waitForDeliveredMetas(1));
  session->logout();
  chat->onDestroy();
  EXPECT_EQ(message->status(), QVMessage::FAIL);
  EXPECT_EQ(rowStatus(message->msgId()), QVMessage::FAIL);
  ASSERT_TRUE(eventually(
      [&] { return log.contains("asyncSendMessage after send message failed, user logout"); }));

  // The next send runs on the same queue after the first one has ended, and its report
  // comes on the same callback thread after any report of the first.
  logIn();
  sendAndConfirm("after");
  EXPECT_TRUE(recorded.calls().empty());
  EXPECT_EQ(message->status(), QVMessage::FAIL);
  // Nothing will report through it any more: the message let go of it.
  EXPECT_EQ(message->callback(), nullptr);
}

TEST_F(QVChatManagerSendTest, RefusedBeforeAnythingIsStoredOrSent) {
  RecordingCallback stranger;
  const auto fromStranger = QVMessage::createSendMessage(
      "mallory", "bob", std::make_shared<QVTextMessageBody>("hi"), QVMessage::CHAT);
  sendAndWait(stranger, fromStranger);
  EXPECT_EQ(results(stranger), Texts{"onFail 500 Message is invalid"});

  RecordingCallback empty;
  const auto withoutBody = QVMessage::createSendMessage(kUser, "bob", nullptr, QVMessage::CHAT);
  sendAndWait(empty, withoutBody);
  EXPECT_EQ(results(empty), Texts{"onFail 500 Message is invalid"});

  sendAndConfirm("after");
  EXPECT_EQ(deliveredMetas().size(), 1u);
  EXPECT_EQ(fromStranger->status(), QVMessage::NEW);
  settle();
  EXPECT_EQ(rowsWithId(fromStranger->msgId()), 0);
  EXPECT_EQ(rowsWithId(withoutBody->msgId()), 0);
}

TEST_F(QVChatManagerSendTest, LoggedOutSendIsRefusedWith201) {
  session->logout();
  RecordingCallback recorded;
  const auto message = textMessage("bob", "hello");
  sendAndWait(recorded, message);
  EXPECT_EQ(results(recorded), Texts{"onFail 201 User is not login"});
  EXPECT_EQ(message->status(), QVMessage::NEW);
}

// A message kept in memory does not keep its reporter: after the final report, success or
// failure, the message lets go of the callback; one set afresh reports the next send.
TEST_F(QVChatManagerSendTest, AfterItsFinalReportTheMessageLetsGoOfItsCallback) {
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withReason(1, "blocked") : ServerAnswers::Answer();
  });
  RecordingCallback first;
  const auto message = textMessage("bob", "hello");
  sendAndWait(first, message);
  EXPECT_EQ(results(first).size(), 1u);
  // Let go by the sending thread right after it posted the report, which the callback may
  // hear first.
  EXPECT_TRUE(eventually([&] { return message->callback() == nullptr; }));

  RecordingCallback second;
  chat->resendMessage(withCallback(message, second));
  ASSERT_TRUE(waitForResult(second));
  EXPECT_EQ(results(second), Texts{"onSuccess"});
  EXPECT_TRUE(eventually([&] { return message->callback() == nullptr; }));
  EXPECT_EQ(results(first).size(), 1u);
}

TEST_F(QVChatManagerSendTest, CommandMessageIsPooledSentAndReportedButNeverStored) {
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  RecordingCallback recorded;
  const auto command = QVMessage::createSendMessage(
      kUser, "bob", std::make_shared<QVCmdMessageBody>("refresh"), QVMessage::CHAT);
  const std::string id = command->msgId();
  chat->sendMessage(withCallback(command, recorded));
  ASSERT_TRUE(waitForDeliveredMetas(1));
  EXPECT_EQ(chat->pooledMessageIds(), Texts{id});
  pb::MessageBody body;
  ASSERT_TRUE(body.ParseFromString(deliveredMetas()[0].payload()));
  ASSERT_EQ(body.contents_size(), 1);
  EXPECT_EQ(body.contents(0).action(), "refresh");

  ASSERT_TRUE(server.push(server.connectionCount() - 1,
                          answer::sync(answers.answerFor(std::stoull(id), ServerAnswers::Answer()))));
  ASSERT_TRUE(waitForResult(recorded));
  EXPECT_EQ(results(recorded), Texts{"onSuccess"});
  settle();
  EXPECT_EQ(rowsWithId(id), 0);
  EXPECT_EQ(rowsWithId(command->msgId()), 0);
  EXPECT_TRUE(chat->pooledMessageIds().empty());
}

// One queue thread and one answer wait on it: texts behind a send whose answer does not come
// wait until that send has ended, and then go out in order, each reported once. The send
// that stalled reconnects and sends again, and the answer to that one counts.
TEST_F(QVChatManagerSendTest, TextsBehindAStalledSendGoOutInOrderOnceItEnds) {
  useAnswerWait(std::chrono::milliseconds(300));
  answers.setRule([](const pb::Meta&, int uploads) {
    return uploads == 0 ? ServerAnswers::withheld() : ServerAnswers::Answer();
  });
  std::vector<std::unique_ptr<RecordingCallback>> recorded;
  std::vector<unsigned long long> ids;
  for (int i = 0; i < 3; ++i) {
    recorded.push_back(std::make_unique<RecordingCallback>());
    const auto message = textMessage("bob", "t" + std::to_string(i));
    ids.push_back(std::stoull(message->msgId()));
    chat->sendMessage(withCallback(message, *recorded.back()));
  }
  for (size_t i = 0; i < recorded.size(); ++i) {
    ASSERT_TRUE(waitForResult(*recorded[i]));
    EXPECT_EQ(results(*recorded[i]), Texts{"onSuccess"});
  }
  EXPECT_TRUE(log.contains("asyncSendMessage after send message wait server ack timeout"));
  // The frames of each message come after every frame of the one before.
  std::vector<unsigned long long> order;
  for (const pb::Meta& meta : deliveredMetas()) {
    if (order.empty() || order.back() != meta.id()) order.push_back(meta.id());
  }
  EXPECT_EQ(order, ids);
  EXPECT_GE(deliveredMetas().size(), 4u) << "the stalled one went out twice";
}

}  // namespace
}  // namespace test
}  // namespace quorvex

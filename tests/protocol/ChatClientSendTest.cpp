/*
 * Checks how the client sends messages, roster operations and presence, and how the server's
 * answers find their way back to the handler given with a send. An answer is matched to its
 * request by meta id, and the tracker writes what it is told into the journal that the tests count
 * in. Most tests silence the server's automatic acknowledgements and push their own, so they
 * decide when an answer comes and how often. Before counting they call settle(), as answers arrive
 * on another thread. The last test has four threads send while the handshake changes the session
 * key.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ChatClientFixture.h"
#include "FakeWire.h"
#include "Message.h"
#include "MessageBody.h"
#include "MessageBodyContent.h"
#include "Statistics.h"
#include "StatisticsBody.h"

namespace quorvex {
namespace protocol {
namespace {

using test::ConnectionScript;
using test::ReceivedFrame;
namespace answer = test::answer;
namespace wire = test::wire;

// A chat message to bob, as the chat manager builds one.
std::unique_ptr<Message> messageToBob(const std::string& text) {
  // The content goes to the body and the body to the message as raw pointers; nothing here deletes
  // them, and only the message is returned in an owner.
  auto* content = new MessageBodyContent(MessageBodyContent::TEXT);
  content->setText(text);
  auto* body = new MessageBody(MessageBody::CHAT, JID("alice"), JID("bob"), content);
  return std::make_unique<Message>(JID("bob", "org#app", "d", ""), body, 0ULL);
}

std::vector<ReceivedFrame> metaUploads(const std::vector<ReceivedFrame>& frames) {
  std::vector<ReceivedFrame> uploads;
  for (const ReceivedFrame& frame : frames) {
    if (frame.isMetaUpload()) uploads.push_back(frame);
  }
  return uploads;
}

// Counts without copying: the waits below look again at every frame, thousands of them.
int countMetaUploads(const std::vector<ReceivedFrame>& frames) {
  int count = 0;
  for (const ReceivedFrame& frame : frames) count += frame.isMetaUpload() ? 1 : 0;
  return count;
}

class ChatClientSendTest : public ChatClientTest {
 protected:
  // mJournal lives in the base fixture, so it exists before the tracker takes its reference and
  // outlives it.
  ChatClientSendTest() : mTracker(mJournal) {}

  // Logs in with a server that answers no meta by itself.
  void logInWithoutAcknowledgements() {
    // Set before the login, so that a "track" line in the journal can only stem from an answer the
    // test pushed itself.
    mServer.setDefaultScript(ConnectionScript().noAcknowledgements());
    logIn();
  }
  void acknowledge(unsigned long long metaId) {
    // The newest connection has the highest index: with one connection made, it is 0. A failed
    // push ends this helper but not the test that called it.
    ASSERT_TRUE(mServer.push(mServer.connectionCount() - 1, answer::acknowledge(metaId, 1)));
  }

  RecordingTrackHandler mTracker;
};

TEST_F(ChatClientSendTest, TrackedAnswersReachTheirRequesterByTagAndOneShot) {
  // A tag of -1 reaches the handler's form without a tag, while 0 already counts as a real one.
  // Each request is answered twice: a one-shot record is used up by the first answer and hears 1,
  // the lasting one with tag 7 hears 2.
  const struct {
    int tag;
    bool oneShot;
    const char* suffix;
    int heardAfterTwoAnswers;
  } rows[] = {{-1, true, "", 1}, {0, true, " tag 0", 1}, {7, false, " tag 7", 2}};
  logInWithoutAcknowledgements();
  for (const auto& row : rows) {
    auto message = messageToBob("tracked");
    const std::string heard = "track " + std::to_string(message->messageId()) + row.suffix;
    ASSERT_TRUE(mClient->send(*message, &mTracker, row.tag, row.oneShot));
    acknowledge(message->messageId());
    acknowledge(message->messageId());
    settle();
    EXPECT_EQ(mJournal.count(heard), row.heardAfterTwoAnswers) << heard;
    // Matters most for the lasting record, which would otherwise count a third answer; the
    // one-shot rows have none left by now.
    mClient->removeSyncHandler(&mTracker);
    acknowledge(message->messageId());
    settle();
    EXPECT_EQ(mJournal.count(heard), row.heardAfterTwoAnswers) << "removed: " << heard;
  }

  auto untracked = messageToBob("untracked");
  // A send without a handler must still go out, and its answer must pass without a journal entry.
  ASSERT_TRUE(mClient->send(*untracked, nullptr, -1, true));
  acknowledge(untracked->messageId());
  settle();
  EXPECT_EQ(mJournal.count("track " + std::to_string(untracked->messageId())), 0);
}

TEST_F(ChatClientSendTest, AnswerToATrackedSendIsOnlyThatAnswer) {
  RecordingChatHandler chat(mJournal);
  mClient->registerChatHandler(&chat);
  logInWithoutAcknowledgements();
  auto message = messageToBob("hello");
  ASSERT_TRUE(mClient->send(*message, &mTracker, -1, true));

  pb::CommSyncDL answer;
  answer.set_meta_id(message->messageId());
  *answer.add_metas() = wire::chatMeta(
      wire::textBody(pb::MessageBody_Type_CHAT, wire::jid("bob"), wire::jid("alice"), "x"), 99);
  answer.set_is_last(true);
  // Together with the queue below, this would give the client a reason to ask for more; the last
  // loop checks that no such request was sent.
  answer.set_next_key(5);
  *answer.mutable_queue() = wire::jid("q");
  ASSERT_TRUE(mServer.push(0, answer::sync(answer)));
  settle();
  EXPECT_EQ(mJournal.count("track " + std::to_string(message->messageId())), 1);
  EXPECT_EQ(mJournal.count("messages 99"), 0) << "its metas are not dispatched";
  for (const ReceivedFrame& frame : mServer.frames()) {
    EXPECT_FALSE(frame.isQueueRequest()) << "and its next key is not followed";
  }
  // The handler is a local of this test while the client belongs to the fixture, so it must be
  // taken out before it goes.
  mClient->removeChatHandler(&chat);
}

TEST_F(ChatClientSendTest, EverySendFormReachesTheServerAsItReadsIt) {
  logIn();
  auto message = messageToBob("history");
  // 300 and 9 come back below as the key and the last full roam key.
  ASSERT_TRUE(mClient->send(*message, 300, 9, &mTracker, -1, true));
  ASSERT_TRUE(mClient->rosterOp({JID("bob", "org#app", "d", "")}, ADD, "let us talk", &mTracker,
                                ADD, true, true));
  ASSERT_TRUE(mClient->sendPing());
  ASSERT_TRUE(mJournal.waitFor("pong"));
  // The login sends the first unread query and the ping the second. The pong alone could answer
  // the login's query, so this wait makes sure that the ping was written.
  ASSERT_TRUE(waitForFramesOf(pb::MSync_Command_UNREAD, 2));

  // One thread sent both, so the history request comes first and the roster operation second.
  const std::vector<ReceivedFrame> uploads = metaUploads(mServer.frames());
  ASSERT_EQ(uploads.size(), 2u);
  const pb::CommSyncUL& history = *uploads[0].sync;
  EXPECT_TRUE(history.is_roam());
  EXPECT_EQ(history.queue().name(), "bob");
  EXPECT_EQ(history.key(), 300u);
  EXPECT_EQ(history.last_full_roam_key(), 9u);
  EXPECT_EQ(history.meta().id(), message->messageId());

  const pb::Meta& roster = uploads[1].sync->meta();
  EXPECT_EQ(roster.ns(), pb::Meta_NameSpace_ROSTER);
  pb::RosterBody body;
  ASSERT_TRUE(body.ParseFromString(roster.payload()));
  EXPECT_EQ(body.operation(), pb::RosterBody_Operation_ADD);
  EXPECT_EQ(body.reason(), "let us talk");
  EXPECT_TRUE(body.bi_direction());
  ASSERT_EQ(body.to_size(), 1);
  EXPECT_EQ(body.to(0).name(), "bob");

  ASSERT_TRUE(mJournal.waitFor("track " + std::to_string(message->messageId())));
  // The roster operation does not hand its meta id to the caller, so the id is read from the
  // uploaded frame. The tag is the ADD passed along with the handler, written as a number.
  ASSERT_TRUE(mJournal.waitFor("track " + std::to_string(roster.id()) + " tag 2"));
  EXPECT_EQ(uploads[0].envelope.compress_algorimth(), 1u) << "zlib, as the login agreed";
}

TEST_F(ChatClientSendTest, SendThatIsNotWrittenLeavesNoRecord) {
  auto message = messageToBob("never sent");
  EXPECT_FALSE(mClient->send(*message, &mTracker, -1, true)) << "no connection";
  logInWithoutAcknowledgements();
  // The server answers an id it never received: had the failed send left a record, the tracker
  // would hear this.
  acknowledge(message->messageId());
  settle();
  EXPECT_EQ(mJournal.count("track " + std::to_string(message->messageId())), 0);
}

TEST_F(ChatClientSendTest, PastTheCeilingTheOldestOneShotRecordGoes) {
  mClient->logInstance()->registerLogHandler(LogLevelWarning, 0xffffff, &mLog);
  logInWithoutAcknowledgements();
  auto kept = messageToBob("kept for good");
  ASSERT_TRUE(mClient->send(*kept, &mTracker, -1, false));
  std::vector<unsigned long long> ids;
  // With the lasting record, this makes one tracked send more than the ceiling. Exactly one must
  // go, and it is ids[0]: the lasting record is older, but only one-shot records are dropped.
  for (std::size_t i = 0; i < ChatClient::kMaxTrackedSends; ++i) {
    auto message = messageToBob("one of many");
    ASSERT_TRUE(mClient->send(*message, &mTracker, -1, true));
    ids.push_back(message->messageId());
  }
  for (unsigned long long id : {kept->messageId(), ids[0], ids[1]}) acknowledge(id);
  settle();
  EXPECT_EQ(mJournal.count("track " + std::to_string(kept->messageId())), 1);
  EXPECT_EQ(mJournal.count("track " + std::to_string(ids[0])), 0) << "the oldest one-shot";
  EXPECT_EQ(mJournal.count("track " + std::to_string(ids[1])), 1);
  RecordingLogHandler::Line line;
  EXPECT_TRUE(mLog.find("ChatClient: 10000 sends tracked, the record of meta " +
                            std::to_string(ids[0]) + " dropped",
                        line));
  // Thousands of records still point to the tracker, which is destroyed before the members of the
  // base fixture.
  mClient->removeSyncHandler(&mTracker);
}

TEST_F(ChatClientSendTest, FramesOfFourSendersDecodeWhileTheHandshakeChangesTheKey) {
  useEncryption();
  mServer.setDefaultScript(
      ConnectionScript().noAcknowledgements().afterUnreadAnswers(answer::silence()));
  logIn(false);

  std::atomic<bool> stop{false};
  std::atomic<int> written{0};
  std::vector<std::thread> senders;
  // A failed wait returns early: the senders still stop and join, so the run reports the
  // failure instead of ending in std::terminate.
  struct JoinOnExit {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    // Declared after the thread vector and so destroyed before it, while the threads can still be
    // joined. On the normal path the vector is already empty and the loop does nothing.
    ~JoinOnExit() {
      stop = true;
      for (std::thread& thread : threads) {
        if (thread.joinable()) thread.join();
      }
    }
  } joinOnExit{stop, senders};
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&] {
      while (!stop) {
        Statistics presence(new StatisticsBody());
        // Counts only sends reported as written, to be compared with the frames that arrived.
        if (mClient->send(presence, nullptr, -1, true)) ++written;
        // Paced so the record stays a few thousand frames on a slow, loaded machine.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  }
  const auto metasArrived = [&](int atLeast) {
    return mServer.waitUntil([&](const std::vector<ReceivedFrame>& frames) {
      return countMetaUploads(frames) >= atLeast;
    });
  };
  ASSERT_TRUE(metasArrived(50));
  ASSERT_TRUE(mServer.push(0, answer::decryptFailure()));  // a new session key
  ASSERT_TRUE(waitForFramesOf(pb::MSync_Command_PROVISION, 2));
  // Counts from what has arrived by now, so at least 50 more uploads come after the second login
  // was seen.
  ASSERT_TRUE(metasArrived(countMetaUploads(mServer.frames()) + 50));
  ASSERT_TRUE(mServer.push(0, answer::provisionCode(16)));  // clear payloads
  ASSERT_TRUE(waitForFramesOf(pb::MSync_Command_PROVISION, 3));
  ASSERT_TRUE(metasArrived(countMetaUploads(mServer.frames()) + 50));
  stop = true;
  for (std::thread& sender : senders) sender.join();
  senders.clear();

  // The senders have been joined, so the number is final; the last frames may still be on their
  // way.
  ASSERT_TRUE(metasArrived(written.load()));
  const std::vector<ReceivedFrame> frames = mServer.frames();
  // Fails if a frame was encrypted under one key but written where the server already expects
  // another.
  for (const ReceivedFrame& frame : frames) ASSERT_TRUE(frame.decoded()) << frame.error;
  // Equality shows that no upload reported as written was lost and that none arrived twice.
  EXPECT_EQ(static_cast<int>(metaUploads(frames).size()), written.load());
  const std::vector<ReceivedFrame> logins = provisions();
  EXPECT_EQ(logins[1].sessionKey.size(), 16u);
  EXPECT_NE(logins[1].sessionKey, logins[0].sessionKey);
  EXPECT_EQ(logins[2].sessionKey, "");
  // Three logins on one connection still count as a single connect for the listener.
  EXPECT_EQ(mJournal.count("connect"), 1);
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

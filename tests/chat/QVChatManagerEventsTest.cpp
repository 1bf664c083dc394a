// Listener events of the chat manager: each post reaches its listener slot on the callback
// thread, in posting order; the registry under events that change it; the result reports of
// message operations.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChatFixture.h"
#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "QVTextMessageBody.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

// The tests lean on the inherited `events` recorder, which is already registered with `chat` when
// a test starts. That is why a test can post without calling addListener, and why the ones about
// removal begin from a registered listener.
class QVChatManagerEventsTest : public ChatFixture {
 protected:
  // Makes a new object on each call and sets the id by hand, so a test can tell events apart by
  // id. A test that compares pointers has to keep the message it posted.
  static std::shared_ptr<QVMessage> message(const std::string& id) {
    auto made = QVMessage::createSendMessage(kUser, "bob",
                                             std::make_shared<QVTextMessageBody>("hi"),
                                             QVMessage::CHAT);
    made->setMsgId(id);
    return made;
  }
  static std::shared_ptr<QVError> error(int code) { return std::make_shared<QVError>(code, ""); }

};

// One row per post that takes a message. A new row needs no change to the loop below.
struct PostCase {
  // Serves as the trace label and as the event kind the recorder must report.
  const char* kind;
  // Posts the event with message "m1" (or its own arguments).
  std::function<void(QVChatManager&, const std::shared_ptr<QVMessage>&)> post;
  // The error-level line it writes, when it writes one.
  const char* logLine;
};

TEST_F(QVChatManagerEventsTest, EachPostReachesItsSlotOnTheCallbackThread) {
  const std::vector<PostCase> cases = {
      {"onReceiveMessages",
       [](QVChatManager& chat, const auto& m) { chat.callbackReceievedMessages({m}, false); },
       nullptr},
      {"onReceiveCmdMessages",
       [](QVChatManager& chat, const auto& m) { chat.callbackReceievedCmdMessages({m}); },
       "callbackReceievedCmdMessages"},
      {"onMessageStatusChanged",
       [](QVChatManager& chat, const auto& m) {
         chat.callbackMessageStatusChanged(m, std::make_shared<QVError>(500, ""));
       },
       nullptr},
      {"onMessageAttachmentsStatusChanged",
       [](QVChatManager& chat, const auto& m) {
         chat.callbackMessageAttachmentsStatusChanged(m, std::make_shared<QVError>(500, ""));
       },
       nullptr},
      {"onReceiveHasReadAcks",
       [](QVChatManager& chat, const auto& m) { chat.callbackMessageHasReadReceipts({m}); },
       nullptr},
      {"onReceiveHasDeliveredAcks",
       [](QVChatManager& chat, const auto& m) { chat.callbackMessageDeliveryReceipts({m}); },
       nullptr},
      {"onReceiveRecallMessages",
       [](QVChatManager& chat, const auto& m) { chat.callbackReceievedRecallMessages({m}); },
       "callbackReceievedRecallMessages"},
      {"onReceivePrivateMessages",
       [](QVChatManager& chat, const auto& m) { chat.callbackReceievedPrivateMessages({m}); },
       "callbackReceievedPrivateMessages"},
  };
  // The id is taken once, before the loop, so every case is compared with the same thread.
  const std::thread::id callbackThread = drainCallbacks();
  for (const PostCase& each : cases) {
    SCOPED_TRACE(each.kind);
    // The recorder is shared by the cases. Without this, waitForEvents(1) could be met by the
    // event of the case before.
    events.clear();
    // The log still holds the lines of earlier cases, so only those from this index on are
    // counted.
    const size_t linesBefore = log.texts().size();
    each.post(*chat, message("m1"));
    ASSERT_TRUE(events.waitForEvents(1));
    // The wait ends with the first event. Draining gives a second, unwanted delivery the time to
    // arrive, so the size check below can catch it.
    drainCallbacks();
    const std::vector<ChatEvent> seen = events.events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, each.kind);
    EXPECT_EQ(seen[0].ids(), std::vector<std::string>{"m1"});
    EXPECT_EQ(seen[0].thread, callbackThread);
    if (each.logLine) {
      size_t lines = 0;
      const std::vector<std::string> texts = log.texts();
      for (size_t i = linesBefore; i < texts.size(); ++i) {
        lines += texts[i].find(each.logLine) != std::string::npos ? 1 : 0;
      }
      EXPECT_EQ(lines, 1u);
    }
  }
}

TEST_F(QVChatManagerEventsTest, TheOtherPostsCarryTheirOwnArguments) {
  auto ack = std::make_shared<QVGroupReadAck>();
  ack->ackId = "a1";
  auto bob = std::make_shared<QVConversation>("bob", QVConversation::CHAT, "");
  // These three posts carry acks, names or conversations instead of messages, so ids() would not
  // identify them. They are told apart by their position, which relies on delivery in posting
  // order.
  chat->callbackGroupReadAckReceipts({ack});
  chat->callbackConversationHasReadReceipts("bob", "alice");
  chat->onUpdateConversationList({bob});
  ASSERT_TRUE(events.waitForEvents(3));
  const std::vector<ChatEvent> seen = events.events();
  EXPECT_EQ(events.kinds(), (std::vector<std::string>{"onReceiveGroupReadAcks",
                                                      "onReceiveConversationReadAck",
                                                      "onUpdateConversationList"}));
  ASSERT_EQ(seen[0].acks.size(), 1u);
  // This compares pointers: the listener must get the very object that was posted, not an equal
  // copy.
  EXPECT_EQ(seen[0].acks[0], ack);
  EXPECT_EQ(seen[1].from, "bob");
  EXPECT_EQ(seen[1].to, "alice");
  ASSERT_EQ(seen[2].conversations.size(), 1u);
  EXPECT_EQ(seen[2].conversations[0], bob);
}

TEST_F(QVChatManagerEventsTest, AHistoryPageIsNotAnnouncedAsReceived) {
  // The page marked as history is posted first on purpose. Events arrive in posting order, so once
  // "new" has been heard, "old" has had its turn, and its absence is shown without waiting for a
  // time-out.
  chat->callbackReceievedMessages({message("old")}, true);
  chat->callbackReceievedMessages({message("new")}, false);
  ASSERT_TRUE(events.waitForEvents(1));
  drainCallbacks();
  ASSERT_EQ(events.count(), 1u);
  EXPECT_EQ(events.events()[0].ids(), std::vector<std::string>{"new"});
}

TEST_F(QVChatManagerEventsTest, EventsPostedFromSeveralThreadsArriveInTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 50;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([this, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // The id names the poster and its running number: the eighth event of poster 2 is "2-7".
        // `t` is captured by value because the loop goes on changing it.
        chat->callbackMessageStatusChanged(
            message(std::to_string(t) + "-" + std::to_string(i)), error(0));
      }
    });
  }
  for (std::thread& poster : posters) poster.join();
  ASSERT_TRUE(events.waitForEvents(kThreads * kPerThread));
  const std::thread::id callbackThread = drainCallbacks();

  // next[t] is the number expected next from poster t. Posters may interleave freely, but "2-7" is
  // accepted only while next[2] is 7, so a lost, repeated or swapped event shows up at once.
  std::vector<int> next(kThreads, 0);
  for (const ChatEvent& event : events.events()) {
    EXPECT_EQ(event.thread, callbackThread);
    const std::string id = event.ids().at(0);
    const int thread = std::stoi(id.substr(0, id.find('-')));
    EXPECT_EQ(id, std::to_string(thread) + "-" + std::to_string(next[thread]));
    ++next[thread];
  }
  // Catches events missing from the end of a poster's run, which the check in the loop cannot see:
  // each counter must have reached 50.
  EXPECT_EQ(next, std::vector<int>(kThreads, kPerThread));
}

TEST_F(QVChatManagerEventsTest, EventsQueueWhileNobodyListens) {
  chat->removeListener(&events);
  chat->callbackReceievedCmdMessages({message("m1")});
  // The turn of "m1" has to pass while nobody is registered. Without this drain it could still be
  // queued when the listener returns and be heard too, making the count 2 instead of 1.
  drainCallbacks();
  chat->addListener(&events);
  chat->callbackReceievedCmdMessages({message("m2")});
  ASSERT_TRUE(events.waitForEvents(1));
  drainCallbacks();
  EXPECT_EQ(events.count(), 1u);
  EXPECT_TRUE(log.contains("callbackReceievedCmdMessages"));
}

TEST_F(QVChatManagerEventsTest, AListenerAddedTwiceHearsEachEventOnce) {
  // This is the second registration, as the fixture has made the first. One removal further down
  // must undo both: the registry works as a set and keeps no count.
  chat->addListener(&events);
  chat->callbackReceievedCmdMessages({message("m1")});
  ASSERT_TRUE(events.waitForEvents(1));
  drainCallbacks();
  EXPECT_EQ(events.count(), 1u);

  chat->removeListener(&events);
  chat->callbackReceievedCmdMessages({message("m2")});
  drainCallbacks();
  EXPECT_EQ(events.count(), 1u);
}

TEST_F(QVChatManagerEventsTest, ListenersMayChangeTheSetFromInsideAnEvent) {
  RecordingChatListener quitter;
  RecordingChatListener removed;
  RecordingChatListener joiner;
  // Whichever of the two comes first in the set, the other is not called after it is gone.
  quitter.setHook([&](const ChatEvent&) {
    chat->removeListener(&quitter);
    chat->removeListener(&removed);
    chat->addListener(&joiner);
  });
  // Same steps as the other hook, because the test does not rely on which of the two is called
  // first. The one called removes both, so the two counts add up to 1 either way.
  removed.setHook([&](const ChatEvent&) {
    chat->removeListener(&quitter);
    chat->removeListener(&removed);
    chat->addListener(&joiner);
  });
  chat->addListener(&quitter);
  chat->addListener(&removed);
  chat->callbackReceievedCmdMessages({message("m1")});
  chat->callbackReceievedCmdMessages({message("m2")});
  ASSERT_TRUE(events.waitForEvents(2));
  drainCallbacks();

  EXPECT_EQ(quitter.count() + removed.count(), 1u);
  // Added during the first event: it hears the second, not the first.
  ASSERT_EQ(joiner.count(), 1u);
  EXPECT_EQ(joiner.events()[0].ids(), std::vector<std::string>{"m2"});
  EXPECT_EQ(events.count(), 2u);
}

TEST_F(QVChatManagerEventsTest, RemoveListenerOnAnotherThreadWaitsForTheRunningDelivery) {
  Gate release;
  std::promise<void> entered;
  events.setHook([&](const ChatEvent& event) {
    // Only "m1" may block here. A second set_value() on the same promise would throw.
    if (event.ids() != std::vector<std::string>{"m1"}) return;
    entered.set_value();
    release.wait();
  });
  chat->callbackReceievedCmdMessages({message("m1")});
  // The delivery must be inside the hook before the removal starts. Otherwise the removal could
  // finish before there is anything to wait for.
  entered.get_future().wait();

  std::atomic<bool> calling{false};
  std::atomic<bool> removed{false};
  std::thread remover([&] {
    calling = true;
    chat->removeListener(&events);
    removed = true;
  });
  // The flag only says that the thread is about to call removeListener, hence the pause that
  // follows before `removed` is checked.
  ASSERT_TRUE(eventually([&] { return calling.load(); }));
  // Still inside the delivery: the removal has not got through.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(removed);
  // Has to come before the join: the remover waits for the delivery and the delivery waits for
  // this gate, so joining first would hang the test.
  release.open();
  remover.join();
  EXPECT_TRUE(removed);

  chat->callbackReceievedCmdMessages({message("m2")});
  drainCallbacks();
  EXPECT_EQ(events.count(), 1u);
}

// --- Result reports ---

enum class Outcome { kHandled, kDeclined, kObserverGone, kNoCallback };

// The rule behind the rows: a report ends with the callback only if the callback runs and returns
// true. If it returns false, its observer is gone or there is none, the listeners are told
// instead. isAttachment picks the slot, and the code is 402 for a failure and 0 for a success.
struct ReportCase {
  const char* name;
  Outcome outcome;
  bool success;
  bool isAttachment;
  // The listener event that follows, or none.
  const char* listenerEvent;
  int code;
};

TEST_F(QVChatManagerEventsTest, ResultReportsGoToTheCallbackOrElseToTheListeners) {
  const std::vector<ReportCase> cases = {
      {"failure handled", Outcome::kHandled, false, false, nullptr, 0},
      {"failure declined", Outcome::kDeclined, false, false, "onMessageStatusChanged", 402},
      {"failure, observer gone", Outcome::kObserverGone, false, false, "onMessageStatusChanged",
       402},
      {"failure without callback", Outcome::kNoCallback, false, false, "onMessageStatusChanged",
       402},
      {"download failure declined", Outcome::kDeclined, false, true,
       "onMessageAttachmentsStatusChanged", 402},
      {"download failure without callback", Outcome::kNoCallback, false, true,
       "onMessageAttachmentsStatusChanged", 402},
      {"success handled", Outcome::kHandled, true, false, nullptr, 0},
      {"success declined", Outcome::kDeclined, true, false, "onMessageStatusChanged", 0},
      {"success, observer gone", Outcome::kObserverGone, true, false, "onMessageStatusChanged", 0},
      {"success without callback", Outcome::kNoCallback, true, false, "onMessageStatusChanged", 0},
      {"download success, observer gone", Outcome::kObserverGone, true, true,
       "onMessageAttachmentsStatusChanged", 0},
  };
  for (const ReportCase& each : cases) {
    SCOPED_TRACE(each.name);
    events.clear();
    std::atomic<int> callbackCalls{0};
    // Held by pointer so that a row can end the observer's life before the report is made.
    auto observer = std::make_unique<QVCallbackObserverHandle>();
    const bool handles = each.outcome == Outcome::kHandled;
    std::shared_ptr<QVCallback> callback;
    if (each.outcome != Outcome::kNoCallback) {
      callback = std::make_shared<QVCallback>(
          *observer,
          [&callbackCalls, handles] {
            ++callbackCalls;
            return handles;
          },
          [&callbackCalls, handles](std::shared_ptr<QVError>) {
            ++callbackCalls;
            return handles;
          });
    }
    // The callback object itself lives on, but without its observer neither function may run: the
    // row expects 0 calls and one listener event.
    if (each.outcome == Outcome::kObserverGone) observer.reset();

    auto m = message("m1");
    if (each.success) {
      chat->callbackSuccess(callback, m, each.isAttachment);
    } else {
      chat->callbackError(callback, m, error(402), each.isAttachment);
    }
    // Two rounds are needed for a declined report. The first lets the callback run and return
    // false, which queues the listener event behind this drain; the second lets that event be
    // delivered.
    drainCallbacks();
    drainCallbacks();

    const int expectedCalls = (each.outcome == Outcome::kHandled ||
                               each.outcome == Outcome::kDeclined) ? 1 : 0;
    EXPECT_EQ(callbackCalls, expectedCalls);
    if (!each.listenerEvent) {
      EXPECT_EQ(events.count(), 0u);
      continue;
    }
    const std::vector<ChatEvent> seen = events.events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, each.listenerEvent);
    EXPECT_EQ(seen[0].messages[0], m);
    EXPECT_EQ(seen[0].errorCode, each.code);
  }
}

TEST_F(QVChatManagerEventsTest, AReportWithoutCallbackIsPostedAtOnce) {
  QVCallbackObserverHandle alive;
  auto declining = std::make_shared<QVCallback>(
      alive, [] { return false; }, [](std::shared_ptr<QVError>) { return false; });
  // With the callback thread held, both reports are queued before either is worked off, so the
  // order no longer depends on timing.
  TaskQueueHold held(*session->getCallbackThread());
  // The declined callback's report is made only when its callback has run on the callback
  // thread; the other one was queued at the call.
  chat->callbackError(declining, message("with-callback"), error(500), false);
  chat->callbackError(nullptr, message("without"), error(500), false);
  // The queue now holds the declining callback, then the event for "without". Running the callback
  // adds its own event at the end, so "without" is heard first although it was reported second.
  held.release();
  ASSERT_TRUE(events.waitForEvents(2));
  EXPECT_EQ(events.events()[0].ids(), std::vector<std::string>{"without"});
  EXPECT_EQ(events.events()[1].ids(), std::vector<std::string>{"with-callback"});
}

TEST_F(QVChatManagerEventsTest, ProgressGoesToTheCallbackOnly) {
  QVCallbackObserverHandle alive;
  std::vector<int> seen;
  // A default id belongs to no thread, so the comparison below fails if the progress function
  // never ran.
  std::thread::id progressThread;
  auto callback = std::make_shared<QVCallback>(
      alive, [] { return true; }, [](std::shared_ptr<QVError>) { return true; },
      [&](int progress) {
        seen.push_back(progress);
        progressThread = std::this_thread::get_id();
      });
  chat->callbackProgress(callback, message("m1"), 40);
  // Without a callback the progress is dropped: 60 shows up neither in `seen` nor as a listener
  // event.
  chat->callbackProgress(nullptr, message("m1"), 60);
  // Besides giving the thread's id, the drain ensures the progress function has finished before
  // this thread reads what it wrote.
  const std::thread::id callbackThread = drainCallbacks();
  EXPECT_EQ(seen, std::vector<int>{40});
  EXPECT_EQ(progressThread, callbackThread);
  EXPECT_EQ(events.count(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

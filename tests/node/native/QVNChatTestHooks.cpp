/*
 * Raises chat listener events from threads other than the script's, in two ways: one event whose
 * thread is joined before the hook returns, or batches left running until a later join. Script
 * values become core records on the calling thread first, so the event threads touch only core
 * objects. The batch threads are kept in one EventThreads, tied to the hooks object and reached
 * through each function's data pointer. startChatEvents may return while its threads are still
 * calling, so a script that needs those calls finished runs joinChatEvents next.
 */
#include "QVNChatTestHooks.h"

#include <pthread.h>

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "QVConversation.h"
#include "QVError.h"
#include "QVMessage.h"
#include "QVNChatManagerListener.h"
#include "QVNConversation.h"
#include "QVNHookRecords.h"
#include "QVNMessage.h"

namespace quorvex {
namespace test {

namespace {

using Messages = std::vector<std::shared_ptr<QVMessage>>;
using Conversations = std::vector<std::shared_ptr<QVConversation>>;
using Listener = QVNChatManagerListenerPart;

// The threads of startChatEvents, joined by joinChatEvents or when the hooks object goes.
class EventThreads {
 public:
  // Destroying a std::thread that is still joinable ends the process, so the threads are waited
  // for here.
  ~EventThreads() { join(); }

  // The thread keeps its own copy of work and calls it as const, because the lambda isn't mutable;
  // work must own whatever it uses after the caller has returned.
  template <class Work>
  void start(Work work) {
    std::lock_guard<std::mutex> lock(mLock);
    mThreads.emplace_back([work = std::move(work)] {
      pthread_setname_np(pthread_self(), "qvTestChat");
      work();
    });
  }

  // Takes the threads out under the lock but waits for them outside it, so start isn't held up
  // meanwhile. A thread added during the wait is left for the next join.
  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(mLock);
      threads.swap(mThreads);
    }
    for (std::thread& thread : threads) thread.join();
  }

 private:
  std::mutex mLock;
  std::vector<std::thread> mThreads;
};

EventThreads* threadsOf(const Napi::CallbackInfo& info) {
  return static_cast<EventThreads*>(info.Data());
}

Messages messagesOf(const Napi::Value& value) {
  return QVNHookRecords::of<&QVNMessage::getMessage>(value);
}

struct ChatEvent {
  int kind = 0;
  Messages messages;
  std::shared_ptr<QVMessage> message;
  std::shared_ptr<QVError> error;
  Conversations conversations;
};

// A payload that isn't an object gives an event with just its kind, its lists empty and its
// pointers null. Without a "message" or "error" field that pointer stays null too.
ChatEvent readEvent(const Napi::Value& kind, const Napi::Value& payload) {
  ChatEvent event;
  event.kind = kind.ToNumber().Int32Value();
  if (!payload.IsObject()) return event;
  const Napi::Object fields = payload.As<Napi::Object>();
  event.messages = messagesOf(fields.Get("messages"));
  event.conversations =
      QVNHookRecords::of<&QVNConversation::getConversation>(fields.Get("conversations"));
  if (fields.Has("message")) {
    const QVNMessage* message = QVNMessage::Unwrap(fields.Get("message"));
    if (message) event.message = message->getMessage();
  }
  const Napi::Value error = fields.Get("error");
  if (error.IsObject()) {
    const Napi::Object parts = error.As<Napi::Object>();
    event.error = std::make_shared<QVError>(parts.Get("code").ToNumber().Int32Value(),
                                            parts.Get("description").ToString().Utf8Value());
  }
  return event;
}

// A missing error reaches the two status events as a null pointer. A kind outside the cases raises
// nothing, and the hook still returns normally.
void raise(QVChatManagerListener& listener, const ChatEvent& event) {
  switch (event.kind) {
    case Listener::RECEIVE_MESSAGES:
      return listener.onReceiveMessages(event.messages);
    case Listener::RECEIVE_CMD_MESSAGES:
      return listener.onReceiveCmdMessages(event.messages);
    case Listener::MESSAGE_STATUS_CHANGED:
      return listener.onMessageStatusChanged(event.message, event.error);
    case Listener::MESSAGE_ATTACHMENTS_STATUS_CHANGED:
      return listener.onMessageAttachmentsStatusChanged(event.message, event.error);
    case Listener::RECEIVE_HAS_READ_ACKS:
      return listener.onReceiveHasReadAcks(event.messages);
    case Listener::RECEIVE_HAS_DELIVERED_ACKS:
      return listener.onReceiveHasDeliveredAcks(event.messages);
    case Listener::RECEIVE_RECALL_MESSAGES:
      return listener.onReceiveRecallMessages(event.messages);
    case Listener::UPDATE_CONVERSATION_LIST:
      return listener.onUpdateConversationList(event.conversations);
    default:
      return;
  }
}

// The native part of a listener argument; null, with the unwrap's TypeError, for another class.
std::shared_ptr<Listener> listenerOf(const Napi::Value& value) {
  const QVNChatManagerListener* listener = QVNChatManagerListener::Unwrap(value);
  return listener ? listener->part() : nullptr;
}

Napi::Value fireChatEvent(const Napi::CallbackInfo& info) {
  const std::shared_ptr<Listener> listener = listenerOf(info[0]);
  if (!listener) return Napi::Value();
  const ChatEvent event = readEvent(info[1], info[2]);
  // The event can be captured by reference because the join keeps this frame alive until the call
  // has ended.
  std::thread([listener, &event] { raise(*listener, event); }).join();
  return info.Env().Undefined();
}

Napi::Value startChatEvents(const Napi::CallbackInfo& info) {
  const std::shared_ptr<Listener> listener = listenerOf(info[0]);
  const QVNMessage* message = QVNMessage::Unwrap(info[1]);
  if (!listener || !message) return Napi::Value();
  const Messages one{message->getMessage()};
  const int threads = info[2].ToNumber().Int32Value();
  const int perThread = info[3].ToNumber().Int32Value();
  for (int t = 0; t < threads; ++t) {
    // The captures are copies, since these threads can outlive the hook call. They pass the same
    // message object throughout: 4 threads with perThread 100 make 400 calls with it.
    threadsOf(info)->start([listener, one, perThread] {
      for (int i = 0; i < perThread; ++i) listener->onReceiveMessages(one);
    });
  }
  return info.Env().Undefined();
}

Napi::Value joinChatEvents(const Napi::CallbackInfo& info) {
  threadsOf(info)->join();
  return info.Env().Undefined();
}

}  // namespace

void QVNChatTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  auto* threads = new EventThreads;
  // The finalizer deletes the EventThreads, whose destructor waits for threads still running; the
  // functions below hold just the bare pointer.
  hooks.AddFinalizer([](Napi::Env, EventThreads* finalized) { delete finalized; }, threads);
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"fireChatEvent", fireChatEvent},
      {"startChatEvents", startChatEvents},
      {"joinChatEvents", joinChatEvents},
  };
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name, threads));
  }
}

}  // namespace test
}  // namespace quorvex

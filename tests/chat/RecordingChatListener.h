// A chat listener for tests: keeps every event it gets, in order, with its arguments and the
// thread it came on, and waits for them with a bound (test::kLongEnough). A hook, when set,
// runs inside each event after it was recorded (on the delivering thread, under the chat
// manager's listener lock). Safe from any thread.
#ifndef QUORVEX_TESTS_CHAT_RECORDINGCHATLISTENER_H
#define QUORVEX_TESTS_CHAT_RECORDINGCHATLISTENER_H

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVChatManagerListener.h"
#include "QVConversation.h"
#include "QVError.h"
#include "QVGroupReadAck.h"
#include "QVMessage.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

struct ChatEvent {
  // The listener operation's name: "onReceiveMessages", "onMessageStatusChanged", ...
  std::string kind;
  // The messages of a list event, or the one of a status event.
  std::vector<std::shared_ptr<QVMessage>> messages;
  std::vector<std::shared_ptr<QVGroupReadAck>> acks;
  std::vector<std::shared_ptr<QVConversation>> conversations;
  // A status event's error (code -1 when it came without one).
  int errorCode = -1;
  std::string errorDescription;
  // A conversation read acknowledgement's two names.
  std::string from;
  std::string to;
  std::thread::id thread;
  // That thread's name, as the system knows it (at most 15 characters).
  std::string threadName;

  // The ids of `messages`, in order.
  std::vector<std::string> ids() const {
    std::vector<std::string> found;
    for (const auto& message : messages) found.push_back(message ? message->msgId() : "<null>");
    return found;
  }
};

class RecordingChatListener : public QVChatManagerListener {
 public:
  using Hook = std::function<void(const ChatEvent&)>;

  void onReceiveMessages(const Messages& messages) override {
    record(listEvent("onReceiveMessages", messages));
  }
  void onReceiveCmdMessages(const Messages& messages) override {
    record(listEvent("onReceiveCmdMessages", messages));
  }
  void onMessageStatusChanged(std::shared_ptr<QVMessage> message,
                              std::shared_ptr<QVError> error) override {
    record(statusEvent("onMessageStatusChanged", message, error));
  }
  void onMessageAttachmentsStatusChanged(std::shared_ptr<QVMessage> message,
                                         std::shared_ptr<QVError> error) override {
    record(statusEvent("onMessageAttachmentsStatusChanged", message, error));
  }
  void onReceiveHasReadAcks(const Messages& messages) override {
    record(listEvent("onReceiveHasReadAcks", messages));
  }
  void onReceiveGroupReadAcks(const std::vector<std::shared_ptr<QVGroupReadAck>>& acks) override {
    ChatEvent event;
    event.kind = "onReceiveGroupReadAcks";
    event.acks = acks;
    record(std::move(event));
  }
  void onReceiveHasDeliveredAcks(const Messages& messages) override {
    record(listEvent("onReceiveHasDeliveredAcks", messages));
  }
  void onReceiveRecallMessages(const Messages& messages) override {
    record(listEvent("onReceiveRecallMessages", messages));
  }
  void onReceiveConversationReadAck(const std::string& from, const std::string& to) override {
    ChatEvent event;
    event.kind = "onReceiveConversationReadAck";
    event.from = from;
    event.to = to;
    record(std::move(event));
  }
  void onUpdateConversationList(
      const std::vector<std::shared_ptr<QVConversation>>& conversations) override {
    ChatEvent event;
    event.kind = "onUpdateConversationList";
    event.conversations = conversations;
    record(std::move(event));
  }
  void onUpdateGroupReadAcks() override {
    ChatEvent event;
    event.kind = "onUpdateGroupReadAcks";
    record(std::move(event));
  }
  void onReceivePrivateMessages(const Messages& messages) override {
    record(listEvent("onReceivePrivateMessages", messages));
  }

  // Runs inside every later event; set it before the events it is meant for.
  void setHook(Hook hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mHook = std::move(hook);
  }

  std::vector<ChatEvent> events() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents;
  }
  // The events of one kind, in order.
  std::vector<ChatEvent> events(const std::string& kind) const {
    std::vector<ChatEvent> found;
    for (const ChatEvent& event : events()) {
      if (event.kind == kind) found.push_back(event);
    }
    return found;
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> found;
    for (const ChatEvent& event : events()) found.push_back(event.kind);
    return found;
  }
  std::size_t count() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents.size();
  }
  bool waitForEvents(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, kLongEnough, [&] { return mEvents.size() >= count; });
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.clear();
  }

 private:
  static ChatEvent listEvent(const char* kind, const Messages& messages) {
    ChatEvent event;
    event.kind = kind;
    event.messages = messages;
    return event;
  }
  static ChatEvent statusEvent(const char* kind, const std::shared_ptr<QVMessage>& message,
                               const std::shared_ptr<QVError>& error) {
    ChatEvent event;
    event.kind = kind;
    event.messages = {message};
    if (error) {
      event.errorCode = error->mErrorCode;
      event.errorDescription = error->mDescription;
    }
    return event;
  }

  void record(ChatEvent event) {
    event.thread = std::this_thread::get_id();
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    event.threadName = name;
    Hook hook;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mEvents.push_back(event);
      hook = mHook;
      mChanged.notify_all();
    }
    if (hook) hook(event);
  }

  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  std::vector<ChatEvent> mEvents;
  Hook mHook;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_RECORDINGCHATLISTENER_H

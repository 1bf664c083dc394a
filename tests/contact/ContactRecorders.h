// Recording doubles for the contact manager's tests: a contact listener, a multi-device
// callback and a chat manager. Each keeps every call it gets, as a line of text, with the
// thread it came on, and waits for calls with a bound (test::kLongEnough). Safe from any
// thread.
#ifndef QUORVEX_TESTS_CONTACTRECORDERS_H
#define QUORVEX_TESTS_CONTACTRECORDERS_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVChatManagerInterface.h"
#include "QVContactListener.h"
#include "QVMultiDevicesCallbackInterface.h"
#include "Waiting.h"

namespace quorvex {
namespace test {

// The calls of one double, as lines such as "added bob", with their threads.
class CallJournal {
 public:
  void add(const std::string& call) {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mCalls.push_back(call);
      mThreads.push_back(std::this_thread::get_id());
      hook = mOnCall;
      mChanged.notify_all();
    }
    if (hook) hook();
  }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
  }
  std::vector<std::thread::id> threads() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mThreads;
  }
  bool waitForCalls(std::size_t count) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, kLongEnough, [&] { return mCalls.size() >= count; });
  }
  // Runs after every call, outside the journal's lock, on the caller's thread.
  void onCall(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mOnCall = std::move(hook);
  }

 private:
  mutable std::mutex mMutex;
  mutable std::condition_variable mChanged;
  std::vector<std::string> mCalls;
  std::vector<std::thread::id> mThreads;
  std::function<void()> mOnCall;
};

class RecordingContactListener : public QVContactListener, public CallJournal {
 public:
  void onContactAdded(const std::string& userName) override { add("added " + userName); }
  void onContactDeleted(const std::string& userName) override { add("deleted " + userName); }
  void onContactInvited(const std::string& userName, const std::string& reason) override {
    add("invited " + userName + " " + reason);
  }
  void onContactAgreed(const std::string& userName) override { add("agreed " + userName); }
  void onContactRefused(const std::string& userName) override { add("refused " + userName); }
};

class RecordingMultiDevicesCallback : public QVMultiDevicesCallbackInterface, public CallJournal {
 public:
  void onContactMultiDevicesCallback(QVMultiDevicesListener::MultiDevicesOperation operation,
                                     const std::string& target, const std::string& ext) override {
    add(std::to_string(static_cast<int>(operation)) + " " + target + " " + ext);
  }
};

// Records removeConversation; every other operation does nothing and answers empty.
class RecordingChatManager : public QVChatManagerInterface, public CallJournal {
 public:
  void removeConversation(const std::string& conversationId, bool isRemoveMessages) override {
    add("removeConversation " + conversationId + (isRemoveMessages ? " with messages" : ""));
  }

  void sendMessage(std::shared_ptr<QVMessage>) override {}
  void sendReadAckForMessage(std::shared_ptr<QVMessage>) override {}
  void sendReadAckForGroupMessage(std::shared_ptr<QVMessage>, std::string) override {}
  void sendReadAckForConversation(const std::string&, QVError&) override {}
  void recallMessage(std::shared_ptr<QVMessage>, QVError&) override {}
  void resendMessage(std::shared_ptr<QVMessage>) override {}
  void downloadMessageThumbnail(std::shared_ptr<QVMessage>) override {}
  void downloadMessageAttachments(std::shared_ptr<QVMessage>) override {}
  QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>> fetchGroupReadAcks(
      const std::string&, const std::string&, QVError&, int, int*, const std::string&) override {
    return {};
  }
  void removeConversations(const Conversations&, bool) override {}
  std::shared_ptr<QVConversation> conversationWithType(const std::string&,
                                                       QVConversation::QVConversationType,
                                                       bool) override {
    return nullptr;
  }
  Conversations getConversations() override { return {}; }
  Conversations getConversationsFromServer(QVError&) override { return {}; }
  Conversations loadAllConversationsFromDB() override { return {}; }
  void addListener(QVChatManagerListener*) override {}
  void removeListener(QVChatManagerListener*) override {}
  void clearListeners() override {}
  void setEncryptProvider(QVEncryptProviderInterface*) override {}
  QVEncryptProviderInterface* getEncryptProvider(bool) override { return nullptr; }
  bool insertMessages(const Messages&) override { return false; }
  QVCursorResultRaw<std::shared_ptr<QVMessage>> fetchHistoryMessages(
      const std::string&, QVConversation::QVConversationType, QVError&, int,
      const std::string&) override {
    return {};
  }
  std::shared_ptr<QVMessage> getMessage(const std::string&) override { return nullptr; }
  bool updateParticipant(const std::string&, const std::string&) override { return false; }
  void uploadLog() override {}
  Messages loadMoreMessages(long long, QVMessageBody::QVMessageBodyType, int, const std::string&,
                            QVConversation::QVMessageSearchDirection) override {
    return {};
  }
  Messages loadMoreMessages(long long, const std::string&, int, const std::string&,
                            QVConversation::QVMessageSearchDirection) override {
    return {};
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CONTACTRECORDERS_H

// A chat manager for the tests of the managers that hold one (contacts, groups, chat rooms):
// it records removeConversation as "removeConversation <id>", with " with messages" when
// the messages go too, in its CallJournal; every other operation does nothing and answers
// empty. Safe from any thread.
#ifndef QUORVEX_TESTS_SESSION_RECORDINGCHATMANAGER_H
#define QUORVEX_TESTS_SESSION_RECORDINGCHATMANAGER_H

#include <memory>
#include <string>

#include "CallJournal.h"
#include "QVChatManagerInterface.h"

namespace quorvex {
namespace test {

// Stands in for the chat manager without a session, network or database behind it. The two
// single-conversation removals end in one override, which turns the call into a line of text and
// hands it to the inherited journal, the only state involved. The remaining overrides ignore their
// arguments and return null, false or an empty result, so code under test must cope with those
// answers.
class RecordingChatManager : public QVChatManagerInterface, public CallJournal {
 public:
  void removeConversation(const std::string& conversationId, bool isRemoveMessages) override {
    // Id "c1" gives "removeConversation c1", or "removeConversation c1 with messages" when the
    // flag is true; tests match this text exactly, spaces included.
    add("removeConversation " + conversationId + (isRemoveMessages ? " with messages" : ""));
  }
  void removeConversationOfLogin(const std::string& conversationId, bool isRemoveMessages,
                                 unsigned long long) override {
    // The login number is dropped, so the journal shows the same entry for both removals.
    removeConversation(conversationId, isRemoveMessages);
  }

  // The message is left untouched and no callback is made, so a test must not wait for a send to
  // finish.
  void sendMessage(std::shared_ptr<QVMessage>) override {}
  void sendReadAckForMessage(std::shared_ptr<QVMessage>) override {}
  void sendReadAckForGroupMessage(std::shared_ptr<QVMessage>, std::string) override {}
  // The error argument keeps whatever the caller put in it, here and in the overrides below.
  void sendReadAckForConversation(const std::string&, QVError&) override {}
  void recallMessage(std::shared_ptr<QVMessage>, QVError&) override {}
  void resendMessage(std::shared_ptr<QVMessage>) override {}
  void downloadMessageThumbnail(std::shared_ptr<QVMessage>) override {}
  void downloadMessageAttachments(std::shared_ptr<QVMessage>) override {}
  QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>> fetchGroupReadAcks(
      const std::string&, const std::string&, QVError&, int, int*, const std::string&) override {
    // The int pointer is not written either, so a caller has to initialise its count.
    return {};
  }
  // Leaves no journal entry, unlike the removal of a single conversation.
  void removeConversations(const Conversations&, bool) override {}
  std::shared_ptr<QVConversation> conversationWithType(const std::string&,
                                                       QVConversation::QVConversationType,
                                                       bool) override {
    return nullptr;
  }
  Conversations getConversations() override { return {}; }
  Conversations getConversationsFromServer(QVError&) override { return {}; }
  Conversations loadAllConversationsFromDB() override { return {}; }
  // Listeners are neither kept nor called.
  void addListener(QVChatManagerListener*) override {}
  void removeListener(QVChatManagerListener*) override {}
  void clearListeners() override {}
  void setEncryptProvider(QVEncryptProviderInterface*) override {}
  // Null even after setEncryptProvider, which discards its argument.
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

#endif  // QUORVEX_TESTS_SESSION_RECORDINGCHATMANAGER_H

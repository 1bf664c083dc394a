// The chat API of the client: sending, acknowledging, recalling and resending messages,
// attachment downloads, group read acknowledgements, conversations (local and from the
// server), history, searches across conversations, chat listeners, the encryption-provider
// slot and two maintenance operations. The chat manager (QVChatManager) implements it; the
// script binding and the group, chat-room and contact managers hold it by reference or
// plain pointer and own nothing.
//
// Results of message operations arrive later: through the message's QVCallback on the
// session's callback thread, or, when the message has none or it does not take charge,
// through QVChatManagerListener::onMessageStatusChanged (sending) or
// onMessageAttachmentsStatusChanged (downloading). The query operations block the calling
// thread for their REST request or history fetch and report failures through the QVError
// they are given.
//
// Threads: every operation may be called from any thread but the session's connection and
// callback threads (the blocking ones would stall the connection or every listener); the
// script binding calls them on the script's thread.
#ifndef QUORVEX_QVCHATMANAGERINTERFACE_H
#define QUORVEX_QVCHATMANAGERINTERFACE_H

#include <memory>
#include <string>
#include <vector>

#include "QVConversation.h"
#include "QVCursorResultRaw.h"
#include "QVError.h"
#include "QVGroupReadAck.h"
#include "QVMessage.h"
#include "QVMessageBody.h"

namespace quorvex {

class QVChatManagerListener;
class QVEncryptProviderInterface;

class QVChatManagerInterface {
 public:
  using Messages = std::vector<std::shared_ptr<QVMessage>>;
  using Conversations = std::vector<std::shared_ptr<QVConversation>>;

  virtual ~QVChatManagerInterface() {}

  // --- Messages ---
  // Stores the message in its conversation and sends it; the result comes later.
  virtual void sendMessage(std::shared_ptr<QVMessage> message) = 0;
  // Tells the sender of a received one-to-one message that it was read.
  virtual void sendReadAckForMessage(std::shared_ptr<QVMessage> message) = 0;
  // The same for a group message that asks for read acknowledgements, with a text.
  virtual void sendReadAckForGroupMessage(std::shared_ptr<QVMessage> message,
                                          std::string content) = 0;
  // Tells the peer that every message of the conversation was read.
  virtual void sendReadAckForConversation(const std::string& conversationId,
                                          QVError& error) = 0;
  // Recalls a sent message; blocks until the server answers.
  virtual void recallMessage(std::shared_ptr<QVMessage> message, QVError& error) = 0;
  // Sends a failed message again.
  virtual void resendMessage(std::shared_ptr<QVMessage> message) = 0;
  virtual void downloadMessageThumbnail(std::shared_ptr<QVMessage> message) = 0;
  virtual void downloadMessageAttachments(std::shared_ptr<QVMessage> message) = 0;
  // One page of the read acknowledgements of a group message, from `startAckId` (empty:
  // the first page); the total goes where `totalCount` points when it is not null.
  virtual QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>> fetchGroupReadAcks(
      const std::string& msgId, const std::string& groupId, QVError& error, int pageSize,
      int* totalCount, const std::string& startAckId) = 0;

  // --- Conversations ---
  virtual void removeConversation(const std::string& conversationId, bool isRemoveMessages) = 0;
  // As removeConversation, for a manager's operation that began with the store's session
  // `login` (QVDatabase::session): nothing is removed once another file is open, so a task
  // that outlives its user's logout never reaches the next user's conversation of that id.
  virtual void removeConversationOfLogin(const std::string& conversationId,
                                         bool isRemoveMessages, unsigned long long login) = 0;
  virtual void removeConversations(const Conversations& conversations,
                                   bool isRemoveMessages) = 0;
  virtual std::shared_ptr<QVConversation> conversationWithType(
      const std::string& conversationId, QVConversation::QVConversationType type,
      bool createIfNotExist) = 0;
  virtual Conversations getConversations() = 0;
  // The user's conversations as the service lists them.
  virtual Conversations getConversationsFromServer(QVError& error) = 0;
  virtual Conversations loadAllConversationsFromDB() = 0;

  // --- Listeners (not owned) ---
  virtual void addListener(QVChatManagerListener* listener) = 0;
  virtual void removeListener(QVChatManagerListener* listener) = 0;
  virtual void clearListeners() = 0;

  // --- Encryption provider ---
  // The manager owns the provider from then on.
  virtual void setEncryptProvider(QVEncryptProviderInterface* provider) = 0;
  virtual QVEncryptProviderInterface* getEncryptProvider(bool create) = 0;

  // --- Store, history and searches ---
  // Writes the messages to the database without touching any conversation.
  virtual bool insertMessages(const Messages& messages) = 0;
  // One page of the conversation's history from the server, older than `startMsgId` (empty:
  // the newest page).
  virtual QVCursorResultRaw<std::shared_ptr<QVMessage>> fetchHistoryMessages(
      const std::string& conversationId, QVConversation::QVConversationType type,
      QVError& error, int pageSize, const std::string& startMsgId) = 0;
  virtual std::shared_ptr<QVMessage> getMessage(const std::string& msgId) = 0;

  // --- Maintenance ---
  // Replaces the user or conversation id `from` by `to` throughout the store, once the
  // conversation writes queued before it have reached the file.
  virtual bool updateParticipant(const std::string& from, const std::string& to) = 0;
  // Packs the log files and uploads them to the service.
  virtual void uploadLog() = 0;

  // --- Searches across every conversation ---
  virtual Messages loadMoreMessages(long long timestamp, QVMessageBody::QVMessageBodyType type,
                                    int count, const std::string& from,
                                    QVConversation::QVMessageSearchDirection direction) = 0;
  virtual Messages loadMoreMessages(long long timestamp, const std::string& keywords, int count,
                                    const std::string& from,
                                    QVConversation::QVMessageSearchDirection direction) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATMANAGERINTERFACE_H

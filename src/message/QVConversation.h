// One conversation as every caller holds it: a thin handle over its private state
// (QVConversationPrivate), to which every operation forwards. The id is lower-cased when the
// conversation is made; the counts, the newest message and the extension string are held in
// memory and read without a query.
//
//   auto conversation = std::make_shared<QVConversation>("Bob", QVConversation::CHAT, "");
//   conversation->conversationId();              // "bob"
//   conversation->insertMessage(message);         // counts change now, the row is queued
//   conversation->unreadMessagesCount();
//
// Writes change the counts at once on the caller's thread; the database write of
// insertMessage, appendMessage, markMessageAsRead, markAllMessagesAsRead, setExtField and
// clearAllMessages runs later on the conversations' task queue (QVConversationPrivate.h).
// removeMessage, updateMessage and markAllSendMessagesAsReadAck write on the caller's thread.
//
// Ownership: held through std::shared_ptr by the conversation manager's cache, the chat
// manager and script; the handle owns its private state through std::shared_ptr, which
// queued writes also hold until they have run.
//
// Thread safety: every member may be called from any thread (the private state's lock).
#ifndef QUORVEX_QVCONVERSATION_H
#define QUORVEX_QVCONVERSATION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVBaseObject.h"
#include "QVMessageBody.h"

namespace quorvex {

class QVConversationPrivate;
class QVMessage;

class QVConversation : public QVBaseObject {
 public:
  // Stored in the conversation table and handed to script: the numbers are fixed.
  enum QVConversationType : int32_t {
    CHAT = 0,        // one-to-one; the id is the partner's user name
    GROUP_CHAT = 1,  // the id is the group id
    CHAT_ROOM = 2,   // the id is the chat-room id
  };
  enum QVMessageSearchDirection : int32_t {
    UP = 0,    // towards older messages
    DOWN = 1,  // towards newer messages
  };

  // The private state, with the id lower-cased; no database or task queue yet (the
  // conversation manager gives them).
  QVConversation(const std::string& conversationId, QVConversationType type,
                 const std::string& extField);
  ~QVConversation() override;
  QVConversation(const QVConversation&) = delete;
  QVConversation& operator=(const QVConversation&) = delete;

  const std::string& conversationId() const;
  QVConversationType conversationType() const;

  bool insertMessage(std::shared_ptr<QVMessage> message);
  bool appendMessage(std::shared_ptr<QVMessage> message);
  bool removeMessage(const std::string& msgId);
  bool removeMessage(std::shared_ptr<QVMessage> message);
  bool updateMessage(std::shared_ptr<QVMessage> message);
  bool markMessageAsRead(const std::string& msgId, bool isRead);
  bool markAllMessagesAsRead(bool isRead);
  bool markAllSendMessagesAsReadAck(bool isAcked, bool limitKinds);
  bool clearAllMessages();

  int unreadMessagesCount() const;
  int messagesCount() const;
  std::shared_ptr<QVMessage> loadMessage(const std::string& msgId) const;
  std::shared_ptr<QVMessage> latestMessage() const;
  std::shared_ptr<QVMessage> latestMessageFromOthers() const;

  // --- Pages of stored messages, read on the caller's thread, oldest first (the
  // database's searches of this conversation, QVDatabase.h). A message whose write is
  // still queued is not found yet. ---

  // The count messages nearest to the reference message (never in the page); with an empty
  // reference id, UP the newest count messages.
  std::vector<std::shared_ptr<QVMessage>> loadMoreMessages(
      const std::string& refMsgId, int count, QVMessageSearchDirection direction) const;
  // Beyond the timestamp, which is used as given (-1 UP finds nothing).
  std::vector<std::shared_ptr<QVMessage>> loadMoreMessages(
      long long timestamp, int count, QVMessageSearchDirection direction) const;
  // The three searches with a sender (every sender when empty) start at the current time
  // when the timestamp is negative.
  std::vector<std::shared_ptr<QVMessage>> loadMoreMessages(
      QVMessageBody::QVMessageBodyType type, long long timestamp, int count,
      const std::string& sender, QVMessageSearchDirection direction) const;
  std::vector<std::shared_ptr<QVMessage>> loadMoreMessages(
      const std::string& keyword, long long timestamp, int count, const std::string& sender,
      QVMessageSearchDirection direction) const;
  std::vector<std::shared_ptr<QVMessage>> loadMoreCustomMessages(
      const std::string& keyword, long long timestamp, int count, const std::string& sender,
      QVMessageSearchDirection direction) const;
  // The newest maxCount messages strictly between the two times.
  std::vector<std::shared_ptr<QVMessage>> loadMoreMessages(long long startTimestamp,
                                                           long long endTimestamp,
                                                           int maxCount) const;

  std::string extField() const;
  bool setExtField(const std::string& extField);
  std::string lastSyncedMsgId() const;

  // The state behind the handle, for the few who work on it directly: the conversation
  // manager (setDatabase, setWriteQueue), the chat manager (updateConversation) and the
  // database (loading). Never null.
  const std::shared_ptr<QVConversationPrivate>& privateState() const { return mPrivate; }

 private:
  std::shared_ptr<QVConversationPrivate> mPrivate;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONVERSATION_H

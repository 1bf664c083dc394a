// The state and behaviour of one conversation behind its handle (QVConversation): the
// lower-cased id and the type, which never change; the message count, the unread count, the
// newest message, the extension string and the stored unread count (the conversation row's
// unreadcount: unread messages counted on top of the unread message rows), which change
// under the conversation's lock.
//
// Reading the counts, the newest message or the extension string never queries the
// database. A write changes them at once and queues its database write; a queued write that
// fails reloads them from the file (reload()) once the writes queued after it have run too.
// Messages are compared by server time when the configuration says so (asked anew each
// time through the database's configuration manager; server time while there is none), else
// by local time.
//
// Queued writes: every database write of storeRow, insertMessage, appendMessage,
// markMessageAsRead, markAllMessagesAsRead, setExtField and clearAllMessages goes to the
// write queue given by
// setWriteQueue (QVConversationWriteQueue), in the order of the calls, holding
// sharedPrivate() until it has run. The conversation manager gives every conversation its
// one queue, so those writes reach the file in order, several to a transaction, and a caller
// that must see them in the file (logout, before the database closes) waits for that queue.
// Without a write queue a write runs at once on the caller's thread. The read marks, the
// marks of all messages and the clears queued and not yet written are the messages' state
// for every later change of a count: a message object takes a flag only once its row holds
// it, and a mark, a removal or a second mark meanwhile is judged by what is queued, so
// memory and file end with the same counts. The unread count stays within 0 and the
// message count.
//
// Logins: a conversation belongs to the file that was open when it was given its database
// (QVDatabase::session()). Once another file has been opened (or the file closed), its
// writes are refused with an error line and it reloads nothing: an object kept across a
// logout never writes into the next user's file.
//
// Ownership: made by QVConversation (always held by std::shared_ptr); holds the database
// and the write queue it is given. Queued writes keep the state alive after the handle is
// gone.
//
// Thread safety: every member may be called from any thread. The lock is recursive and held
// for the in-memory steps and while their write is queued, so writes are queued in the
// order the state changed. Database calls are made outside it, except by reload(), by the
// existence check of insertMessage and appendMessage, which hold it while the database
// answers (lock order: this lock, then the database's), and by a write that runs at once for
// want of a write queue. The database never takes a conversation's lock while it holds its
// own (fillFromDatabase is called after it has let go of it, or on a conversation nobody
// else holds yet), and a queued write takes it only once its transaction is over.
#ifndef QUORVEX_QVCONVERSATIONPRIVATE_H
#define QUORVEX_QVCONVERSATIONPRIVATE_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "QVConversation.h"
#include "QVConversationWriteQueue.h"
#include "QVMessage.h"

namespace quorvex {

class QVDatabase;

class QVConversationPrivate : public std::enable_shared_from_this<QVConversationPrivate> {
 public:
  // What the database read of a conversation, applied by fillFromDatabase.
  struct StoredInfo {
    // The conversation row.
    bool hasRow = false;
    std::string extField;
    int storedUnreadCount = 0;
    // The message rows: how many, how many of them unread (read flag 0), and the newest
    // (empty when its body does not decode).
    bool hasMessages = false;
    int messagesCount = 0;
    int unreadCount = 0;
    std::shared_ptr<QVMessage> latestMessage;
  };

  // The id is lower-cased (QVStringUtil::lowercaseString).
  QVConversationPrivate(const std::string& conversationId,
                        QVConversation::QVConversationType type, const std::string& extField);
  virtual ~QVConversationPrivate();
  QVConversationPrivate(const QVConversationPrivate&) = delete;
  QVConversationPrivate& operator=(const QVConversationPrivate&) = delete;

  const std::string& conversationId() const { return mConversationId; }
  QVConversation::QVConversationType conversationType() const { return mConversationType; }

  // Itself, for queued tasks to hold.
  std::shared_ptr<QVConversationPrivate> sharedPrivate();
  // The conversation belongs to the file open in `database` now.
  void setDatabase(std::shared_ptr<QVDatabase> database);
  void setWriteQueue(std::shared_ptr<QVConversationWriteQueue> writeQueue);
  // True once the database has opened another file (or closed) since setDatabase: the
  // conversation's writes are refused then.
  bool belongsToEarlierLogin() const;
  // Queues the conversation's row (id, type, extension string), before any write queued
  // after; a stored row of the id stays as it is.
  void storeRow();

  // --- Messages (a message belongs to this conversation when its conversationId() is the
  // id, byte for byte, or, in a one-to-one conversation, the id in other capitals; one of
  // another conversation is stored without counting) ---

  // False for a null message or one without an id. A message stored already, or inserted
  // here and not yet written (nor removed or cleared since), changes nothing: true, with the
  // line "Msg already exists in this database, do not insert again. msg id: <id>". A
  // message whose queued insert a removal or a clear took may be inserted again; only this
  // later insert writes its row. So may a stored one while a clear that takes its row is
  // queued: the insert writes it anew after the clear. Otherwise a message of this
  // conversation is counted (unread when received and not read) and becomes the newest
  // unless an earlier one is later by the ordering; the row is queued.
  bool insertMessage(std::shared_ptr<QVMessage> message);
  // insertMessage, after moving a time earlier than the newest message's to one after it.
  bool appendMessage(std::shared_ptr<QVMessage> message);
  // Deletes the row (and the message's downloaded files) on the caller's thread; the counts
  // follow (as read when a read mark is queued, not at all when a clear is), and the newest
  // message left takes the place of a removed newest one. False for a message the database
  // does not know and when the delete fails.
  bool removeMessage(const std::string& msgId);
  bool removeMessage(std::shared_ptr<QVMessage> message);
  // Rewrites the row on the caller's thread, then reload().
  bool updateMessage(std::shared_ptr<QVMessage> message);
  // Changes the unread count at once and queues the row's flag, which the message object
  // takes once written; false for an unread message marked unread, and for one a queued
  // clear has taken. A mark or a mark of all still queued is the message's read state
  // meanwhile, so each message counts once however often it is marked. Marking a read
  // message read again uses up one stored unread count, whose row is queued too (false
  // without one).
  bool markMessageAsRead(const std::string& msgId, bool isRead);
  // Unread count 0 (isRead) or the message count, stored unread count 0; the rows are
  // queued (marking unread rewrites them whatever was unread before). Always true.
  bool markAllMessagesAsRead(bool isRead);
  // The read and read-acked flags of the sent rows, on the caller's thread (reload() when
  // that fails); the counts stay. Always true.
  bool markAllSendMessagesAsReadAck(bool isAcked, bool limitKinds);
  // No message and no count at once (the stored unread count stays); the rows are queued.
  // Always true.
  bool clearAllMessages();

  int unreadMessagesCount() const;
  int messagesCount() const;
  int storedUnreadCount() const;
  std::shared_ptr<QVMessage> loadMessage(const std::string& msgId) const;
  std::shared_ptr<QVMessage> latestMessage() const;
  // The newest message not sent by the open store's user, read from the database.
  std::shared_ptr<QVMessage> latestMessageFromOthers() const;

  // --- Pages (QVConversation.h), read from the database on the caller's thread; empty
  // without a database. The searches with a sender take the timestamp first and start at
  // the current time when it is negative, in either direction. ---
  using Messages = std::vector<std::shared_ptr<QVMessage>>;
  using Direction = QVConversation::QVMessageSearchDirection;
  Messages loadMoreMessages(const std::string& refMsgId, int count, Direction direction) const;
  Messages loadMoreMessages(long long timestamp, int count, Direction direction) const;
  Messages loadMoreMessages(long long timestamp, QVMessageBody::QVMessageBodyType type,
                            int count, const std::string& sender, Direction direction) const;
  Messages loadMoreMessages(long long timestamp, const std::string& keyword, int count,
                            const std::string& sender, Direction direction) const;
  Messages loadMoreCustomMessages(long long timestamp, const std::string& keyword, int count,
                                  const std::string& sender, Direction direction) const;
  Messages loadMoreMessages(long long startTimestamp, long long endTimestamp,
                            int maxCount) const;

  std::string extField() const;
  // Changes the string at once and queues its row. Always true.
  bool setExtField(const std::string& extField);
  // Kept nowhere: always "".
  std::string lastSyncedMsgId() const;

  // Replaces the counts, the newest message, the extension string and the stored unread
  // count by what the database holds (QVDatabase::loadConversationInfo), under the lock, on
  // the calling thread; while writes of the conversation are queued, once the last of them
  // has run instead (on the queue's thread). Nothing without a database, nor for a
  // conversation of an earlier login.
  void reload();

  // Brings the counts and the newest message up to date for a batch the chat manager has
  // stored already: received messages count (unread ones as unread), sent ones only with
  // countSentMessages. When the batch holds the current newest message, the received
  // messages up to it were counted before and are taken off again (never below 0). A
  // message is judged by the clears and marks still queued, which reach its row after it
  // was stored: one a queued clear takes is not counted (nor the newest). False for an
  // empty batch.
  bool updateConversation(const std::vector<std::shared_ptr<QVMessage>>& messages,
                          bool countSentMessages);

  // Set a flag or the status on the message, then rewrite its row (caller's thread); the
  // counts stay. False for a null message.
  bool markMessageAsReadAcked(std::shared_ptr<QVMessage> message);
  bool markMessageAsDeliveryAcked(std::shared_ptr<QVMessage> message);
  bool updateMessageBody(std::shared_ptr<QVMessage> message);
  bool updateMessageStatus(std::shared_ptr<QVMessage> message,
                           QVMessage::QVMessageStatus status);

  // For the database's loaders only: applies what they read, under the lock. The row gives
  // the extension string and the stored unread count; the message rows give the message
  // count, the unread count (unread rows plus the stored unread count, from 0 up to the
  // message count) and the newest message, which replaces the current one unless both are
  // the same message.
  void fillFromDatabase(const StoredInfo& info);

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;
  using Outcome = QVConversationWriteQueue::Outcome;
  using Write = QVConversationWriteQueue::Write;
  using Done = std::function<void(QVConversationPrivate&, Outcome)>;
  // The read marks queued and not yet written of one message: the latest one's value, when
  // it was queued (mQueuedOrder), and how many are on their way.
  struct PendingReadMark {
    bool isRead = false;
    unsigned long long order = 0;
    int queued = 0;
  };
  // Writes over every message of the conversation (mark all, clear) still queued: the
  // latest one's read flag and when it was queued, how many are on their way, and the
  // messages inserted since, which they do not reach (their inserts run after them): by
  // the id they were inserted with, and as objects, which keep being those messages when
  // an answer gives a sent one the server's id.
  struct PendingSweep {
    bool isRead = false;
    unsigned long long order = 0;
    int queued = 0;
    std::set<std::string> insertedSince;
    std::vector<std::shared_ptr<QVMessage>> insertedObjects;  // in the order inserted
  };
  // What the queued writes make of a message of this conversation once they have run.
  struct QueuedState {
    // False once a queued clear reaches it: it is no longer counted here.
    bool counted = true;
    bool isRead = false;
    // Of the queued mark that decides isRead; 0 when the message's own flag does.
    unsigned long long order = 0;
  };

  std::shared_ptr<QVDatabase> database() const;
  // Under the lock, right after the change in memory it belongs to, so that the writes
  // are queued in the order the state changed: adds the write to the write queue, holding
  // this state until it has run; `done` follows with the write's outcome. A write that
  // meets a file of a later login is refused there.
  void queueWrite(Write write, Done done);
  // What most queued writes do once run: reload() when the write failed.
  static Done reloadWhenFailed();
  // What a queued sweep does once run: it is no longer pending; reload() when it failed.
  static Done sweepDone(PendingSweep QVConversationPrivate::*sweep);
  // True, with an error line naming the operation, for a conversation of an earlier login.
  bool refusesWrite(const char* operation) const;
  // Takes no lock: also under the store's.
  void logRefusedWrite(const char* operation) const;
  // Under the lock: the message as the writes queued so far leave it: the latest of its
  // own queued mark and a queued mark of all, unless a queued clear takes it; otherwise its
  // own flag. Every change of a count by one message is judged by it.
  QueuedState queuedStateOf(const QVMessage& message) const;
  // Under the lock: a sweep of every message stored or queued so far is queued.
  void beginSweep(PendingSweep& sweep, bool isRead);
  // Under the lock, when a queued read mark of the id has run or was dropped.
  void settleReadMark(const std::string& msgId);
  static void settleSweep(PendingSweep& sweep);
  // Under the lock, while a clear is queued: the newest of the messages inserted since it,
  // which alone stay once it is written; empty when there are none.
  std::shared_ptr<QVMessage> newestSinceClear(bool byServerTime) const;
  bool isSameConversation(const QVMessage& message) const;
  // Orders by server time: as the database's configuration manager says, true without one.
  bool sortsByServerTime(const std::shared_ptr<QVDatabase>& database) const;
  // Under the lock: stored already (in a row no queued clear takes), or inserted here and not
  // yet written (and neither removed nor cleared since).
  bool isKnownMessage(const QVMessage& message, const std::shared_ptr<QVDatabase>& database);
  // Under the lock: makes the message the newest unless the newest one is later.
  void takeAsLatestUnlessEarlier(const std::shared_ptr<QVMessage>& message, bool byServerTime);
  // insertMessage; atTheEnd first moves an earlier time after the newest message's
  // (appendMessage).
  bool insertOrAppend(std::shared_ptr<QVMessage> message, bool atTheEnd);
  // What follows the queued insert of a message; countedId is the id it had when counted,
  // note its insert's note.
  void insertWritten(const QVMessage& message, const std::string& countedId,
                     unsigned long long note, Outcome outcome, bool hadDatabase);
  // Under the lock: lets go of the unwritten messages a removal or a clear has taken.
  void releaseUnwritten(const std::function<bool(const std::string& countedId,
                                                 const std::shared_ptr<QVMessage>&)>& taken);
  // removeMessage once the message is known.
  bool removeKnownMessage(const std::shared_ptr<QVMessage>& message);
  // Under the lock: markMessageAsRead of a read message marked read again.
  bool consumeStoredUnreadCount(const QVMessage& message);
  // Rewrites the row after `change` was applied to the message.
  bool rewriteMessage(const std::shared_ptr<QVMessage>& message,
                      const std::function<void(QVMessage&)>& change);

  mutable std::recursive_mutex mMutex;
  const std::string mConversationId;
  const QVConversation::QVConversationType mConversationType;
  std::shared_ptr<QVMessage> mLatestMessage;
  int32_t mMessagesCount = 0;
  int32_t mUnreadMessagesCount = 0;
  std::string mExtField;
  int32_t mStoredUnreadCount = 0;
  std::shared_ptr<QVDatabase> mDatabase;
  // The database's session when it was given: read by queued writes under the store's
  // lock, where this lock may not be taken.
  std::atomic<unsigned long long> mStoreSession{0};
  std::shared_ptr<QVConversationWriteQueue> mWriteQueue;
  // A message counted by insertMessage whose row is still queued, under the id it was
  // counted with: a second insert of the id meanwhile finds no row yet and must not count it
  // again. Only the completion of the insert of that note lets go of it (a dropped insert's
  // too, so that a later insert of it is stored), never an earlier insert's; a removal or a
  // clear lets go at once, so that the message may be inserted anew.
  struct Unwritten {
    // The insert's note of the message on its way (QVDatabase::noteQueuedInsert); 0 when
    // none was made.
    unsigned long long note = 0;
    std::shared_ptr<QVMessage> message;
  };
  std::map<std::string, Unwritten> mUnwrittenMessages;
  // Message id to its read marks still queued.
  std::map<std::string, PendingReadMark> mPendingReadMarks;
  // The marks of all messages and the clears still queued.
  PendingSweep mPendingMarkAll;
  PendingSweep mPendingClear;
  // Counts the marks and sweeps queued, so that the later of two is known.
  unsigned long long mQueuedOrder = 0;
  // Writes queued whose outcome has not been handled yet, and a reload asked for meanwhile.
  int mWritesUnderWay = 0;
  bool mReloadWhenWritten = false;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONVERSATIONPRIVATE_H

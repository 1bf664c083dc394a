// The per-user store: one SQLite file per user below the work folder's database folder,
// opened at login and closed at logout, that keeps messages, conversations, contacts, the
// block list, groups, chat rooms and the user's profile row (token, contact-list version,
// encryption settings).
//
//   auto database = std::make_shared<QVDatabase>(pathUtil);
//   database->setConfigManager(configManager);
//   if (!database->open(user, deviceId, false)) ... fail the login ...
//   database->saveToken(user, token, QVTimeUtil::intTimestamp());
//   database->close();
//
// Results are plain: bool for writes (true when the write reached the file), values or
// lists for reads. While no file is open every operation does nothing and gives false, 0,
// "" or an empty list. Nothing here produces a QVError.
//
// Files: a new file gets the schema of QVDatabaseSchema::kVersion; an older file is brought
// to it step by step when it is opened, each step in one transaction that also records the
// version it reached; then the indexes that serve the reads are made when missing (they
// belong to no version). A file of a newer version, one whose version cannot be read, one
// whose migration fails, and one that SQLite finds damaged (through its log too) are refused
// and left untouched, their log with them; openRefusal() says which. Writes made of several
// statements happen in one transaction: either all of them reach the file or none does.
// Statements are prepared once and used again (Connection); none holds the file between two
// operations.
//
// Journal: a file the store keeps is put into the write-ahead log at open (files written
// before in the rollback journal too): commits are appended to "<user>.db-wal", whose index
// is "<user>.db-shm". Closing copies the log into the file and empties it, so a closed file
// holds all of itself; SQLite removes both side files when the last connection to the file
// closes. A log left by a kill before that is replayed at the next open. Whatever removes,
// replaces or moves a user's file must treat the two side files with it: a log found beside
// another file would be replayed into that one. resetDB empties the log as well, so what it
// removed is in neither file.
//
// What durability must keep (the contract every write path is held to):
// - A sent message whose success the user was told of (its callback's success) is in the
//   file and survives a power loss. When its row cannot be written (twice, the second time
//   once the busy timeout has passed), the user is told a failure with code 3 instead,
//   though the message, which the server has, stays SUCCESS in memory.
// - A received message is in the file, durably, before the continuation that acknowledges
//   its page to the server leaves. A client killed at any moment loses no message of a page
//   it acknowledged, and stores none twice when the server sends an unacknowledged page
//   again (a stored id keeps its row).
// - Everything else (counts, read marks, conversation rows, extension fields, contacts,
//   groups, the profile row) may be written lazily or in a later transaction, as long as a
//   kill never leaves the file unopenable nor its counts beyond what a conversation's reload
//   repairs.
// So the writes the contract names commit durably (Durability::Durable: synced before they
// return): insertMessages (a received page, a history page) and the row of a sent message
// the server acknowledged (storeSentMessage with Durability::Durable, which the sending
// thread writes before it reports the success; it syncs the message's insert and its
// renaming to the server's id, both written lazily before it, too).
// Every other write commits lazily: written at once, so a kill loses nothing, and synced by
// the next durable commit or checkpoint; a power loss may lose the newest lazy commits,
// never the file. Outside the write-ahead log every commit is synced.
// A power loss among lazy commits can leave a log whose frame does not hold with committed
// frames after it (the frames after the last synced commit, each of several disk blocks,
// may reach the disk out of order); SQLite takes such a log only up to that frame. It does
// not refuse the file: before SQLite touches the log, a copy of it is written byte for byte
// and synced beside it as "<user>.db-wal.damaged-<n>" (n the first number no earlier copy
// has: none is ever overwritten); the file then opens with the commits before the frame,
// the log emptied into it at once (so that no later open meets the left-out frames again),
// and an error line names the copy, which alone holds the later ones. When no copy can be
// written (a full disk), the file is refused and its log left untouched instead. A log
// whose header does not hold, and a damaged file, stay refused. The copy of a log whose
// file is refused all the same is removed while the log beside the file is still as it was.
//
// The token is kept in the profile row in protected form (QVTokenCipher); its key lives in
// the work folder's password folder, outside every database file.
//
// Ownership: the client creates the store and shares it (std::shared_ptr) with every
// manager, the configuration manager among them; the store owns its Connection and shares
// the path utility. It only knows the configuration manager it is given (a weak pointer):
// holding it would make the two keep each other alive.
//
// Thread safety: every member may be called from any thread. One recursive mutex is held
// for the whole of each operation, so operations nest and never interleave on the file;
// isMessageAlreadyExist, isOpen(), session(), getConfigManager(), busyTimeout() and the notes of
// messages on their way (noteQueuedInsert, settleQueuedInsert, queuedMessage) do without it,
// and so does the shared form of loadConversationInfo while another thread holds it, so that
// the script's thread can send, also to a new peer, without waiting for a commit of another
// thread.
// Lock order: a conversation's own lock, then this lock, then a group or chat-room cache
// lock.
#ifndef QUORVEX_QVDATABASE_H
#define QUORVEX_QVDATABASE_H

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Connection.h"
#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "QVChatroomTable.h"
#include "QVConversation.h"
#include "QVGroupTable.h"
#include "QVMessageBody.h"
#include "QVMessageSettings.h"
#include "QVMucSetting.h"
#include "qvstl.h"

namespace quorvex {

class QVChatroom;
class QVConfigManager;
class QVConversationPrivate;
class QVGroup;
class QVMessage;
class QVPathUtil;

class QVDatabase {
 public:
  explicit QVDatabase(std::shared_ptr<QVPathUtil> pathUtil);
  virtual ~QVDatabase();
  QVDatabase(const QVDatabase&) = delete;
  QVDatabase& operator=(const QVDatabase&) = delete;

  // --- Lifecycle ---

  // Opens the file of `user` (creating it when missing), closing another user's file first,
  // and brings it to the current version. Opening the user whose file is open keeps it
  // and checks its version again. False, with the store closed, for a user name that
  // cannot be a file name ("", ".", "..", names with "/" or "\"), a file that cannot be
  // opened, created or read, a damaged file (QVDatabaseProbe), and a file of a newer
  // version than this store knows; a refused file is left as it was.
  // `deviceIdentifier` is not used. No mode is defined for `reserved` true: such a call is
  // refused at once and changes nothing.
  bool open(const std::string& user, const std::string& deviceIdentifier, bool reserved);
  // Why the last open() refused the user's file, in words an application can pass on to
  // its user: that the file is damaged, that its migration from version V failed at step S,
  // that it is of a newer version, that no copy of a log SQLite would take only in part
  // could be kept. "" after an open that succeeded, and after one that found no file to
  // judge (a user name that cannot be a file name, a folder or file that cannot be opened or
  // created). open(..., true) keeps it.
  std::string openRefusal();
  // Empties the log into the file, closes it and empties the live-message cache; harmless
  // when closed.
  void close();
  // Without the lock: a cache that asks it under its own lock keeps no reader of that cache
  // waiting for a transaction of another thread.
  bool isOpen() const;
  // A number of the file open now: it changes whenever a file is opened or closed (reopening
  // the file that is open keeps it), so that whoever remembered it can tell whether the file
  // open now is still the one it was given.
  unsigned long long session() const { return mSession.load(); }
  // `task` bound to the file open now: once another file has been opened (or none is), it
  // runs no more and writes `droppedLine` as a warning instead. For work handed to another
  // thread that must not run for the next user. A null store leaves the task as it is.
  static std::function<void()> boundToSession(const std::shared_ptr<QVDatabase>& database,
                                              std::function<void()> task,
                                              std::string droppedLine);

  // Runs `work` under the lock inside one transaction, so that the operations it calls on
  // this store reach the file in one commit (each of them a part of it, as a savepoint where
  // it has a transaction of its own: one that fails leaves the others). False, without
  // running `work`, when closed; false, with nothing of it in the file, when the commit
  // fails.
  bool writeInOneTransaction(const std::function<void()>& work);

  // How long a statement waits for another connection's hold on the file before it fails
  // (Connection::kBusyTimeout until set): for the open file and the files opened later.
  void setBusyTimeout(std::chrono::milliseconds busyTimeout);
  std::chrono::milliseconds busyTimeout() const;

  // The next open() uses this path utility; an open file stays as it is.
  void updatePath(std::shared_ptr<QVPathUtil> pathUtil);
  // Kept without ownership: getConfigManager() is empty once the manager is gone. The store
  // reads it only as the QVMessageSettings it implements.
  void setConfigManager(const std::shared_ptr<QVConfigManager>& configManager);
  std::shared_ptr<QVConfigManager> getConfigManager();

  void clearMessageCache();

  // Empties the messages, conversations, contacts, block list, groups and chat rooms; the
  // profile row and the group read-acknowledgement counts stay. All or nothing; then the log
  // is emptied into the file, so the removed rows are in neither.
  void resetDB();

  // --- Profile row (the token, the contact-list version, the encryption settings) ---

  // Writes the user's row with the token (protected) and its save time, keeping the
  // contact-list version and the encryption settings the table holds. False when closed,
  // when the token cannot be protected (it is then not stored at all), or when the write
  // fails.
  bool saveToken(const std::string& user, const std::string& token, long long savedTime);
  // The user's token and save time. False, outputs untouched, when closed, for an empty
  // user, when there is no row, and when the stored token cannot be read back.
  bool getToken(const std::string& user, std::string& token, long long& savedTime);
  // Stores the version in the open user's row, making the row when there is none yet (its
  // other columns then stay empty until saveToken fills them). False when closed or when
  // nothing could be stored.
  bool saveRosterVersion(const std::string& version);
  std::string getRosterVersion();
  // Stores key and type as saveRosterVersion stores the version.
  bool saveEncryptionInfo(const std::string& publicKey, int encryptType);
  // From the first row: encryptType is always set from it; true when it holds a key.
  bool getEncryptionInfo(std::string& publicKey, int& encryptType);

  // --- Contacts ---

  // A name already stored, and an empty name, change nothing.
  void saveContact(const std::string& userName);
  // Adds every non-empty name of the list in one transaction; rows already there stay.
  void saveContactList(const QVVector<std::string>& userNames);
  // Makes the table hold exactly the non-empty names, in one transaction: a failure leaves
  // the old list whole. False when closed or when the list could not be stored.
  bool replaceContacts(const std::vector<std::string>& userNames);
  void deleteContact(const std::string& userName);
  std::vector<std::string> loadContacts();
  bool clearAllContacts();

  // --- Block list ---

  std::vector<std::string> getBlackList();
  // Replaces the whole list in one transaction; a failure leaves the old list. False when
  // closed or when the list could not be stored.
  bool saveBlackList(const QVVector<std::string>& userNames);
  void addToBlackList(const std::string& userName);
  void removeFromBlackList(const std::string& userName);
  bool clearBlackList();

  // --- Group and chat-room rows (QVDatabaseGroups.cpp) ---
  //
  // One row per group or chat room the user belongs to, found by its id exactly. The admin,
  // member and ban lists are stored as the names joined with "," in the sets' (sorted) order;
  // a name holding "," does not come back as one name. A group without a setting is stored
  // with style 0, at most 200 members, no confirmation and an empty extension. A chat-room
  // row holds its id, owner, subject, description, the user's role and the room's online
  // admins (chatroomAdmins()), read back as its admins. Null objects and empty ids are
  // refused like a closed store.
  //
  // Caches: the loaders take the caller's cache (the group or chat-room manager's) of the
  // one live object per id, weak references only. A row of an id whose object is alive
  // refreshes that object; otherwise a new object takes the id's entry and is then filled
  // from the row. The cache's lock (its own mutex) is taken inside this store's lock, only
  // to look up, erase and insert an entry; the cache's owner may use the cache meanwhile.
  //
  // Objects: an object's state is read (writes) and filled (loaders) under one hold of its
  // state's lock (QVMucPrivate::mMutex), so a reader on another thread sees a whole row or
  // none of it; fields a row does not hold keep their values. Lock order: this store's
  // lock, then a cache's lock or an object's state lock; so never call these operations
  // while holding a cache's lock or an object's state lock.

  // Writes the group's row, replacing a stored row of its id whole.
  bool insertGroup(std::shared_ptr<QVGroup> group);
  // Every row in one transaction, all or nothing: false, with none written, when one cannot
  // be written (a null group or one without an id among them). True for an empty list.
  bool insertGroups(const QVVector<std::shared_ptr<QVGroup>>& groups);
  // Rewrites the row of the group's id; true without changing anything when there is none.
  bool updateGroup(std::shared_ptr<QVGroup> group);
  // Deletes the group's row; with removeConversation also the conversation row of the id
  // (found without regard to case; its messages stay), whose result is then the result.
  // Logs the call.
  bool removeGroup(const std::string& groupId, bool removeConversation);
  bool clearAllGroups();
  // Makes the table hold exactly the groups, in one transaction: on any failure the stored
  // list stays whole and the result is false.
  bool replaceAllGroups(const QVVector<std::shared_ptr<QVGroup>>& groups);
  // Every group row with an id, in the table's row order, through the cache.
  std::vector<std::shared_ptr<QVGroup>> loadAllGroupsFromDB(
      QVMap<std::string, std::weak_ptr<QVGroup>>& cache);

  // Adds the room's row; a stored row of its id stays as it is and counts as added.
  bool insertChatroom(std::shared_ptr<QVChatroom> chatroom);
  // As insertGroups, for rooms.
  bool insertChatrooms(const QVVector<std::shared_ptr<QVChatroom>>& chatrooms);
  bool removeChatroom(const std::string& chatroomId);
  bool clearAllChatrooms();
  // Every chat-room row with an id, in the table's row order, through the cache.
  std::vector<std::shared_ptr<QVChatroom>> loadAllChatroomsFromDB(
      QVMap<std::string, std::weak_ptr<QVChatroom>>& cache);

  // The same writes for an operation of one login, which is what the group and chat-room
  // managers use: `session` is session() when the operation began. Once another file has
  // been opened or the file closed since, the write is refused (false, an error line,
  // nothing written), checked under this store's lock: an operation that outlives its login
  // (a request answered after the logout) never writes into the next user's file.
  bool insertGroup(std::shared_ptr<QVGroup> group, unsigned long long session);
  bool updateGroup(std::shared_ptr<QVGroup> group, unsigned long long session);
  bool removeGroup(const std::string& groupId, bool removeConversation,
                   unsigned long long session);
  bool replaceAllGroups(const QVVector<std::shared_ptr<QVGroup>>& groups,
                        unsigned long long session);
  bool insertChatroom(std::shared_ptr<QVChatroom> chatroom, unsigned long long session);
  bool removeChatroom(const std::string& chatroomId, unsigned long long session);

  // --- Participants from outside data (QVDatabaseParticipants.cpp) ---

  // New objects from plain fields, owned by the caller; no lock, no file.
  static std::shared_ptr<QVConversation> createConversation(
      const std::string& conversationId, QVConversation::QVConversationType type,
      const std::string& extField);
  // The member count stays 0.
  static std::shared_ptr<QVGroup> createGroup(
      const std::string& groupId, const std::string& subject, const std::string& description,
      QVMucSetting::QVMucStyle style, int maxUserCount, bool inviteNeedConfirm,
      const std::string& extension, const std::string& owner, std::vector<std::string>&& admins,
      int memberType, std::vector<std::string>&& members, std::vector<std::string>&& bans,
      bool isMessageBlocked);
  static std::shared_ptr<QVChatroom> createChatroom(const std::string& chatroomId,
                                                    const std::string& subject,
                                                    const std::string& description,
                                                    const std::string& owner,
                                                    std::vector<std::string>&& admins,
                                                    int memberType);
  // Writes a group row (insertGroup: a stored row of the id is replaced) that counts the
  // members without keeping their names: invitations need confirmation, no extension, no
  // lists, the user's role none (-1). False for an empty id.
  bool importGroup(const std::string& groupId, int style, const std::string& owner,
                   const std::string& subject, const std::string& description,
                   const QVVector<std::string>& members, bool isMessageBlocked,
                   int maxUserCount);
  // Adds a chat-room row (insertChatroom: a stored row of the id stays) with no admins and
  // the role none; the members and the last argument have no column and are not kept.
  bool importChatroom(const std::string& chatroomId, const std::string& owner,
                      const std::string& subject, const std::string& description,
                      const QVVector<std::string>& members, int);
  // Puts `to` in place of the user or conversation id `from` (exactly, case counts) in the
  // message rows' conversation, the conversation row, the contact list and the block list,
  // all in one transaction: false, with nothing changed, when one of them cannot take it
  // (`to` already has a conversation row, or is already a contact or blocked). The message
  // bodies keep their sender and receiver; groups, chat rooms, the profile row, group_acks
  // and objects in memory are not touched. False for an empty id. Logs the call and its
  // result.
  bool updateParticipant(const std::string& from, const std::string& to);

  // --- Message rows and the live-message cache (QVDatabaseMessages.cpp) ---
  //
  // One live object per message id: every message the store hands out is the object
  // registered for its id while anybody holds it (the cache keeps weak references only), so
  // conversations, the chat manager and script share it, and the conversation-wide changes
  // below reach it. Empty ids and null messages are refused like a closed store.

  // Adds the row (INSERT OR IGNORE: a stored id keeps its row and counts as added); a
  // message DELIVERING is stored as NEW. With addToCache, the message becomes the id's live
  // object unless another live object has the id already.
  bool insertMessage(std::shared_ptr<QVMessage> message, bool addToCache);
  // All rows in one transaction, all or nothing: false, with none stored and none cached,
  // when one cannot be added. The messages join the cache only once the rows are committed.
  // True for an empty list.
  bool insertMessages(const std::vector<std::shared_ptr<QVMessage>>& messages, bool addToCache);
  // As insertMessages, for a received page handled since session() was `session`: refused
  // (false, an error line, nothing written) once another file has been opened or the file
  // closed since, checked under this store's lock, so that a page of a user who logged out
  // meanwhile never lands in the next user's file.
  bool insertMessages(const std::vector<std::shared_ptr<QVMessage>>& messages, bool addToCache,
                      unsigned long long session);
  // Rewrites the id's row from the message (status as it is) and makes the message the id's
  // live object, also when no row has the id.
  bool updateMessage(std::shared_ptr<QVMessage> message, Durability durability = Durability::Lazy);
  // What storeSentMessage did with the row.
  enum class SentRow {
    Stored,   // the row holds the message
    Removed,  // nothing to write: the application removed the message
    Failed,   // the row could not be written (or the store is closed)
    Queued,   // not written: its insert, queued behind a clear, writes the message as it is
  };
  // The row of a sent message at the end of its send, in one transaction: the row stored
  // under `storedId` (the id the message was sent with) takes the message's id when the
  // server gave it another, and is rewritten from the message; it is added when neither id
  // has a row while a conversation's insert of it is still on its way (that insert then
  // adds nothing). Not so when that insert was queued behind a clear of its conversation
  // still on its way, which would delete a row written now: the insert writes it (Queued).
  // A message whose row went meanwhile, or whose queued insert a removal took, is not
  // stored again: Removed. A stored message becomes the id's live object. Durable for a
  // success.
  SentRow storeSentMessage(std::shared_ptr<QVMessage> message, const std::string& storedId,
                           Durability durability);
  // The same for the login `session` (session()) the send began in: Failed, and nothing
  // written, once another file is open, checked under this store's lock, so that a send
  // answered across a logout never rewrites the next user's row of the same id.
  SentRow storeSentMessage(std::shared_ptr<QVMessage> message, const std::string& storedId,
                           Durability durability, unsigned long long session);
  // Deletes the row; a live object of the id leaves the cache and gets the store's own
  // callback, so the application's callback is no longer reached through it. A message of
  // the id on its way (below) is taken off it, and its row under the id it had before an
  // answer renamed it goes too.
  bool removeMessage(const std::string& msgId);
  // Deletes the downloaded files of the message's bodies that lie inside its conversation's
  // attachment folder, judged on resolved paths ("..", links), component by component; a
  // file anywhere else stays. Touches only files.
  void removeMessageAttachments(std::shared_ptr<QVMessage> message);
  // The id's live object, else the message built from its row (registered as live), with its
  // group read-ack count when it asks for group acks; null when there is neither.
  std::shared_ptr<QVMessage> loadMessage(const std::string& msgId);
  // True when the id has a live object or a row. Waits for no write of this store: in the
  // write-ahead log the row is looked for through a second connection of its own, which
  // sees the last commit (the script's thread asks it for every message it sends).
  bool isMessageAlreadyExist(const std::string& msgId);
  // isMessageAlreadyExist of every id, in the order given, all read in one transaction: the
  // receive pipeline's check of a batch.
  std::vector<bool> messagesAlreadyExist(const std::vector<std::string>& msgIds);
  // Renames the row; the live object of the old id takes the new id. The group_acks row of
  // the old id keeps it. False when the new id is stored already.
  bool updateMessageId(const std::string& oldId, const std::string& newId);
  // The live object of the old id takes the new id; the row stays as it is, for a writer
  // that renames it later (storeSentMessage). Until then the message is on its way under
  // the old id, so that a removal by the new id finds the row.
  void renameLiveMessage(const std::string& oldId, const std::string& newId);

  // --- Messages on their way to their rows ---
  //
  // A conversation that queues the insert of a message's row notes it here first; until
  // that insert has been written, the message is on its way under the id it was queued
  // with, on the note of that insert. A removal of the message meanwhile (removeMessage,
  // clearAllConversationMessages, removeConversation) takes it off its way: its queued
  // insert then writes nothing, and neither does its sender's storeSentMessage; an insert of
  // it queued after the removal is on its way on a note of its own. noteQueuedInsert,
  // settleQueuedInsert and queuedMessage take a lock of their own only, never waiting for a
  // write of the store.

  // `afterClear`: a clear of the message's conversation is queued before the insert. The
  // note (never 0; 0 for a null message or one without an id) stands for this insert alone:
  // the id may be inserted again after a removal or a clear while it is still queued, and
  // each insert is then matched by its own note.
  unsigned long long noteQueuedInsert(const std::shared_ptr<QVMessage>& message,
                                      bool afterClear = false);
  // The queued insert itself: adds the row (insertMessage) while the message is still on
  // its way under `queuedId` on this `note`; true without writing anything once it is not.
  // Inside a transaction, the message becomes the id's live object only once it commits.
  bool insertQueuedMessage(std::shared_ptr<QVMessage> message, const std::string& queuedId,
                           unsigned long long note);
  // Once the queued insert's transaction is over, or the insert was dropped: the message is
  // no longer on its way on this note, unless the insert `failed`, when its sender may still
  // add the row (the clear queued before it has had its turn). A later note of the id stays.
  void settleQueuedInsert(const std::string& queuedId, unsigned long long note, bool failed);
  // The message on its way under the id, or now of the id, whose insert is still queued.
  std::shared_ptr<QVMessage> queuedMessage(const std::string& msgId);
  // How far the notes have come: a clear queued now passes it to
  // clearAllConversationMessages, so that it takes off their way only the messages noted
  // before it, not those whose inserts were queued after it.
  unsigned long long onTheirWayMark();

  // --- Read, acknowledgement and count bookkeeping (QVDatabaseReadAcks.cpp) ---
  //
  // A change to a whole conversation is made in the table and on its live objects.
  // Messages are ordered by server time unless the configuration says otherwise
  // (QVChatConfigs::getSortMessageByServerTime, asked on every call; server time while there
  // is none), ties by insertion order, the later first.

  // The row's flag only; the caller sets its own object.
  bool markMessageAsRead(const std::string& msgId, bool isRead);
  // The rows and, once they hold it (inside a transaction: once it commits), the live objects.
  bool markConversationAllMessagesAsRead(const std::string& conversationId, bool isRead);
  // isread and isacked of every sent message of the conversation; with limitKinds only of
  // text, image, location and custom messages (a message without bodies counts as text).
  bool markConversationAllSendMessagesAsReadAck(const std::string& conversationId,
                                                bool isAcked, bool limitKinds);
  // Stores count (replace) or adds it to the stored one, and shows it on the live message,
  // which holds at most 32767.
  bool updateGroupReadAckCount(std::shared_ptr<QVMessage> message, int count, bool replace);
  // Deletes the conversation's rows and its attachment folder (a folder of the user's
  // download folder only); its live objects leave the cache with the store's callback. The
  // group_acks rows stay.
  // Messages on their way in the conversation leave it too, those noted up to
  // `notedUpTo` (onTheirWayMark) only when it is given. Inside a transaction, the folder,
  // the live objects, the messages on their way and the spellings change only once it
  // commits (a message whose insert, noted after `notedUpTo`, was written in it meanwhile
  // keeps its live object); a rollback leaves them as they were.
  bool clearAllConversationMessages(const std::string& conversationId,
                                    unsigned long long notedUpTo = kAllNoted);
  static constexpr unsigned long long kAllNoted = ~0ULL;
  int conversationUnreadMessagesCount(const std::string& conversationId);
  int conversationMessagesCount(const std::string& conversationId);
  std::shared_ptr<QVMessage> conversationLatestMessage(const std::string& conversationId);
  // The newest message whose sender is not the open store's user.
  std::shared_ptr<QVMessage> conversationLatestMessageFromOthers(
      const std::string& conversationId);

  // --- Conversation rows (QVDatabaseConversations.cpp) ---
  //
  // One row per conversation: id, type, the application's extension string and the stored
  // unread count (unread messages counted on top of the unread message rows). A row is
  // found by its id without regard to case; the messages of a conversation by its id
  // exactly, and those of a one-to-one conversation under the other spellings of its id
  // that the file holds as well (conversationIdsOf), here and in every read, count, page
  // and removal of a conversation's messages; the list shows such a conversation once,
  // under its lower-case id. The counts and the newest message of a loaded conversation
  // come from its message rows in the same call; the newest message is the live object of
  // its id.
  // Empty ids and null conversations are refused like a closed store.
  //
  // Conversations are read (id, type, extension string) before the store's lock is taken,
  // and filled (QVConversationPrivate::fillFromDatabase) after it is let go, so a
  // conversation's lock is never awaited under the store's.

  // Deletes the row and, with isRemoveMessages, the messages of the id
  // (clearAllConversationMessages) in one transaction (a savepoint inside another): false,
  // with nothing of it done, when either cannot be deleted. Logs the call.
  bool removeConversation(const std::string& conversationId, bool isRemoveMessages);
  // Adds the row (id, type, extension string); an id stored already keeps its row and
  // counts as added.
  bool insertConversation(std::shared_ptr<QVConversation> conversation);
  // Every row in one transaction, all or nothing: false, with none stored, when one cannot
  // be added (a null conversation or one without an id among them). True for an empty list.
  bool insertConversations(const std::vector<std::shared_ptr<QVConversation>>& conversations);
  bool updateConversationExt(const std::string& conversationId, const std::string& ext);
  bool updateConversationUnreadCount(const std::string& conversationId, int unreadCount);
  // Fills the conversation: from its row the extension string and the stored unread count;
  // from its messages, when it has any, the message count, the unread count (rows whose
  // read flag is 0, plus the stored unread count, from 0 up to the message count)
  // and the newest message (empty when that row's body does not decode). True when a row or
  // a message was found.
  // The shared form fills a conversation nobody else holds yet (the conversation manager's
  // new one) and waits for no write of this store: while another thread holds the store,
  // it reads the last commit through the second connection, as isMessageAlreadyExist does.
  // The private form, what QVConversationPrivate::reload calls, reads what the file holds
  // once the write under way is done.
  bool loadConversationInfo(std::shared_ptr<QVConversation> conversation);
  bool loadConversationInfo(QVConversationPrivate* conversation);
  // Every conversation that has a row and messages, filled as above, in the binary order of
  // their ids. Left out: rows without messages, rows whose id is empty or blank, and
  // messages without a row. Of rows whose ids differ only in case the first one counts.
  std::vector<std::shared_ptr<QVConversation>> loadAllConversationsFromDB();

  // --- Message searches (QVDatabaseSearches.cpp) ---
  //
  // One page of a conversation's messages, oldest first whatever the direction: UP pages
  // towards older messages (strictly before the starting point, the nearest ones), DOWN
  // towards newer ones (strictly after it). Messages are ordered as above (server or local
  // time as the configuration says, asked once per search; ties by insertion order). Each
  // message is its id's live object; a row whose body does not decode is left out. Every
  // form but the time form sets the stored group read-ack counts on the page's messages.
  // Where a form says so, an empty conversation id searches every conversation. Senders and
  // keywords are matched in the stored JSON text literally (QVLikePattern): "%" and "_" are
  // no wildcards. Each search logs its call (debug) and the size of its page (the error line
  // " sql result: <n>").
  using SearchDirection = QVConversation::QVMessageSearchDirection;

  // The count messages nearest to the reference message, which is never in the page; its
  // time is that of its live object or row. An empty reference id gives, UP, the newest
  // count messages and, DOWN, none. Empty for an empty conversation id and an unknown
  // reference. A negative count is no limit.
  std::vector<std::shared_ptr<QVMessage>> loadMoreConversationMessages(
      const std::string& conversationId, const std::string& refMsgId, int count,
      SearchDirection direction);
  // Beyond the timestamp, both used as given: a negative count is no limit, a negative
  // timestamp finds nothing UP. The group read-ack counts are those the messages carry.
  // Every conversation for an empty id.
  std::vector<std::shared_ptr<QVMessage>> loadMoreConversationMessages(
      const std::string& conversationId, long long timestamp, int count,
      SearchDirection direction);
  // Messages with a body of the kind (an unknown kind stands for text), from the sender
  // when one is given. A negative count is 1; a negative timestamp UP is now. Every
  // conversation for an empty id.
  std::vector<std::shared_ptr<QVMessage>> loadMoreConversationMessages(
      const std::string& conversationId, long long timestamp,
      QVMessageBody::QVMessageBodyType type, int count, const std::string& sender,
      SearchDirection direction);
  // Messages whose text holds the keyword (every message for an empty keyword), from the
  // sender when one is given; count and timestamp as in the kind form.
  std::vector<std::shared_ptr<QVMessage>> loadMoreConversationMessages(
      const std::string& conversationId, long long timestamp, const std::string& keyword,
      int count, const std::string& sender, SearchDirection direction);
  // Custom messages whose event or extension values hold the keyword (every custom message
  // for an empty keyword); otherwise as the keyword form.
  std::vector<std::shared_ptr<QVMessage>> loadMoreConversationCustomMessages(
      const std::string& conversationId, long long timestamp, const std::string& keyword,
      int count, const std::string& sender, SearchDirection direction);
  // The newest maxCount messages strictly between start and end (a negative maxCount is no
  // limit). Every conversation for an empty id.
  std::vector<std::shared_ptr<QVMessage>> loadMoreMessages(const std::string& conversationId,
                                                           long long startTime,
                                                           long long endTime, int maxCount);

 private:
  // Runs `work` on the open connection under the lock; `closedResult` when no file is open.
  template <class Result, class Work>
  Result withConnection(Result closedResult, Work&& work) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mConnection) return closedResult;
    return work(*mConnection);
  }
  // A read that waits for no other thread's write: `work` runs on the open connection under
  // the lock when the lock is free, and while another thread holds it, on the second
  // connection (the last commit) under its own lock. Without a second connection it waits
  // for the lock. The live-message cache is then used under the map's own lock only.
  template <class Result, class Work>
  Result withConnectionNotWaiting(Result closedResult, Work&& work) {
    std::unique_lock<std::recursive_mutex> lock(mMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
      std::lock_guard<std::mutex> readerLock(mReaderMutex);
      if (mReader) return work(*mReader);
    }
    if (!lock.owns_lock()) lock.lock();
    if (!mConnection) return closedResult;
    return work(*mConnection);
  }

  // Runs `write` under the lock while the file open is the one `session` names; false, with
  // an error line naming `operation`, when it is not.
  bool writeInSession(unsigned long long session, const char* operation,
                      const std::function<bool()>& write);

  // --- Schema and migrations ---

  // The file's version; 0 when closed or unreadable.
  int getDBVersion();
  bool setDBVersion(int version);
  // Runs every step from the file's version up to the current one, each recording the
  // version it reached, all in one transaction. When a step fails, none of them is kept and
  // the reason is returned ("" otherwise); open() then refuses the file as a damaged one.
  std::string performMigrationIfNecessary();
  // The steps from `firstStep` on, in one transaction, rolled back unless every one of them
  // and the commit succeed: 0, or the step that failed.
  int runMigrationSteps(int firstStep);
  bool performMigrationFromVersion1();
  bool performMigrationFromVersion2();
  bool performMigrationFromVersion3();
  bool performMigrationFromVersion4();
  bool performMigrationFromVersion5();
  // The step of the version.
  bool runMigrationStep(int fromVersion);
  // `step` and the version it reaches, all or nothing; with `logged` its result is written
  // to the log. Closed: false (true for a step that is not logged).
  bool migrate(int fromVersion, const std::function<bool(Connection&)>& step, bool logged);
  // The tables of a new file and its version, all or nothing.
  bool createTableIfNotExist(Connection& connection);
  bool createPasswordTableIfNotExist(Connection& connection);
  // Judges the log beside the file at `path` before SQLite opens it (QVDatabaseProbe::
  // checkLog). False, the file refused, when it is damaged, or when SQLite would drop
  // commits after a frame that does not hold and no copy of it can be kept; otherwise true,
  // with `logCopy` the copy kept in that case ("" in every other).
  bool admitLog(const std::string& path, std::string& logCopy);
  // Opens the file at `path` for `user` and brings it to the current version; false, the
  // reason of a refusal noted, when it cannot be used.
  bool openFile(const std::string& user, const std::string& path, bool foundLog);
  // Why the file just opened must not be used ("" when it may); a new file gets its tables.
  std::string checkOpenedFile();
  // Closes it as it was found (its own log, `foundLog`, kept beside it), the reason noted.
  void refuseOpenedFile(const std::string& reason, bool foundLog);
  // The refusal of the file being opened: logged, and kept for openRefusal().
  void noteRefusal(const std::string& reason);
  // The second connection to the file just opened, in the write-ahead log only; and away.
  void openReader(const std::string& path);
  void closeReader();

  // Where the token's key is kept; "" when the folder cannot be made.
  std::string tokenKeyPath();


  // The indexes that serve the reads (QVDatabaseSchema::queryIndexStatements).
  void createQueryIndexes();

  // --- Messages, internal: every caller holds the lock and has an open file ---

  // The message of the row a SELECT * of message stands on: the id's live object when there
  // is one (the row is then not applied), else the decoded row, registered as live.
  std::shared_ptr<QVMessage> messageFromStmt(Statement& statement);
  // Sets the stored group read-ack count on every message of the list that asks for group
  // acks and has one stored.
  std::vector<std::shared_ptr<QVMessage>> loadGroupAckInfo(
      std::vector<std::shared_ptr<QVMessage>> messages);
  int groupAcksReadCountFromStmt(Statement& statement);
  // servertime or msgtime, as the configuration orders messages now; servertime without one.
  const std::string& orderingColumn();
  std::shared_ptr<QVMessage> latestMessage(const std::string& conversationId, bool fromOthers);
  // latestMessage on the connection given (the open one or the second), whose lock the
  // caller holds.
  std::shared_ptr<QVMessage> latestMessageOn(Connection& connection,
                                             const std::string& conversationId, bool fromOthers);
  // Both loadConversationInfo forms; without waitsForWrites through withConnectionNotWaiting.
  bool loadConversationInfo(QVConversationPrivate* conversation, bool waitsForWrites);
  // What follows clearAllConversationMessages once its delete of the rows of `ids` (the
  // conversation's, then its other spellings) is committed.
  void conversationMessagesCleared(Connection& connection, const std::string& conversationId,
                                   const std::vector<std::string>& ids,
                                   unsigned long long notedUpTo);

  // --- Searches, internal (QVDatabaseSearches.cpp): every caller holds the lock ---

  // The row's rowid; -1 without a row or an open file.
  long long rowIdFromMsgId(const std::string& msgId);
  // Appends the messages of the statement's rows in reading order, leaving out skippedId.
  void appendSearchRows(const std::shared_ptr<Statement>& rows,
                        std::vector<std::shared_ptr<QVMessage>>& messages,
                        const std::string& skippedId);
  // The rows of the reference form, nearest first.
  std::vector<std::shared_ptr<QVMessage>> rowsNextTo(
      const std::vector<std::string>& conversationIds, const std::string& refMsgId, int count,
      SearchDirection direction);
  // The frame of every search, under the lock: `read` collects the rows nearest first (it
  // runs only with an open file); they are put oldest first (reversed when towardsOlder),
  // the page's size is logged and, with refreshGroupAcks, the stored group read-ack counts
  // are set.
  std::vector<std::shared_ptr<QVMessage>> runSearch(
      bool towardsOlder, bool refreshGroupAcks,
      const std::function<void(std::vector<std::shared_ptr<QVMessage>>&)>& read);

  // --- Conversations, internal ---

  // The counts and the newest message of one conversation's message rows.
  struct MessageSummary;
  // Appends the summary of every conversation that has messages, in the binary order of
  // their ids, from one statement that reads indexes and the newest rows only
  // (QVConversationTable::allSummariesSql). SQLite's code of its last step: SQLITE_DONE
  // when everything was read.
  int summarizeMessages(Connection& connection, std::vector<MessageSummary>& summaries);

  // --- Spellings of one-to-one ids (QVDatabaseConversations.cpp), under mSpellingsMutex ---
  //
  // One-to-one ids are the service's names, in lower case; an older file may hold messages
  // that an application filed under its own spelling ("Bob"). Those rows are not rewritten:
  // every read and removal of a conversation's messages finds them under the spellings the
  // one-to-one rows of the file hold, which are read at open and noted as rows are written.

  // The ids the conversation's rows are found under: the id, then the other spellings of it
  // that one-to-one rows hold; none for an empty id. Group and room ids stand for
  // themselves alone.
  std::vector<std::string> conversationIdsOf(const std::string& conversationId);
  // Whether rows of the lower-case one-to-one id stand under other spellings too.
  bool hasOtherSpellings(const std::string& id);
  // Forgets the other spellings of the id, once no row of them is left; all of them with no id.
  void forgetOtherSpellings(const std::string& id = std::string());
  // Reads the spellings of the open file.
  void readOtherSpellings(Connection& connection);
  // Notes the spelling of a one-to-one message whose row is written.
  void noteSpelling(const QVMessage& message);

  // --- Groups and chat rooms, internal: every caller holds the lock and has an open file ---

  // The object of the row the statement stands on (SELECT * of the table), through the
  // cache, filled from the row; empty for a row without an id.
  std::shared_ptr<QVGroup> groupFromStmt(Statement& statement,
                                         QVMap<std::string, std::weak_ptr<QVGroup>>& cache);
  std::shared_ptr<QVChatroom> chatroomFromStmt(
      Statement& statement, QVMap<std::string, std::weak_ptr<QVChatroom>>& cache);
  // The row of the object's state as it is now, read under one hold of its lock.
  static QVGroupTable::Row groupRowOf(const QVGroup& group);
  static QVChatroomTable::Row chatroomRowOf(const QVChatroom& chatroom);
  // Writes the rows of the groups, stopping at the first that cannot be written; the caller
  // runs it inside a transaction. `operation` names the caller in the error line.
  bool insertGroupRows(Connection& connection, const QVVector<std::shared_ptr<QVGroup>>& groups,
                       const char* operation);
  // The list form: the names joined with ",", each container read under its own lock.
  static std::string groupMemberSetToSaveString(const QVSet<std::string>& names);
  static std::string groupMemberListToSaveString(const QVVector<std::string>& names);
  // Every piece between the separators, empty ones too; none for null or "".
  static std::vector<std::string> saveStringToGroupMemberList(const char* text);

  // --- The live-message cache (QVDatabaseMessageCache.cpp), under the lock ---

  std::shared_ptr<QVMessage> cachedMessageWithID(const std::string& msgId);
  // A live object of the id stays; the given one is registered otherwise.
  void insertMessageToCache(std::shared_ptr<QVMessage> message);
  // The given object always becomes the id's entry.
  void updateMessageFromCache(std::shared_ptr<QVMessage> message);
  void removeMessageFromCache(const std::string& msgId);
  void updateCachedMessageId(const std::string& oldId, const std::string& newId);
  // The conversation-wide sweeps, over the live messages filed under one of the ids.
  void markCachedMessagesAsReadForConversation(const std::vector<std::string>& conversationIds,
                                               bool isRead);
  void markCachedSendMessagesAsReadAckForConversation(
      const std::vector<std::string>& conversationIds, bool isAcked, bool limitKinds);
  void updateCachedGroupReadAckCount(const std::string& msgId, short count);
  // The live messages filed under one of the ids leave the cache; those `insertedSince` the
  // clear keep their callback.
  void clearMessageForConversation(const std::vector<std::string>& conversationIds,
                                   const std::set<const QVMessage*>& insertedSince);
  // Gives a message that leaves the store the store's own callback.
  void detachMessage(QVMessage& message);

  // --- Messages on their way, internal ---

  // A message on its way to its row, by the id it was queued (or renamed in memory) under.
  struct OnItsWay {
    std::weak_ptr<QVMessage> message;
    std::string conversationId;
    // Its conversation's insert has not been written: its sender may add the row.
    bool insertQueued = false;
    // Its place in the order of the notes (onTheirWayMark).
    unsigned long long noted = 0;
    // Its insert is queued behind a clear of its conversation: only the insert may add the
    // row, after the clear.
    bool afterClear = false;
  };
  using MessagesOnTheirWay = std::map<std::string, OnItsWay>;
  // Under mOnTheirWayMutex: the messages on their way under the id, or whose id it is now,
  // taken off it.
  MessagesOnTheirWay takeOnItsWay(const std::string& msgId);
  // Under mOnTheirWayMutex: the insert of this note is still on its way under the id.
  bool isOnItsWay(const std::string& queuedId, unsigned long long note);

  // Erases the entries of messages that are gone once the cache has grown to twice its size
  // after the last sweep, so it stays in proportion to the live messages.
  void sweepExpiredWhenGrown();

  std::shared_ptr<QVPathUtil> mPathUtil;
  std::string mUserName;
  std::recursive_mutex mMutex;
  // Why the last open() refused its file (openRefusal()).
  std::string mOpenRefusal;
  std::unique_ptr<Connection> mConnection;
  // The second connection (write-ahead log only) and its own lock, taken after mMutex when
  // both are held: the reads through it never wait for mMutex.
  std::unique_ptr<Connection> mReader;
  std::mutex mReaderMutex;
  std::atomic<unsigned long long> mSession{0};
  // Whether a file is open, as isOpen() reads it without the lock: set once the file's
  // session has begun and cleared before it ends, so that a reader that finds it set and the
  // session it remembered finds that session's file open.
  std::atomic<bool> mIsOpen{false};
  std::atomic<long long> mBusyTimeoutMs{Connection::kBusyTimeout.count()};
  // The configuration manager under a lock of its own, so that no read of a setting waits
  // for a write of the store.
  std::mutex mSettingsMutex;
  std::weak_ptr<QVConfigManager> mConfigManager;
  // The same object, as the store reads it.
  std::weak_ptr<QVMessageSettings> mMessageSettings;
  // Message id to the one live message object of that id.
  QVMap<std::string, std::weak_ptr<QVMessage>> mMessageCache;
  // Taken after mMutex when both are held, and held for no SQLite call.
  std::mutex mOnTheirWayMutex;
  MessagesOnTheirWay mOnTheirWay;
  unsigned long long mOnTheirWayNotes = 0;
  // A one-to-one id to the other spellings its rows are stored under (conversationIdsOf).
  // Its own lock: the shared form of loadConversationInfo reads it without mMutex while a
  // writer under mMutex notes new spellings. Taken after mMutex, held for no SQLite call.
  std::mutex mSpellingsMutex;
  std::map<std::string, std::set<std::string>> mOtherSpellings;
  // The cache size at which sweepExpiredWhenGrown sweeps next.
  static constexpr size_t kMessageCacheSweepMinimum = 1024;
  size_t mMessageCacheSweepSize = kMessageCacheSweepMinimum;
  QVCallbackObserverHandle mCallbackHandle;
  // Succeeds and fails silently: given to a message that leaves the live-message cache,
  // so later reports about it go nowhere.
  std::shared_ptr<QVCallback> mCallback;
};

}  // namespace quorvex

#endif  // QUORVEX_QVDATABASE_H

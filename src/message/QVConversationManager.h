// The logged-in user's conversations: one QVConversation object per conversation id (ids
// are lower-cased, so "Bob" and "bob" are one conversation), made on demand and cached,
// every stored conversation loaded on the first getConversations(), and the one write queue
// (QVConversationWriteQueue, on the thread "ConversationTaskQueue") through which every
// conversation writes to the database, in the order queued, several writes to a
// transaction.
//
//   QVConversationManager manager(&chatManager, database);
//   auto bob = manager.conversationWithType("Bob", QVConversation::CHAT, true, true);
//   auto all = manager.getConversations();        // loads from the database once
//   manager.clearCachedConversations();           // logout: queued writes reach the file
//
// A conversation belongs to the login (the file open) it was made in: one cached before
// another file was opened is made anew when asked for, so every object the cache hands out
// writes into the file open now.
//
// States: not loaded (after construction and clearCachedConversations: the cache holds what
// was made or looked up since) and loaded (after loadAllConversationsFromDB, also through
// getConversations: every stored conversation with messages, plus those made since). While
// loaded, getConversations answers from memory and a newly cached conversation is announced
// to the listener; removals are announced in both states.
//
// Ownership: the chat manager owns the one manager and is its listener (not owned). The
// manager shares the database and owns the write queue, which every conversation it hands
// out holds too: a conversation that outlives the manager still writes through the same
// queue, whose thread stops once the last holder lets go. The cached conversations live on
// while anybody else holds them.
//
// Threads and locks: every member may be called from any thread. The cache is a locking map
// (QVMap), locked only to look up, insert, erase, copy or replace entries; the database,
// the conversations, the listener and the waits are all called with no lock of the manager
// held, so neither the listener nor a conversation's queued write can wait for the manager.
// The listener is called on the thread that changed the set (QVConversationManagerListener).
// clearCachedConversations, loadAllConversationsFromDB and the removals wait for the queue's
// thread: call them from any other thread (from it they do not wait).
#ifndef QUORVEX_QVCONVERSATIONMANAGER_H
#define QUORVEX_QVCONVERSATIONMANAGER_H

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "QVConversation.h"
#include "QVConversationManagerListener.h"
#include "qvstl.h"

namespace quorvex {

class QVConversationWriteQueue;
class QVDatabase;
class QVTaskQueue;

class QVConversationManager {
 public:
  // How long clearCachedConversations waits at most for the queued writes to reach the
  // file before it drops the rest (and the loads and removals before they go on).
  static constexpr std::chrono::milliseconds kQueuedWritesBound{10000};

  // `listener` may be null (nothing is announced). The queue's thread starts with its first
  // task.
  QVConversationManager(QVConversationManagerListener* listener,
                        std::shared_ptr<QVDatabase> database);
  // Lets go of the task queue first, then of the database and the cache.
  virtual ~QVConversationManager();
  QVConversationManager(const QVConversationManager&) = delete;
  QVConversationManager& operator=(const QVConversationManager&) = delete;

  // The cached conversation of the id (whatever type it was made with), else, with
  // createIfNotExist, a new one filled from the database's rows of the id; with
  // storeIfCreated its row is queued (an existing row stays) and it is cached, and while
  // loaded the listener hears of it. Without storeIfCreated the new object is neither
  // stored nor cached, so each such call makes another. Empty for an empty id and, without
  // createIfNotExist, for an id that is not cached (the database is not searched). Waits
  // for no write of another thread: while one is under way, the rows are read as last
  // committed (QVDatabase::loadConversationInfo).
  std::shared_ptr<QVConversation> conversationWithType(const std::string& conversationId,
                                                       QVConversation::QVConversationType type,
                                                       bool createIfNotExist,
                                                       bool storeIfCreated);
  // Once the queued writes have reached the file (at most the bound): every stored
  // conversation with messages, in the database's order, the cached object where the id has
  // one (so one object per id stays), a new one otherwise; then those cached with messages
  // the file does not hold yet. They replace the whole cache: conversations without
  // messages leave it. Logs its count, message total and time.
  std::vector<std::shared_ptr<QVConversation>> loadAllConversationsFromDB();
  // Loaded: every cached conversation, in the order of their ids. Otherwise the full load.
  std::vector<std::shared_ptr<QVConversation>> getConversations();
  // Once the queued writes have reached the file (at most the bound), deletes the row (and,
  // with isRemoveMessages, the messages and their attachments) and drops the cached
  // conversation of the id ("Bob" drops "bob"); the listener hears of it when one was
  // cached. The object itself keeps its counts. Refused, with an error line, when another
  // file has been opened meanwhile, and when the delete cannot be committed (or the file is
  // closed): the rows and the cached conversation then stay, and nobody is told.
  void removeConversation(const std::string& conversationId, bool isRemoveMessages);
  // As removeConversation, for an operation that began with the file of `session` open
  // (QVDatabase::session): refused once another file is open, whenever that happened.
  void removeConversation(const std::string& conversationId, bool isRemoveMessages,
                          unsigned long long session);
  // removeConversation of each conversation given, then one call of the listener unless the
  // list is empty. Null ones are skipped, and so, with an error line, are conversations of
  // an earlier login: their ids may name conversations of the user logged in now.
  void removeConversations(const std::vector<std::shared_ptr<QVConversation>>& conversations,
                           bool isRemoveMessages);
  // Gives the listener a snapshot of the cache, on this thread.
  void callbackUpdateConversationList();
  // Logout: waits (at most the bound, see setQueuedWritesBound) until every write queued
  // so far has run, so that it reaches the file before the database closes; past the bound
  // the rest is dropped with an error line. Then empties the cache; not loaded. From the
  // queue's own thread it cannot wait and drops the queued writes at once.
  void clearCachedConversations();

  // The bound of the waits for the queued writes (kQueuedWritesBound until set).
  void setQueuedWritesBound(std::chrono::milliseconds bound);
  // Waits, at most the bound, until every conversation write queued so far has run; false,
  // with an error line, when the bound passed first. Not from the queue's own thread.
  bool waitForQueuedWrites();
  // The thread's queue every conversation of this manager writes through.
  const std::shared_ptr<QVTaskQueue>& taskQueue() const;

 private:
  using Cache = QVMap<std::string, std::shared_ptr<QVConversation>>;

  // Copies every cached conversation under the cache's lock, in the order of their ids.
  std::vector<std::shared_ptr<QVConversation>> cachedConversations() const;
  // Deletes the rows of the id and erases its cache entry, while the file of `session` is
  // open (refused with an error line otherwise, and when the delete fails); true when an
  // entry was erased.
  bool removeStoredAndCached(const std::string& conversationId, bool isRemoveMessages,
                             unsigned long long session);
  static void logRefusedRemoval(const std::string& conversationId);
  // The database's session; 0 without one.
  unsigned long long currentSession() const;
  // Gives the conversation this manager's database and write queue.
  void adopt(const QVConversation& conversation) const;
  // Not of an earlier login.
  static bool isCurrent(const QVConversation& conversation);

  QVConversationManagerListener* const mListener;
  Cache mCache;
  std::shared_ptr<QVDatabase> mDatabase;
  std::shared_ptr<QVConversationWriteQueue> mWriteQueue;
  std::atomic<bool> mLoaded{false};
  std::atomic<long long> mQueuedWritesBoundMs{kQueuedWritesBound.count()};
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONVERSATIONMANAGER_H

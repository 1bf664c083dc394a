// The logged-in user's contact book and block list. It answers QVContactManagerInterface:
// the lists come from memory, from the user's database or from the service's REST interface,
// and every change (invite, delete, accept, decline, block, unblock) is one contact operation
// sent over the message-server connection, whose caller is blocked until the server has
// confirmed it or the wait (40000 ms) runs out. What the server sends back - contact events,
// the answers to the operations, and contact operations the user made on another device -
// updates the memory lists and the database, ends the callers' waits, and reaches the
// registered QVContactListener objects and the client's multi-device callback.
//
//   QVContactManager contacts(session->getChatClient(), configManager, database,
//                             chatManager, session);
//   QVError error;
//   contacts.inviteContact("bob", "hi", error);       // 0 once the server answered
//   std::vector<std::string> all = contacts.getContactsFromServer(error);
//
// Codes: 0; 101 (an empty user name, or an invitation to oneself: nothing is sent); 201
// (nobody logged in, or a logout while the operation waited); 300 (no connection, or the
// service not reachable); 301 (no confirmation in time); 303 (the server refused the
// operation, or answered what cannot be read); 202, 204 and 205 from the REST reads
// (credentials refused twice, no such user, the login user changed during the read); 3 (a
// list read that could not be stored: memory and the database keep the list they had).
//
// Ownership: the client creates one and owns it for its whole life. The manager shares the
// configuration manager, the database and the session manager (whose protocol chat client it
// reaches through the session's holder, read at each use); the chat manager, the listeners
// and the multi-device callback are borrowed. It owns its listener list, its semaphore
// tracker, the table of operations on their way, and one worker thread
// ("ContactAcceptQueue") that sends automatic acceptances, so that their wait never holds
// the callback thread that delivers their confirmation.
//
// Threads:
// - Interface operations run on the calling thread (the script's) and block it: a contact
//   operation until its confirmation (at most the wait), a REST read for up to two HTTP
//   attempts. No lock of the manager is held meanwhile; any number may run at once.
// - The chat client calls handleRosterEvent, handleSync and handleMultiDevicesContactEvent
//   on its receive thread. Contact events are handled on the session's callback thread, one
//   at a time in arrival order, and every listener and multi-device callback is called there.
// - The memory lists are lock-carrying vectors: each look-up and change runs under the
//   list's own lock, and whole-list reads copy it there.
// - A task the manager queued on the callback thread does nothing once the manager is gone.
//   Destruction waits for such a task that is running, ends every wait under way, and stops
//   the worker; it must not run inside a listener call of this manager.
#ifndef QUORVEX_QVCONTACTMANAGER_H
#define QUORVEX_QVCONTACTMANAGER_H

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ChatClient.h"
#include "ContactListenerHandler.h"
#include "MultiDevicesEventHandler.h"
#include "ProtocolEnums.h"
#include "QVContactManagerInterface.h"
#include "QVError.h"
#include "QVManagerBase.h"
#include "QVMultiDevicesCallbackInterface.h"
#include "QVReportEvent.h"
#include "QVRestExchange.h"
#include "QVRosterRequests.h"
#include "QVSemaphoreTracker.h"
#include "QVTaskQueueThread.h"
#include "RosterEventHandler.h"
#include "SyncTrackHandler.h"
#include "qvstl.h"

namespace quorvex {

class QVChatManagerInterface;
class QVConfigManager;
class QVDatabase;
class QVSessionManager;

class QVContactManager : public QVContactManagerInterface,
                         public QVManagerBase,
                         public protocol::RosterEventHandler,
                         public protocol::SyncTrackHandler,
                         public protocol::MultiDevicesEventHandler {
 public:
  // How long a contact operation waits for its confirmation.
  static constexpr int kDefaultWaitTimeoutMs = 40000;

  // Registers with the chat client (when the holder has one). `waitTimeoutMs` is the wait of
  // every contact operation; tests shorten it.
  QVContactManager(std::unique_ptr<protocol::ChatClient>& chatClient,
                   std::shared_ptr<QVConfigManager> configManager,
                   std::shared_ptr<QVDatabase> database, QVChatManagerInterface* chatManager,
                   std::shared_ptr<QVSessionManager> sessionManager,
                   int waitTimeoutMs = kDefaultWaitTimeoutMs);
  ~QVContactManager() override;
  QVContactManager(const QVContactManager&) = delete;
  QVContactManager& operator=(const QVContactManager&) = delete;

  // --- QVContactManagerInterface ---
  void registerContactListener(QVContactListener* listener) override;
  void removeContactListener(QVContactListener* listener) override;
  std::vector<std::string> allContacts(QVError& error) override;
  std::vector<std::string> getContactsFromServer(QVError& error) override;
  std::vector<std::string> getContactsFromDB(QVError& error) override;
  void inviteContact(const std::string& userName, const std::string& reason,
                     QVError& error) override;
  void deleteContact(const std::string& userName, QVError& error, bool keepConversation) override;
  void acceptInvitation(const std::string& userName, QVError& error) override;
  void declineInvitation(const std::string& userName, QVError& error) override;
  std::vector<std::string> blacklist(QVError& error) override;
  std::vector<std::string> getBlackListFromServer(QVError& error) override;
  std::vector<std::string> getBlackListFromDB(QVError& error) override;
  void saveBlackList(const std::vector<std::string>& userNames, QVError& error) override;
  void addToBlackList(std::string userName, bool bothDirections, QVError& error) override;
  void removeFromBlackList(std::string userName, QVError& error) override;
  std::vector<std::string> getSelfIdsOnOtherPlatform(QVError& error) override;

  // --- QVManagerBase ---
  // Does nothing: the lists are loaded when first asked for.
  void onInit() override;
  // Empties both memory lists and marks them not loaded, so the next user's reads start
  // from that user's database; the operations still waiting end with 201.
  void onDestroy() override;

  // --- From the chat client, on its receive thread ---
  // Queues the event for doHandleRosterEvent on the callback thread.
  void handleRosterEvent(protocol::RosterOperation operation, const protocol::JID& from,
                         std::string reason, std::string rosterVersion) override;
  // The server's answer to the contact operation whose number is `tag`.
  using protocol::SyncTrackHandler::handleSync;
  void handleSync(const protocol::SyncDL& answer, int tag) override;
  // A contact operation the user made on another device: stored at once, then told to the
  // multi-device callback on the callback thread.
  void handleMultiDevicesContactEvent(protocol::RosterOperation operation,
                                      const std::string& target,
                                      const std::string& rosterVersion) override;

  // The borrowed callback told of contact operations made on other devices (null: nobody).
  void setMultiDevicesCallback(QVMultiDevicesCallbackInterface* callback);
  // The check before every server call: 201 when nobody is logged in, else the session's
  // connection check (which may reconnect and wait; 201 or 300 when that fails).
  bool handleError(QVError& error);
  // The body of a contact event, on the callback thread: the database and memory changes,
  // the listeners, and the end of the operations it confirms.
  void doHandleRosterEvent(protocol::RosterOperation operation, const protocol::JID& from,
                           std::string reason, std::string rosterVersion);
  // Accepts an invitation while automatic acceptance is on: the acceptance is sent and
  // waited for on the manager's worker, never on the calling thread. Nothing for an empty
  // name; nobody hears the result but the usage report.
  void autoAcceptInvitation(const std::string& userName);

  // --- The readers of the two REST answers (the body of a 2xx answer), without any I/O ---
  // Each gives 0, or 303 for an answer it cannot use; the names are the non-empty strings
  // of the answer's list, each once, in order.

  // What a contact-list answer holds.
  struct ContactsAnswer {
    std::vector<std::string> names;
    // The answer's "version".
    std::string version;
    // The roster's length, the unusable elements included.
    int rosterSize = 0;
  };
  // The answer to a request sent with `storedVersion`: "data" must be an object with
  // "roster" and a string "version"; when that version is the stored one (and not empty)
  // the list has not changed and the roster is not read, otherwise it must be an array.
  static int readContactsAnswer(const std::string& answer, const std::string& storedVersion,
                                ContactsAnswer& read);
  // The block list: "data" must be an array.
  static int readBlockListAnswer(const std::string& answer, std::vector<std::string>& names);

 private:
  // One contact operation as the frame sends it.
  struct RosterRequest {
    const char* name;  // of the debug line
    protocol::RosterOperation operation;
    QVReportEvent::MsyncRosterType reportType;
    std::vector<std::string> userNames;
    std::string reason;
    bool biDirection = false;
  };
  // What the manager's queued tasks hold instead of the manager itself: a task runs its
  // work under the lock, and only while the manager is alive.
  struct Liveness {
    std::recursive_mutex mutex;
    bool alive = true;
  };
  // How a REST read of a list ends.
  struct ListRead {
    int code = QVError::NO_ERROR;
    std::string description;
    std::vector<std::string> names;
    bool userChanged = false;
  };

  // 201 unless a user is logged in.
  bool checkLoggedIn(QVError& error) const;
  // Memory takes the rows and counts as loaded; the rows are returned.
  static std::vector<std::string> loadList(QVVector<std::string>& list, std::atomic<bool>& loaded,
                                           std::vector<std::string> rows);
  // Sends the operation and waits for its end; the outcome in `error`, and in the usage
  // report.
  void performRosterOperation(const RosterRequest& request, QVError& error);
  // The checks of delete, accept and decline: a user name, then the login check.
  bool checkUserAndLogin(const std::string& userName, QVError& error);

  // The REST reads (QVContactManagerRest.cpp). A success reader turns a 2xx answer into
  // the list and gives the code (0, or 303 for an answer it cannot read).
  using SuccessReader = std::function<int(const std::string& answer, ListRead& read)>;
  // GET "/users/<login user>" + path, attempted as the outcome table says. With guardUser,
  // a change of login user during the read ends it (205, userChanged).
  ListRead fetchList(const std::string& operation, const std::string& path, bool guardUser,
                     const SuccessReader& readSuccess);
  static QVRestExchange::Outcome outcomeOfFailure(const QVRestExchange::Attempt& attempt,
                                                  ListRead& read);
  // Whether a list read was stored; when not, a log line and 3 in the error.
  static bool storedList(const std::string& operation, bool stored, QVError& error);

  // The events (QVContactManagerEvents.cpp). The stores write the row, then memory, where a
  // name is held once; storeContact is true when memory did not hold the name yet.
  bool storeContact(const std::string& user);
  void forgetContact(const std::string& user);
  void storeBlocked(const std::string& user);
  void forgetBlocked(const std::string& user);
  void postToCallbackThread(std::function<void()> work);
  void notifyMultiDevicesCallback(QVMultiDevicesListener::MultiDevicesOperation operation,
                                  const std::string& target, const std::string& rosterVersion);

  const int mWaitTimeout;
  std::unique_ptr<protocol::ChatClient>& mChatClient;
  std::unique_ptr<QVSemaphoreTracker> mSemaphoreTracker;
  std::unique_ptr<ContactListenerHandler> mListenerHandler;
  std::shared_ptr<QVConfigManager> mConfigManager;
  std::shared_ptr<QVDatabase> mDatabase;
  QVChatManagerInterface* mChatManager;
  std::shared_ptr<QVSessionManager> mSessionManager;
  QVVector<std::string> mContacts;
  QVVector<std::string> mBlackList;
  std::atomic<bool> mContactsLoaded{false};
  std::atomic<bool> mBlackListLoaded{false};
  std::recursive_mutex mMutex;
  QVMultiDevicesCallbackInterface* mMultiDevicesCallback = nullptr;  // guarded by mMutex
  std::unique_ptr<QVRosterRequests> mRequests;
  std::shared_ptr<Liveness> mLiveness = std::make_shared<Liveness>();
  std::unique_ptr<QVTaskQueue::QVTaskQueueThread> mAcceptThread;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONTACTMANAGER_H

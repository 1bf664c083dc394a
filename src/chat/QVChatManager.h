// The chat manager: the object behind QVChatManagerInterface. It keeps the messages on their
// way to the server (the message pool), owns the conversation manager and the four worker
// queues of the chat subsystem, follows the groups and chat rooms the user has joined,
// translates messages to and from their wire nodes, gives received attachments their local
// paths, and delivers chat events to the registered QVChatManagerListener objects on the
// session's callback thread.
//
//   QVChatManager chat(configManager, session, database);
//   session->addConnectionListener(&chat);
//   chat.addListener(&myListener);
//   chat.callbackMessageStatusChanged(message, error);   // myListener hears it, later
//
// Ownership: the client creates exactly one, with the configuration manager, the session
// manager and the user database, which it shares, and keeps it for its whole life. The
// manager owns the conversation manager, the queues, the answer waits (the semaphore
// tracker) and, once handed one, the encryption provider. The protocol chat client (the
// session's), the group manager and the listeners are borrowed.
//
// Threads:
// - Script thread: construction, destruction, setGroupManager, listener registration, the
//   conversation operations, onInit and onDestroy.
// - Connection thread: the protocol handlers and the event posts they make.
// - Callback thread (the session's "CallbackTaskQueue"): onConnect, onDisconnect and every
//   listener event, one at a time in posting order. Each event does its own work first
//   (which may ask the group service over REST), then holds mListenerMutex for the calls of
//   the listeners registered when they began that are still registered: a listener may add
//   or remove listeners from inside an event, and removeListener on another thread returns
//   only once a running delivery has ended. Event posts and result reports may come from
//   any thread and never wait for a listener.
// - The queue threads of the send and download work, and the debug-command thread.
// - The REST queries (fetchGroupReadAcks, getConversationsFromServer) and uploadLog block
//   the thread that calls them, for as long as their requests take. The destructor asks the
//   attachment transfers and log uploads of its queues to stop, and they fail as cancelled
//   within about a second.
// The maps are locked containers; the pool is locked for every look-up and change. The
// manager must not be destroyed from one of its own events.
#ifndef QUORVEX_QVCHATMANAGER_H
#define QUORVEX_QVCHATMANAGER_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ChatHandler.h"
#include "QVCallback.h"
#include "QVCancellation.h"
#include "QVChatManagerInterface.h"
#include "QVChatManagerListener.h"
#include "QVChatroom.h"
#include "QVConnectionListener.h"
#include "QVConversationManager.h"
#include "QVConversationManagerListener.h"
#include "QVDNSHost.h"
#include "QVEncryptProviderInterface.h"
#include "QVFileMessageBody.h"
#include "QVGroup.h"
#include "QVGroupManagerListener.h"
#include "QVImageMessageBody.h"
#include "QVLifetimeGuard.h"
#include "QVManagerBase.h"
#include "QVRoamingMessageObject.h"
#include "QVMyGroupsInterface.h"
#include "QVSemaphoreTracker.h"
#include "QVTaskQueue.h"
#include "QVTaskQueueThread.h"
#include "QVTimer.h"
#include "SyncTrackHandler.h"
#include "qvstl.h"

namespace quorvex {

class QVConfigManager;
class QVDatabase;
class QVSessionManager;

namespace protocol {
class ChatClient;
class Message;
class SyncDL;
}  // namespace protocol

class QVChatManager : public QVChatManagerInterface,
                      public QVConversationManagerListener,
                      public QVManagerBase,
                      public QVGroupManagerListener,
                      public protocol::ChatHandler,
                      public protocol::SyncTrackHandler,
                      public QVConnectionListener {
 public:
  // The waits of the send, acknowledgement, recall and history code. The defaults are the
  // product's; tests shorten them.
  struct Settings {
    // How long a tracked request waits for the server's answer.
    std::chrono::milliseconds answerWait{30000};
    // How long a request waits for the connection to come up (waitConnectToServer).
    std::chrono::seconds connectionWait{30};
    // The time-out of one attachment or thumbnail download.
    std::chrono::seconds downloadTimeout{300};
    // How long after a fresh server list the client reconnects to its message server, when
    // a debug command asked for the list.
    std::chrono::milliseconds debugReconnectDelay{3000};
    // The accounts (user names, compared lower-cased) whose debug commands the client
    // carries out. Empty: it carries out none, and only logs them.
    std::set<std::string> debugCommandSenders;
  };

  QVChatManager(std::shared_ptr<QVConfigManager> configManager,
                std::shared_ptr<QVSessionManager> sessionManager,
                std::shared_ptr<QVDatabase> database);
  QVChatManager(std::shared_ptr<QVConfigManager> configManager,
                std::shared_ptr<QVSessionManager> sessionManager,
                std::shared_ptr<QVDatabase> database, Settings settings);
  // Leaves the chat client first (no received data or answer reaches the manager any
  // more), ends every answer wait with -1, lets the running event finish and drops the
  // queued ones, stops the queues, and then lets go of the rest.
  ~QVChatManager() override;
  QVChatManager(const QVChatManager&) = delete;
  QVChatManager& operator=(const QVChatManager&) = delete;

  const Settings& settings() const { return mSettings; }
  void setGroupManager(QVMyGroupsInterface* groupManager);

  // --- QVChatManagerInterface: messages (send, acknowledgement and download work) ---
  void sendMessage(std::shared_ptr<QVMessage> message) override;
  void sendReadAckForMessage(std::shared_ptr<QVMessage> message) override;
  void sendReadAckForGroupMessage(std::shared_ptr<QVMessage> message,
                                  std::string content) override;
  void sendReadAckForConversation(const std::string& conversationId, QVError& error) override;
  void recallMessage(std::shared_ptr<QVMessage> message, QVError& error) override;
  void resendMessage(std::shared_ptr<QVMessage> message) override;
  void downloadMessageThumbnail(std::shared_ptr<QVMessage> message) override;
  void downloadMessageAttachments(std::shared_ptr<QVMessage> message) override;
  QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>> fetchGroupReadAcks(
      const std::string& msgId, const std::string& groupId, QVError& error, int pageSize,
      int* totalCount, const std::string& startAckId) override;

  // --- QVChatManagerInterface: conversations, forwarded to the conversation manager ---
  // Writes "QVChatManager::removeConversation: <id> isRemoveMessages: <1|0>" first.
  void removeConversation(const std::string& conversationId, bool isRemoveMessages) override;
  void removeConversationOfLogin(const std::string& conversationId, bool isRemoveMessages,
                                 unsigned long long login) override;
  void removeConversations(const Conversations& conversations, bool isRemoveMessages) override;
  // Created conversations are stored and cached.
  std::shared_ptr<QVConversation> conversationWithType(const std::string& conversationId,
                                                       QVConversation::QVConversationType type,
                                                       bool createIfNotExist) override;
  Conversations getConversations() override;
  Conversations getConversationsFromServer(QVError& error) override;
  Conversations loadAllConversationsFromDB() override;

  // --- QVChatManagerInterface: listeners; a listener added twice is held once ---
  void addListener(QVChatManagerListener* listener) override;
  void removeListener(QVChatManagerListener* listener) override;
  void clearListeners() override;

  // --- QVChatManagerInterface: the encryption provider, only kept and finally deleted ---
  // A provider that replaces another deletes the one it replaces.
  void setEncryptProvider(QVEncryptProviderInterface* provider) override;
  // Always null: the manager uses no provider.
  QVEncryptProviderInterface* getEncryptProvider(bool create) override;

  // --- QVChatManagerInterface: store, history, maintenance and searches ---
  // The database's insertMessages (kept in the live-message cache); no conversation or pool
  // is touched.
  bool insertMessages(const Messages& messages) override;
  QVCursorResultRaw<std::shared_ptr<QVMessage>> fetchHistoryMessages(
      const std::string& conversationId, QVConversation::QVConversationType type,
      QVError& error, int pageSize, const std::string& startMsgId) override;
  std::shared_ptr<QVMessage> getMessage(const std::string& msgId) override;
  bool updateParticipant(const std::string& from, const std::string& to) override;
  // Packs every file of the main log into one gzip bundle, uploads it to the service's log
  // store and registers it (uploadLogUUID); the bundle is removed afterwards in every case.
  // Blocks the calling thread for the uploads (minutes at worst).
  void uploadLog() override;
  Messages loadMoreMessages(long long timestamp, QVMessageBody::QVMessageBodyType type, int count,
                            const std::string& from,
                            QVConversation::QVMessageSearchDirection direction) override;
  Messages loadMoreMessages(long long timestamp, const std::string& keywords, int count,
                            const std::string& from,
                            QVConversation::QVMessageSearchDirection direction) override;

  // --- QVConversationManagerListener: posts event 11 with a copy of the list ---
  void onUpdateConversationList(const Conversations& conversations) override;

  // --- QVManagerBase ---
  void onInit() override;
  // Logout: the conversation cache goes (its queued writes reach the file first), every
  // answer wait ends with -1, the history caches are emptied, the joined-group and
  // joined-room maps are emptied, and every pooled message still new or delivering becomes
  // FAIL, in memory and in its row; then the pool is empty.
  void onDestroy() override;

  // --- Joined groups and chat rooms: each call replaces the whole map; of two entries of
  // one id the first stays. From any thread. ---
  void onUpdateMyGroupList(const std::vector<std::shared_ptr<QVGroup>>& groups) override;
  void onUpdateMyChatroomList(const std::vector<std::shared_ptr<QVChatroom>>& rooms);

  // --- protocol::ChatHandler and protocol::SyncTrackHandler, on the connection thread ---
  // False when a run of new messages could not be stored: the rest of the list is left for
  // the page's next delivery, which skips what was handled and announced of it already.
  bool handleMessageList(const std::vector<protocol::Message*>& messages, bool isRoaming,
                         std::string conversationId) override;
  void handleGroupReadAckStr(std::string text) override;
  void handleSync(const protocol::SyncDL& answer) override;
  using protocol::SyncTrackHandler::handleSync;

  // --- QVConnectionListener, on the callback thread ---
  // Every answer wait of a connection before the one that came up ends with -2: the
  // requests sent on that connection (its notice may reach this manager after them) wait
  // on.
  void onConnect() override;
  // Every answer wait of the lost connection or an earlier one ends with -3, unless the
  // error is 201 (user not logged in).
  void onDisconnect(std::shared_ptr<QVError> error) override;

  // --- Event posts: each copies its arguments and queues the event on the callback
  // thread ---
  void callbackReceievedMessages(const Messages& messages, bool isRoaming);
  void callbackReceievedCmdMessages(const Messages& messages);
  void callbackMessageStatusChanged(std::shared_ptr<QVMessage> message,
                                    std::shared_ptr<QVError> error);
  void callbackMessageAttachmentsStatusChanged(std::shared_ptr<QVMessage> message,
                                               std::shared_ptr<QVError> error);
  void callbackMessageHasReadReceipts(const Messages& messages);
  void callbackGroupReadAckReceipts(const std::vector<std::shared_ptr<QVGroupReadAck>>& acks);
  void callbackMessageDeliveryReceipts(const Messages& messages);
  void callbackReceievedRecallMessages(const Messages& messages);
  void callbackConversationHasReadReceipts(const std::string& from, const std::string& to);
  void callbackReceievedPrivateMessages(const Messages& messages);

  // --- Result reports of message operations, from any thread ---
  // With a callback, its onFail runs on the callback thread, and when it does not take
  // charge (it declines, or its observer is gone) the listeners hear the status change
  // (onMessageAttachmentsStatusChanged for an attachment download, else
  // onMessageStatusChanged); without a callback the listeners' event is posted at once.
  // A failure or success report is the operation's final one: the message then lets go of
  // that callback (a later operation is given one afresh), so that a message kept in memory
  // does not keep its reporter for ever. A download reports each body to the callback it
  // started with.
  void callbackError(std::shared_ptr<QVCallback> callback, std::shared_ptr<QVMessage> message,
                     std::shared_ptr<QVError> error, bool isAttachment);
  // The same with onSuccess, and error 0 for the listeners.
  void callbackSuccess(std::shared_ptr<QVCallback> callback, std::shared_ptr<QVMessage> message,
                       bool isAttachment);
  // With a callback, its onProgress on the callback thread; without one, nothing.
  void callbackProgress(std::shared_ptr<QVCallback> callback, std::shared_ptr<QVMessage> message,
                        int progress);

  // --- Messages ---
  // The pooled message of the id, else the database's (which is not pooled); null when
  // neither knows it.
  std::shared_ptr<QVMessage> findMessage(const std::string& msgId);
  // Pools the message under its id; an entry already there stays.
  void insertMessageToPool(std::shared_ptr<QVMessage> message);
  // Removes the entry this very message was pooled with, under the id it had then, also
  // when its id has changed since.
  void eraseMessageFromPool(std::shared_ptr<QVMessage> message);
  // True when the pool holds this very message under the id.
  bool isPooledAs(const std::string& msgId, const std::shared_ptr<QVMessage>& message);
  // The ids of the pool's entries, in id order.
  std::vector<std::string> pooledMessageIds() const;
  // True when logged in as `name` (compared lower-cased).
  bool isLoginUser(const std::string& name) const;

  // --- Translation between messages and wire nodes (QVChatManagerTranslation.cpp) ---
  // A new message from a received chat, group or chat-room node, with local attachment
  // paths; null for a node without a body or of another body type.
  std::shared_ptr<QVMessage> translateMessage(const protocol::Message* node);
  // Fills an outgoing node, addressed by the caller, with the message's body; an empty
  // sender is first set to the login user. A command to be delivered only to online
  // devices sets the node's route type.
  void translateMessage(std::shared_ptr<QVMessage> message, protocol::Message& node);
  // Chat 0 -> 0, group chat 1 -> 1, chat room 2 -> 2, anything else -> 1.
  static QVConversation::QVConversationType conversationTypeFromMessageChatType(
      QVMessage::QVChatType chatType);

  // --- Local attachment paths (QVChatManagerLocalPaths.cpp) ---
  // Gives every image, video, voice and file body of the message its local path (and
  // image and video bodies their thumbnail's) inside the folder of the login user and the
  // message's conversation. The names come from peers: each lands inside that folder.
  void updateMessageLocalPath(std::shared_ptr<QVMessage> message);

  // --- Sending (QVChatManagerSend.cpp) ---
  // The codes an answer wait is cancelled with: logout, a connection that came up, and one
  // that went down.
  static constexpr int kCancelledLogout = -1;
  static constexpr int kCancelledConnected = -2;
  static constexpr int kCancelledConnectionLost = -3;
  // The send itself, on a message queue thread: the attachments uploaded, then the message
  // sent until the server answers, in at most two attempts each; one final report, to
  // `callback` (the one the message had when it was queued: a removal from the store makes
  // the message let go of it). A success is reported only once the row holds it, with the
  // server's id, in the send's one durable commit; when that commit fails twice, once more
  // after the busy timeout, it is reported as a failure with 3 instead, the message staying
  // SUCCESS. A message the application removed meanwhile gets no row again, and its row is
  // written only into the file of `session` (the store's session when it was queued).
  void asyncSendMessage(std::shared_ptr<QVMessage> message, std::shared_ptr<QVCallback> callback,
                        unsigned long long session);
  // The conversation that files the message (created when asked, and stored while logged
  // in).
  std::shared_ptr<QVConversation> getConversationOfMessage(std::shared_ptr<QVMessage> message,
                                                           bool create);
  // Appends the message to its conversation, or, without one, stores it directly.
  void insertMessageToConversation(std::shared_ptr<QVMessage> message, bool create);
  // True when a body of the message is a command: such a message is never stored.
  bool isCommandMessage(std::shared_ptr<QVMessage> message) const;

  // --- Answers to tracked requests (QVChatManagerAnswers.cpp) ---
  // Sends a request whose answer comes to handleSync under `key` (the decimal text of its
  // meta id) and waits for it at most the answer wait: `send` returns whether the request
  // was written. The wait is registered before the request leaves, so an answer that comes
  // back at once still ends it. A request not written ends at once, cancelled with
  // kCancelledConnectionLost. `code` is the answer's error code, or the cancellation's;
  // `sentOn`, when given, receives the number of the connection the request went out on
  // (QVSessionManager::connectionNumber), for a reconnect that replaces that one.
  QVSemaphoreTracker::Result sendAndWaitForAnswer(const std::string& key,
                                                  const std::function<bool()>& send, int& code,
                                                  uint64_t* sentOn = nullptr);
  // The record takes the server's id, and so does its row.
  void updateMessageId(std::shared_ptr<QVMessage> message, const std::string& newId);
  // A history page the server sent (QVChatManagerRoaming.cpp).
  void processRoamingSync(const protocol::SyncDL& downlink);

  // --- Attachment upload (QVChatManagerUpload.cpp), on a slow message queue thread ---
  // Uploads every file of the message (and a video's thumbnail) and gives the bodies their
  // remote paths and secrets; false when one failed. A failure is reported (and the status
  // set to FAIL) unless `moreAttempts` says another attempt follows; `fatal` is set when no
  // attempt may follow (a file that is invalid, too large or refused). Progress and failures
  // go to `callback`, the send's (the one the message had when it was queued).
  bool uploadAttachments(std::shared_ptr<QVMessage> message,
                         const std::shared_ptr<QVCallback>& callback, bool moreAttempts,
                         bool& fatal);
  // An image, voice or file body's local path, a video's and its thumbnail's; false, with
  // both left alone, for every other kind.
  bool attachmentLocalPathFromBody(std::shared_ptr<QVMessageBody> body, std::string& localPath,
                                   std::string& thumbnailLocalPath);
  // An image body's thumbnail size; true when both sides are above 0.
  bool attachmentThumbnailSizeFromBody(std::shared_ptr<QVMessageBody> body,
                                       QVImageMessageBody::Size& size);

  // --- Acknowledgements and recall (QVChatManagerAcks.cpp) ---
  enum AckType { READ_ACK = 0, DELIVERY_ACK = 1 };
  // Sends one read or delivery acknowledgement of a received message, untracked, from the
  // calling thread. False, with one error log line and nothing sent, for a message the user
  // sent, one already acknowledged so, one without an id, a group or room message that asks
  // for no group acknowledgement, while not connected, and when the frame was not written.
  // A delivery acknowledgement marks the message delivery-acked (in memory) before it goes.
  bool sendMessageAck(std::shared_ptr<QVMessage> message, AckType type, bool groupAck,
                      std::string content);
  // Tells the peer that the conversation of the message was read up to it; no check, no
  // state change.
  void sendMessageAckForConversation(std::shared_ptr<QVMessage> message);
  // The recall itself, on the calling thread, waiting up to the answer wait.
  void asyncRecallMessage(std::shared_ptr<QVMessage> message, QVError& error);

  // --- The receive pipeline (QVChatManagerReceive*.cpp) ---
  // Whether received messages may create or update their conversation: one-to-one always;
  // a group the user belongs to (asked of the group manager when not known); a joined chat
  // room, whose messages then take the chat-room chat type. Callback thread.
  bool shouldCreateConversationForMessage(std::shared_ptr<QVMessage> message);
  // The automatic-thumbnail setting, for a message whose first file-bearing body is an
  // image, a video or a voice body; false for any other message.
  bool isAutoDownloadMessage(std::shared_ptr<QVMessage> message) const;
  // Whether a received command of debug form may be obeyed: only one that came live (not in
  // a history page), one-to-one, from the address that names its sender.
  static bool mayObeyDebugCommand(const protocol::Message& node, const QVMessage& message,
                                  bool isRoaming);
  // How many protocol messages the receive pipeline has been handed since construction.
  long long receivedMessageCount() const { return mReceivedMessageCount.load(); }

  // --- Seams of the history and debug-command work ---
  // Keeps a message of a history page in the history cache of the conversation.
  void cacheRoamingMessage(const std::string& conversationId, std::shared_ptr<QVMessage> message);
  // True when the message is a remote debug command (its first body a command whose action
  // begins with, and is longer than, "qv_" or "quorvex::"): the pipeline then reports it as
  // a private message. The command is carried out only when `mayExecute` and its sender is
  // one of Settings::debugCommandSenders, on the debug-command thread ("DebugCommandQueue"),
  // one at a time in arrival order; any other is only logged. Connection thread.
  bool handleDebugCommand(std::shared_ptr<QVMessage> message, bool mayExecute);

  // --- Attachment and thumbnail downloads (QVChatManagerDownloads.cpp) ---
  // What one download of a body fetches. The address is the stored one rebased on the
  // current REST host, the only host the credentials go to; it is empty when the stored one
  // cannot be rebased (or attachments are not transferred), and nothing is fetched then.
  struct AttachmentDownloadParam {
    std::string url;
    std::string secret;
    std::string localPath;
  };
  // The download itself, on the calling thread (a download queue's), body by body: each
  // file-bearing body's file (or, with isThumbnail, an image's or a video's thumbnail and a
  // voice body's file) into its local path, which must lie in the conversation's folder.
  // Statuses and paths change in memory and then in the message's row; `notify` false keeps
  // every progress and result report back. A logout meanwhile ends it with nothing written.
  // Reports go to the message's callback as it is when the download begins.
  void downloadAttachments(std::shared_ptr<QVMessage> message, bool isThumbnail, bool notify);
  // The same, reporting to callback; with `notify`, the message lets go of that callback
  // when the download ends.
  void downloadAttachments(std::shared_ptr<QVMessage> message, bool isThumbnail, bool notify,
                           std::shared_ptr<QVCallback> callback);
  AttachmentDownloadParam attachmentDownloadParamFromBody(std::shared_ptr<QVMessageBody> body,
                                                          bool isThumbnail);
  // The status or local path of the file (or, with isThumbnail, of an image's or a video's
  // thumbnail); other body kinds are left alone.
  static void updateMessageBodyDownloadStatus(std::shared_ptr<QVMessageBody> body,
                                              QVFileMessageBody::QVDownloadStatus status,
                                              bool isThumbnail);
  static void updateMessageBodyDownloadPath(std::shared_ptr<QVMessageBody> body,
                                            const std::string& path, bool isThumbnail);

  // --- History from the server (QVChatManagerHistory.cpp, QVChatManagerRoaming.cpp) ---
  // The history cache of the conversation, whose id is looked up lower-cased; a new empty
  // one, kept, when there is none and `createIfNotExist`, else null. Looked up and made in
  // one step, so one conversation never has two.
  std::shared_ptr<QVRoamingMessageObject> getRoamingMessageObjectWithConversationId(
      const std::string& conversationId, bool createIfNotExist);
  // The newest `count` cached messages into `out`, oldest first; the oldest of them stays
  // cached as the boundary of the next page. Those the database lacks, command messages
  // aside, are stored.
  void getHistoryFromRoamingCache(std::shared_ptr<QVRoamingMessageObject>& cache, Messages& out,
                                  int count);
  // History requests, each from the key the last answer left, until the cache holds more
  // than a page, the server has no older history, an answer brings nothing new, or a
  // request fails; then a page from the cache and its cursor (empty when nothing older is
  // left), unless `error` was set.
  void fetchHistoryFromServer(std::shared_ptr<QVRoamingMessageObject>& cache,
                              const std::string& key, QVConversation::QVConversationType type,
                              QVError& error, int pageSize, std::string startKey,
                              const std::string& lastFullRoamKey, Messages& page,
                              std::string& cursor);
  // One history request (at most two attempts) for the conversation the request addresses,
  // waiting for its answer, which processRoamingSync has put into the cache by then. Sets
  // `error` to 201 when the user is not logged in, to the answer's code when the server
  // refuses, and to 303 when no attempt got an answer.
  void sendRoamingRequest(std::shared_ptr<QVMessage> request, const std::string& startKey,
                          const std::string& lastFullRoamKey, QVError& error);
  // --- Maintenance (QVChatManagerMaintenance.cpp) ---
  // Registers an uploaded log bundle with the service under the device's record; the
  // outcome is only logged. Blocks for the request.
  void uploadLogUUID(const std::string& uuid);
  // The server list is not sent anywhere: nothing to do.
  void uploadDNS();
  // The level the main log had before the last "qv_start_debug" of the process (2 before
  // any); "qv_stop_debug" puts it back.
  static int savedDebugLogLevel();
  // Returns once every debug command queued before the call has been carried out; false
  // when `bound` passed first.
  bool waitForDebugCommands(std::chrono::milliseconds bound);

  // --- For the send, acknowledgement, recall and history code, and for tests ---
  const std::shared_ptr<QVSemaphoreTracker>& semaphoreTracker() const { return mSemaphoreTracker; }
  QVConversationManager* conversationManager() const { return mConversationManager.get(); }
  QVMyGroupsInterface* groupManager() const { return mGroupManager.load(); }
  // The configuration's group domain, read at construction.
  const std::string& groupDomain() const { return mGroupDomain; }
  // Copies of the joined-group and joined-room maps.
  std::map<std::string, std::shared_ptr<QVGroup>> joinedGroups() const;
  std::map<std::string, std::shared_ptr<QVChatroom>> joinedChatrooms() const;

 private:
  using Listeners = std::set<QVChatManagerListener*>;
  using Delivery = std::function<void(QVChatManagerListener*)>;

  // Queues the task on the callback thread; it runs only while the manager takes events.
  void postEvent(std::function<void()> task);
  // On the callback thread: `work` first, then, under mListenerMutex, `call` for every
  // listener of the snapshot taken then that is still registered.
  void deliver(const Delivery& call, const std::function<void()>& work = {});
  // The listeners' status report of a message operation.
  void reportStatus(std::shared_ptr<QVMessage> message, std::shared_ptr<QVError> error,
                    bool isAttachment);

  // What one call of handleMessageList collects (QVChatManagerReceive.cpp).
  struct ReceivedBatch;
  // One protocol message of a list: skipped (kind 0) when a delivery of its page that was not
  // kept handled it already, else handled and noted in the batch.
  int handleNode(const protocol::Message* node, ReceivedBatch& batch);
  // What a list whose store failed leaves for the page's next delivery; false.
  bool pageNotKept(ReceivedBatch& batch);
  // The metas of the list that a delivery of their page that was not kept handled.
  std::set<unsigned long long> handledBefore(const std::vector<protocol::Message*>& messages);
  // The handlers of the kinds of received protocol messages; each returns its kind.
  int handleReceived(const protocol::Message& node, ReceivedBatch& batch);
  int handleDeliveryAck(const protocol::Message& node, ReceivedBatch& batch);
  int handleReadAck(const protocol::Message& node, ReceivedBatch& batch);
  int handleRecall(const protocol::Message& node, ReceivedBatch& batch);
  int handleConversationAck(const protocol::Message& node, ReceivedBatch& batch);
  int handleChatMessage(const protocol::Message& node, ReceivedBatch& batch);
  // A group read acknowledgement's counts, up to the first count entry that is no JSON.
  void collectGroupReadAcks(const protocol::Message& node, std::shared_ptr<QVMessage> message,
                            ReceivedBatch& batch);
  // Whether `actor` may acknowledge the message: for a one-to-one message its peer or the
  // user himself.
  bool mayAcknowledge(const std::string& actor, const QVMessage& message) const;
  // Stores the batch's new messages, then posts its events in their fixed order; false when
  // the store failed (the events of what was not stored are not posted).
  bool closeBatch(ReceivedBatch& batch);
  // The file open is no longer the one the list began with (QVDatabase::session).
  bool outlivedItsFile(const ReceivedBatch& batch) const;
  // What handleMessageList answers once the list has outlived its file: nothing of the rest
  // is stored or told, and the page is not kept.
  bool abandonList(ReceivedBatch& batch);
  // The store of closeBatch; the delivery acknowledgements of the new messages go once they
  // are stored.
  bool storeBatch(ReceivedBatch& batch);
  static void withholdUnstored(ReceivedBatch& batch);
  void deliverBatch(ReceivedBatch& batch);
  // Whether a received message asks for a delivery acknowledgement: a live one-to-one
  // message, when the configuration wants them.
  bool wantsDeliveryAck(const QVMessage& message, bool isRoaming) const;
  // The delivery acknowledgement of a received command, when it asks for one.
  void acknowledgeDelivery(const std::shared_ptr<QVMessage>& message, bool isRoaming);
  // sendMessageAck in two steps: the checks (each refusal logged) with the delivery-acked
  // mark, then the frame.
  bool prepareMessageAck(const std::shared_ptr<QVMessage>& message, AckType type);
  bool writeMessageAck(const QVMessage& message, AckType type, bool groupAck,
                       const std::string& content);
  // False, with 201 (not logged in) or 300 (not connected) in `error`, when nothing can be
  // sent now.
  bool readyToSend(QVError& error) const;
  // Takes a recalled message out of its conversation and the store, its files with it.
  void removeRecalledMessage(const std::shared_ptr<QVMessage>& message);
  // The acknowledgement of a message as the wire carries it, addressed and ready to send.
  std::unique_ptr<protocol::Message> buildAck(const QVMessage& message, int bodyType,
                                              bool groupAck, bool groupDomain,
                                              const std::string& content) const;

  // Callback-thread work of the received-message, read-acknowledgement and conversation
  // read-acknowledgement events (QVChatManagerReceipts.cpp). The first runs before the
  // listener lock is taken and tells whether the listeners hear the event.
  bool receivedMessagesWork(const Messages& messages, bool isRoaming);
  void readReceiptsWork(const Messages& messages);
  void conversationReadReceiptsWork(const std::string& from, const std::string& to);

  // --- The send pipeline's own steps ---
  struct SendTask;
  struct UploadResult;

  long answerWaitMs() const { return static_cast<long>(mSettings.answerWait.count()); }
  int connectionWaitSeconds() const { return static_cast<int>(mSettings.connectionWait.count()); }
  // The send of a message the caller put into the pool, checked as it was while the file of
  // `session` was open; refused with 201 (out of the pool, FAIL) when that login has ended
  // since.
  void queueSend(const std::shared_ptr<QVMessage>& message, unsigned long long session);
  // The wait of a request that needs the connection (a send, a history request): the
  // session's shared wait (a reconnect first when asked, replacing the connection
  // `abandoned` when it is still the current one); the outcome, logged as `request`'s
  // ("<request> wait connect failed, user logout", "<request> wait connect timeout or
  // disconnected, try again").
  int waitForConnection(bool reconnectFirst, const std::string& request, uint64_t abandoned = 0);
  // The send's login is still the one logged in: its sender, and the file it was queued
  // with (a logout and a login of the same user since open her file anew, and the logout
  // has written the send off).
  bool isSendersLogin(const SendTask& task) const;
  bool prepareAttachments(const std::shared_ptr<QVMessage>& message, const SendTask& task);
  void sendWithRetries(const std::shared_ptr<QVMessage>& message, SendTask& task);
  QVSemaphoreTracker::Result sendOnce(const std::shared_ptr<QVMessage>& message,
                                      const SendTask& task, int& code, uint64_t& sentOn);
  // Ends the answer waits of connections before `connection` (with `connectionItself`,
  // of that one too) with `code`; waits registered without a connection of their own end
  // in any case.
  void cancelAnswerWaits(int code, uint64_t connection, bool connectionItself);
  // The connection the session's notice now being delivered is about.
  uint64_t noticedConnection() const;
  void sendSucceeded(const std::shared_ptr<QVMessage>& message, SendTask& task);
  // The durable commit of a success, once more when it fails, after the store's busy
  // timeout has passed since the first try (a logout ends that wait); its outcome in
  // `task`.
  void storeSuccess(const std::shared_ptr<QVMessage>& message, SendTask& task);
  // One durable commit of a success, its outcome in `task`; when the row is left to its
  // queued insert, again once the conversations' queued writes have run (at most their
  // bound), a failure when it is still left then.
  void storeSuccessRow(const std::shared_ptr<QVMessage>& message, SendTask& task);
  void sendRefused(const std::shared_ptr<QVMessage>& message, const SendTask& task, int code,
                   std::string& errorText);
  void finishSend(const std::shared_ptr<QVMessage>& message, SendTask& task);
  // The error code of an answer's status; the reasons are compared exactly.
  int answerErrorCode(int statusCode, const std::string& reason, const std::string& metaId);
  int refusalCode(const std::string& reason, const std::string& metaId);
  void acknowledgeMessage(const protocol::SyncDL& answer, const std::string& metaId);
  std::vector<std::string> uploadHeaderLines(const std::shared_ptr<QVMessageBody>& body);
  void setThumbnailRemote(const std::shared_ptr<QVMessageBody>& body,
                          const std::string& remotePath, const std::string& secret);
  UploadResult uploadFile(const std::shared_ptr<QVMessage>& message,
                          const std::shared_ptr<QVCallback>& callback, const std::string& path,
                          const std::string& displayName,
                          const std::vector<std::string>& headerLines, bool withProgress,
                          bool& fatal);
  bool uploadFailed(const std::shared_ptr<QVMessage>& message,
                    const std::shared_ptr<QVCallback>& callback, const UploadResult& result,
                    bool moreAttempts);

  // Queues a download that reports to the message's callback as it is now.
  void queueDownload(std::shared_ptr<QVMessage> message, bool isThumbnail);
  // One body of downloadAttachments (QVChatManagerDownloads.cpp); false once the user has
  // logged out.
  struct DownloadJob;
  bool downloadBody(const DownloadJob& job, const std::shared_ptr<QVMessageBody>& body);
  // The attempts of one fetch: a 401 is tried once more with a fresh token. False once the
  // user has logged out.
  bool fetchAttachment(const DownloadJob& job, const std::shared_ptr<QVMessageBody>& body,
                       const AttachmentDownloadParam& param, const std::string& temporaryPath);
  QVVector<std::string> downloadHeaderLines(const DownloadJob& job,
                                            const std::shared_ptr<QVMessageBody>& body,
                                            const AttachmentDownloadParam& param,
                                            bool freshToken);
  // Moves the fetched file to the local path (a free name beside it when that is taken).
  void placeDownloadedFile(const DownloadJob& job, const std::shared_ptr<QVMessageBody>& body,
                           const AttachmentDownloadParam& param, const std::string& temporaryPath);
  void downloadFailed(const DownloadJob& job, const std::shared_ptr<QVMessageBody>& body, int code,
                      const std::string& description);

  // Empties every history cache and forgets them.
  void clearRoamingMessageObjects();

  // The debug commands' own steps (QVChatManagerDebug.cpp), on the debug-command thread.
  void executeDebugCommand(const std::string& action, const QVMessage& message);
  void retrieveServersForDebug();
  void delayConnectForDebug(const QVMessage& message);
  // Reconnects to the host once the delay has passed; a second call within the delay
  // replaces the first.
  void reconnectLater(const QVDNSHost& host);
  bool obeysDebugCommandsOf(const std::string& sender) const;

  // The conversation list's steps (QVChatManagerServerLists.cpp).
  struct ServerChannel;
  Conversations conversationsFromChannels(const std::string& answer, const std::string& user,
                                          QVError& error);
  // The channel's conversation, found or created, with its latest message inserted; null,
  // with a log line, for a channel whose message is incomplete or does not decode.
  std::shared_ptr<QVConversation> conversationOfChannel(const ServerChannel& channel,
                                                        const std::string& user);

  // Stops the queues, in the order debug commands, fast, slow, attachment download,
  // thumbnail download.
  void stopQueues();
  std::string loginUser() const;

  const Settings mSettings;

  Listeners mListeners;
  std::recursive_mutex mListenerMutex;
  protocol::ChatClient* mChatClient = nullptr;
  std::shared_ptr<QVSemaphoreTracker> mSemaphoreTracker;
  // The connection each answer wait of sendAndWaitForAnswer was sent on, by its key.
  QVMap<std::string, uint64_t> mAnswerConnections;
  QVMap<std::string, std::shared_ptr<QVMessage>> mMessagePool;
  std::unique_ptr<QVConversationManager> mConversationManager;
  // Set from the script's thread, read on the connection and callback threads.
  std::atomic<QVMyGroupsInterface*> mGroupManager{nullptr};
  std::shared_ptr<QVConfigManager> mConfigManager;
  std::shared_ptr<QVSessionManager> mSessionManager;
  QVMap<std::string, std::shared_ptr<QVGroup>> mJoinedGroups;
  QVMap<std::string, std::shared_ptr<QVChatroom>> mJoinedChatrooms;
  // Meta ids of received metas handled and announced from pages that were not kept, so that
  // the next delivery of such a page skips them; each goes once its page came whole, all at
  // logout.
  std::mutex mUnkeptPagesMutex;
  std::set<unsigned long long> mHandledOfUnkeptPages;  // guarded by mUnkeptPagesMutex
  // Conversation id (lower-cased) to its history cache; emptied at logout.
  QVMap<std::string, std::shared_ptr<QVRoamingMessageObject>> mRoamingMessageObjects;
  std::shared_ptr<QVDatabase> mDatabase;
  std::string mGroupDomain;
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> mCallbackThread;
  // Every event task runs through it, so none touches the manager once it is going away.
  QVLifetimeGuard mEventGuard;
  std::shared_ptr<QVTaskQueue> mDownloadAttachmentsQueue;
  std::shared_ptr<QVTaskQueue> mDownloadThumbnailAttachmentsQueue;
  std::shared_ptr<QVTaskQueue> mFastMessageQueue;
  std::shared_ptr<QVTaskQueue> mSlowMessageQueue;
  // One thread: the debug commands that are carried out, which may block on the network
  // for minutes, never hold up the connection.
  std::shared_ptr<QVTaskQueue> mDebugCommandQueue;
  // Cancelled first thing by the destructor: the attachment and log transfers under way on
  // the queues end within about a second instead of holding the teardown for minutes.
  const std::shared_ptr<QVCancellation> mTransferCancellation =
      std::make_shared<QVCancellation>();
  // Created by the first delayed reconnect; used on the debug-command thread alone, and
  // let go of by the destructor once that thread has stopped.
  std::unique_ptr<QVTimer> mDelayConnectTimer;
  // Written by the receive pipeline alone; only grows.
  std::atomic<long long> mReceivedMessageCount{0};
  // Guards the provider slot: set from the script's thread, deleted by the destructor.
  std::mutex mEncryptProviderMutex;
  std::unique_ptr<QVEncryptProviderInterface> mEncryptProvider;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATMANAGER_H

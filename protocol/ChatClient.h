// The protocol layer's client of the message server. It owns one connection, the frame
// parser, the payload compressor, its log sink and the outgoing provision (the login message);
// it opens the connection when asked, logs in with the provision handshake (password or
// token, payload encryption and compression negotiated, redirection to another server),
// sends the managers' requests as metas (tracked, so that the server's answer to that very
// meta reaches its requester), synchronises the server's queues page by page, and hands
// everything it receives to the registered handlers. It has no thread of its own.
//
// Ownership: the connection, the compressor, the parser, the log sink and the provision are
// owned. The crypto handler, every listener and handler, and every tracked requester are
// borrowed: they must outlive their registration (removeSyncHandler for a requester).
//
// Threads:
// - Setters, provision() and setClock: before a connection is opened, from the owner.
// - connect, recv and so every handshake step and every handler call: the connection thread
//   (the session manager's). disconnect: any thread.
// - Sends (both send forms, rosterOp, sendPing): any thread. Each frame is built, encrypted,
//   compressed and written under the frame lock, and the handshake changes the encryption
//   and writes its provision under the same lock, so every frame on the wire is under the
//   session key the server was given last. A socket write that fails closes the connection
//   on the sending thread; its listeners hear onDisconnect there once the frame lock is
//   released.
// - Each handler family is called under its lock, in registration order: connection
//   listeners, chat, roster and MUC handlers under the handler lock; multi-device handlers
//   under the multi-device lock; tracked requesters under the tracking lock. The locks are
//   recursive: a handler may send from inside a call, but must not register or remove a
//   handler of the family being called (nor call removeSyncHandler from its own answer).
// - The encryption type, the compression type senders use, the connected flag, the flag
//   that drops what is read and the handshake counter are atomic; the provision node is
//   touched only by the connection thread once a connection is open.
#ifndef QUORVEX_PROTOCOL_CHATCLIENT_H
#define QUORVEX_PROTOCOL_CHATCLIENT_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CallEventHandler.h"
#include "ChatHandler.h"
#include "CommandHandler.h"
#include "CompressionBase.h"
#include "Conference.h"
#include "ConnectionBase.h"
#include "ConnectionDataHandler.h"
#include "ConnectionFactory.h"
#include "ConnectionListener.h"
#include "CryptoHandler.h"
#include "JID.h"
#include "LogSink.h"
#include "Meta.h"
#include "MucEventHandler.h"
#include "MultiDevicesEventHandler.h"
#include "Mutex.h"
#include "Parser.h"
#include "ProtocolEnums.h"
#include "Provision.h"
#include "RosterEventHandler.h"
#include "SyncTrackHandler.h"

namespace quorvex {
namespace protocol {

class MSync;
class MUCMeta;
class Message;
class Notice;
class RosterMeta;
class Status;
class SyncDL;
class SyncUL;
class UnreadDL;

class ChatClient : public ConnectionDataHandler, public CommandHandler {
 public:
  // One tracked send: who hears the answer, with which tag (0 or more: the two-argument
  // handleSync; below 0: the one-argument one), and whether the record goes with the first
  // answer.
  struct TrackStruct {
    SyncTrackHandler* handler;
    int tag;
    bool oneShot;
  };

  // Makes the connection (the seam tests replace); the default is
  // ConnectionFactory::getConnection.
  using ConnectionMaker = std::function<std::unique_ptr<ConnectionBase>(ConnectionType)>;
  // Seconds on a clock that never steps back; only differences are used.
  using Clock = std::function<long long()>;

  // Tracked sends kept at most. Past it the oldest one-shot record (smallest meta id) is
  // dropped with a warning: its requester gives up through its own time-out.
  static constexpr std::size_t kMaxTrackedSends = 10000;
  // A queue asked for from its start is not asked for again from its start within this
  // many seconds, until its last page arrives or the connection closes. A notice for it
  // in that time is not dropped: the last page is followed by one more start.
  static constexpr long long kQueueResyncSeconds = 20;
  // Encryption renegotiations a handshake allows, counting the one that ends it.
  static constexpr int kHandshakeRounds = 3;
  // How long after a page that a chat handler could not keep its queue is asked for again
  // from its start (which the server answers from its oldest unacknowledged item).
  static constexpr std::chrono::milliseconds kPageRetryDelay{10000};

  ChatClient();
  explicit ChatClient(ConnectionMaker makeConnection);
  // Deletes the connection, then the compressor; tells nobody.
  ~ChatClient() override;
  ChatClient(const ChatClient&) = delete;
  ChatClient& operator=(const ChatClient&) = delete;

  // --- Setters and getters (before connecting) ---
  // Token login: the token as it goes on the wire ("$t$" and the token). Naming another
  // user drops the password kept for the previous one.
  void setJid(const JID& jid, const std::string& token);
  // Password login. Naming another user drops the token kept for the previous one. Within
  // one user both credentials set are sent.
  void setPassword(const JID& jid, const std::string& password);
  // Empties the token and the password, here and in the provision, and forgets what pages
  // not kept dispatched. On the connection thread, as every dispatch.
  void clearCredentials();
  void setServer(const std::string& host, int port);
  void setResouce(const std::string& resource);
  void setDeviceID(unsigned int id);
  void setCryptoHandler(CryptoHandler* handler);
  void setEncryptPublicKey(const std::string& key);
  std::string getEncryptPublicKey() const;
  void setEncryptType(EncryptType type);
  EncryptType getEncryptType() const;
  Provision* provision();
  LogSink* logInstance();
  // Replaces the clock of the interaction time and the queue suppression (an empty one
  // restores the steady clock).
  void setClock(Clock clock);
  // The wait before a page not kept is asked for again (kPageRetryDelay unless set; at
  // least 1 ms). From any thread; a wait already planned keeps its time.
  void setPageRetryDelay(std::chrono::milliseconds delay);

  // --- Connection ---
  // False when no host is set, the connect failed or the connection closed again while the
  // first login message was written; true when connected, or already connecting or
  // connected. `timeout` in seconds. With `stayInReceiveLoop`, returns only
  // once the connection's receive loop has ended.
  bool connect(bool stayInReceiveLoop, int timeout);
  // Closes the connection with the reason; ConnClosedByClient tells no listener.
  void disconnect(ConnectionError reason);
  // One receive step of at most `timeout` microseconds; ConnNoConnection without an open
  // connection. Once logged in, a step first asks again for the queues whose page was not
  // kept and whose wait has passed.
  ConnectionError recv(int timeout);
  // From any thread. While set, every frame read is dropped before it is handled: the
  // session it belongs to has ended, and its events are nobody's now. Of a page being
  // handled when it is set, the metas not yet dispatched are dropped too, and the page is not
  // acknowledged; a handler call under way runs to its end.
  void dropReceived(bool drop);

  // --- Sending; each true when its frame was written ---
  // The meta in a sync upload; tracked when `handler` is not null. A frame not written
  // leaves no record.
  bool send(Meta& meta, SyncTrackHandler* handler, int tag, bool oneShot);
  // A history request for the conversation of the meta's receiver, from `key` (0: the
  // newest), with the last complete page the caller holds (0: none).
  bool send(Meta& meta, unsigned long long key, unsigned long long lastFullRoamKey,
            SyncTrackHandler* handler, int tag, bool oneShot);
  bool rosterOp(const std::vector<JID>& targets, RosterOperation operation, std::string reason,
                SyncTrackHandler* handler, int tag, bool biDirection, bool oneShot);
  // The keep-alive; answered by onPong.
  bool sendPing();
  // One page of a queue from its start (key 0) or from a key; false also when suppressed.
  bool syncQueue(const JID& queue, unsigned long long key);
  // Drops every tracked send of the handler.
  void removeSyncHandler(SyncTrackHandler* handler);
  void updateInteractTime();
  // True when more than `seconds` passed since the last interaction, and always before the
  // first one.
  bool hasFreeForSeconds(int seconds);
  void notifyConferenceEvent(Conference& conference);

  // --- Registration: a null pointer is ignored; a pointer registered twice is called
  // twice; removal takes every registration of the pointer ---
  void registerConnectionListener(ConnectionListener* listener);
  void removeConnectionListener(ConnectionListener* listener);
  void registerChatHandler(ChatHandler* handler);
  void removeChatHandler(ChatHandler* handler);
  void registerRosterHandler(RosterEventHandler* handler);
  void removeRosterHandler(RosterEventHandler* handler);
  void registerMucHandler(MucEventHandler* handler);
  void removeMucHandler(MucEventHandler* handler);
  void registerCallHandler(CallEventHandler* handler);
  void removeCallHandler(CallEventHandler* handler);
  void registerMultiDevicesHandler(MultiDevicesEventHandler* handler);
  void removeMultiDevicesHandler(MultiDevicesEventHandler* handler);

  // --- From the connection ---
  void handleReceivedData(const ConnectionBase* connection, const std::string& data) override;
  void handleConnect(const ConnectionBase* connection) override;
  void handleDisconnect(const ConnectionBase* connection, ConnectionError reason) override;

  // --- From the parser ---
  void handleSync(const SyncDL& answer) override;
  void handleUnread(const UnreadDL& answer) override;
  void handleNotice(const Notice& notice) override;
  void handleProvision(const Provision& answer) override;
  void handleParseFailure(ConnectionError reason) override;
  void handleDebugString(const std::string& text) override;
  bool takesFrames() const override;

 private:
  // Holds the frame lock for one frame send and marks this thread as the one sending, so
  // that a failed write's disconnection reaches the listeners only after the lock is
  // released: a listener may send from inside its call, and must not find the lock taken by
  // a thread that waits for it in turn.
  class SendScope {
   public:
    explicit SendScope(ChatClient& client);
    ~SendScope();
    SendScope(const SendScope&) = delete;
    SendScope& operator=(const SendScope&) = delete;

   private:
    ChatClient& mClient;
  };

  // Handshake.
  bool send(Provision& provision, bool withCredentials);
  void applyCredentials();
  void onProvisionSuccess(const Provision& answer);
  void renegotiate(const std::string& serverKey, EncryptType type);
  void renegotiateWithServerKey(const Provision& answer);
  bool sendUnreadQuery();
  EncryptType effectiveEncryptType() const;

  // Frames. writeFrame takes the frame lock and sets the envelope's encryption type;
  // writeEnvelope logs, serialises and writes, under a lock its caller holds.
  Provision::CompressType senderCompressType() const;
  bool writeFrame(MSync& envelope, BaseNode& body, LogLevel level);
  bool writeEnvelope(MSync& envelope, BaseNode& body, LogLevel level);

  // Notifications.
  void notifyOnConnect();
  void notifyOnDisconnect(ConnectionError reason);
  void notifyOnRedirect(const Status& status);
  void notifyOnPong();

  // Tracking.
  bool sendTracked(Meta& meta, SyncUL& upload, SyncTrackHandler* handler, int tag, bool oneShot);
  void track(unsigned long long metaId, const TrackStruct& record);
  void untrack(unsigned long long metaId, SyncTrackHandler* handler);
  void notifySyncHandler(const SyncDL& answer);

  // Queue synchronisation: syncQueue, remembering a suppressed start that a notice asked for.
  bool requestQueue(const JID& queue, unsigned long long key, bool noticed);
  // Under the synchronisation lock: the queue counts as asked for now (a start also covers
  // every notice before it).
  void markRequested(const std::string& name, unsigned long long key, long long at);
  bool writeQueueRequest(const JID& queue, unsigned long long key);
  // A page of the queue was not kept: no continuation, and its start once the wait passed.
  void planQueueStart(const JID& queue);
  // The starts whose wait has passed, sent without the start suppression.
  void sendPlannedStarts();

  // Dispatch; false when a chat handler did not keep the page's messages.
  bool dispatchMetas(const SyncDL& answer);
  // The metas of the page that an earlier delivery of it, not kept, dispatched already.
  std::set<unsigned long long> dispatchedBefore(const SyncDL& answer);
  // After a page: the metas it dispatched are noted when it was not kept; those it skipped
  // are forgotten when it was.
  void noteDispatched(bool kept, const std::vector<unsigned long long>& ids);
  void handleStatistic(int operation);
  void notifyGroupAckEvent(const std::string& text);
  bool notifyChatEvent(const std::vector<Message*>& messages);
  bool shouldUpdateInteractTime(const std::vector<Message*>& messages) const;
  void notifyRosterEvent(RosterMeta& meta);
  void notifyMucEvent(MUCMeta& meta);
  // The user itself, on another resource than the one this connection was given.
  bool isOwnOtherDevice(const JID& jid) const;
  long long now() const;

  void logDebug(const std::string& text) const;
  void logWarning(const std::string& text) const;
  void logError(const std::string& text) const;

  // --- Connection and handshake ---
  std::unique_ptr<ConnectionBase> mConnection;
  std::unique_ptr<CompressionBase> mCompressor;
  std::atomic<int> mHandshakeCounter{kHandshakeRounds};
  mutable std::mutex mServerKeyLock;
  std::string mServerPublicKey;  // guarded by mServerKeyLock
  std::atomic<int> mEncryptType{ENCRYPT_NONE};
  CryptoHandler* mCrypto = nullptr;
  JID mUserJid;
  std::string mToken;
  std::string mPassword;
  std::string mHost;
  int mPort = -1;
  LogSink mLog;
  bool mStayInReceiveLoop = false;
  std::atomic<bool> mConnectedNotified{false};
  std::atomic<bool> mDropReceived{false};
  unsigned int mDeviceId = 0;
  Provision mProvision;
  // The provision's compression type as every sender reads it.
  std::atomic<int> mCompressType{Provision::COMPRESS_NONE};
  Parser mParser;

  // --- Frames on the wire ---
  util::Mutex mFrameLock;
  // The thread inside a frame send, and what a failed write there left to tell.
  std::atomic<std::thread::id> mSendingThread{};
  int mSendDepth = 0;                                // guarded by mFrameLock
  ConnectionError mDeferredDisconnect = ConnOk;      // guarded by mFrameLock

  // --- Tracking, dispatch and handler lists ---
  util::Mutex mHandlerLock;
  std::map<unsigned long long, TrackStruct> mTracking;
  util::Mutex mTrackLock;
  std::list<ConnectionListener*> mConnectionListeners;
  std::list<ChatHandler*> mChatHandlers;
  std::list<RosterEventHandler*> mRosterHandlers;
  util::Mutex mCallHandlerLock;
  std::list<CallEventHandler*> mCallHandlers;
  std::list<MucEventHandler*> mMucHandlers;
  util::Mutex mMultiDevicesLock;
  std::list<MultiDevicesEventHandler*> mMultiDevicesHandlers;
  // Bare JID text of a queue being synchronised to when its last start was asked for.
  std::map<std::string, long long> mSyncingQueues;
  // Queues noticed while their start was suppressed, to be started again after its last page.
  std::set<std::string> mNoticedQueues;
  // Queues whose page was not kept, by bare JID text, with the time their start is due.
  struct PlannedStart {
    JID queue;
    std::chrono::steady_clock::time_point due;
  };
  std::map<std::string, PlannedStart> mPlannedStarts;
  // Ids of the group, contact and statistics metas that pages not kept dispatched: the page
  // comes again, and its handlers are not told twice. Each goes once its page was kept, all
  // with the credentials (the next login is another session, whose pages are its own).
  std::set<unsigned long long> mDispatchedOfUnkeptPages;
  util::Mutex mSyncLock;
  std::atomic<long long> mPageRetryDelayMs{kPageRetryDelay.count()};
  long long mLastInteraction = 0;
  bool mInteracted = false;
  util::Mutex mInteractLock;
  mutable std::mutex mClockLock;
  Clock mClock;  // guarded by mClockLock
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CHATCLIENT_H

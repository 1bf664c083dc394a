// The one object that owns a client's connection to the message server. It creates and owns
// the protocol chat client, fills the parts of its login message that never change, logs the
// user in (password or token, fetched over REST when needed), logs out, registers accounts
// over REST, connects and runs the receive loop on its connection thread, keeps the
// connection state (0 disconnected, 1 connecting, 2 connected) and the login state
// (0 logged out, 1 logging in, 2 logged in), and tells every QVConnectionListener of
// connections and disconnections on its callback thread. Other managers hold it by shared
// pointer to ask whether the user is logged in and connected, to wait for the connection
// and to post their own listener calls on its callback thread.
//
//   auto session = std::make_shared<QVSessionManager>(configManager);
//   session->addConnectionListener(&listener);
//   auto error = session->login("alice", "secret", QVSessionManager::PASSWORD);
//   ... error->mErrorCode == 0: logged in and connected ...
//   session->logout();
//
// When a logged-in session's connection ends, the reason becomes an error code that the
// listeners hear (all but 202); the codes of a session that may not go on (206, 207, 213,
// 214, 216, 217, 305) log the user out, every other one plans a reconnect after a growing
// random delay, on another server for the reasons that point at the server, with a fresh
// token after refused credentials. A token login has no password to fetch a new token with:
// a refused token ends it, as a refused password does.
//
// Requests that need the connection share one connect: while one is queued or under way,
// checkConnect and awaitConnection wait for it instead of starting another. Connections are
// numbered as they come up, and every notice names its own, so that a request sent on a
// connection is not ended by that connection's notice arriving after it.
//
// Ownership: the session owns the chat client (created by the constructor, destroyed last),
// its two threads, the login and ping trackers, the connect semaphore and the reconnect
// timer. It shares the configuration manager, which must hold the client configuration
// before construction. Listeners are borrowed.
//
// Threads:
// - Caller threads: login, autoLogin, logout, createAccount, reconnect, disconnect, the
//   keep-alive sends, network changes, presence and the service check; the waits
//   (waitConnectToServer, checkConnect, checkSessionStatusValid) on the threads of other
//   managers, any number at once.
// - "ConnectionTaskQueue" (one thread): every connect, disconnect and receive step, and so
//   every call of the chat client into onConnect, onDisconnect, onPong and onRedirect and
//   every protocol handler of the other managers. The chat client's setters are called
//   there too, in queue order before the connect they serve, so a caller never changes the
//   chat client under a connect that is still under way.
// - "CallbackTaskQueue" (one thread): every listener call, one at a time in posting order,
//   under the listener set's lock; addConnectionListener and removeConnectionListener take
//   the same lock.
// - Locks: the connection state and the login state each have their own mutex, held only
//   to read or write them, but for one step: onConnect holds the connection state's while it
//   sets 2 and posts the listeners' notice, so that a thread which has seen the state 2
//   posts anything to the callback thread after that notice. The login lock serialises
//   login, logout and reconnect (a login holds it while it waits for its connection); the
//   connection thread never takes it on its way to ending a login's wait. The fields shared
//   by the connection thread, timers and callers without a lock are atomic.
// - The reconnect schedule: one timer, created, started and cancelled only under the
//   schedule lock, which is never held while waiting for anything that needs it. Each plan
//   has a number; when the timer fires it only queues the planned step on the connection
//   thread, and a step whose plan was cancelled or replaced meanwhile does nothing. Once
//   cancelReconnectschedule() has returned, no planned step begins to connect.
#ifndef QUORVEX_QVSESSIONMANAGER_H
#define QUORVEX_QVSESSIONMANAGER_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "ChatClient.h"
#include "ConnectionListener.h"
#include "LogHandler.h"
#include "QVChatConfigs.h"
#include "QVConnectionListener.h"
#include "QVDNSManager.h"
#include "QVError.h"
#include "QVLockedString.h"
#include "QVManagerBase.h"
#include "QVNetworkListener.h"
#include "QVSemaphoreTracker.h"
#include "QVTaskQueue.h"
#include "QVTimer.h"
#include "qvstl.h"

namespace quorvex {

class QVConfigManager;

// The text the usage reporter is given for a network type: "" (none), "cable", "wifi",
// "mobile", and "has_network" for any other value.
std::string getNetworkType(QVNetworkListener::QVNetworkType type);

class QVSessionManager : public protocol::ConnectionListener,
                         public protocol::LogHandler,
                         public QVManagerBase {
 public:
  enum LoginType : int {
    PASSWORD = 0,  // the second argument of login is a password
    TOKEN = 1,     // it is a REST token
  };

  // What notifyConnectResult hands to the waiters of waitConnectToServer.
  enum QVConnectResult : int {
    CONNECTED = 0,
    CONNECT_FAILED = 1,
    LOGGED_OUT = 3,
  };

  // Outcomes of waitConnectToServer.
  enum ConnectOutcome : int {
    OUTCOME_CONNECTED = 0,
    OUTCOME_FAILED = 1,
    OUTCOME_TIMED_OUT = 2,
    OUTCOME_LOGGED_OUT = 3,
  };

  // Milliseconds on a clock that never steps back; only differences are used.
  using Clock = std::function<long long()>;

  // The waits and seams of the session. The defaults are the product's; tests shorten the
  // waits and hand in their own clock and connection maker.
  struct Settings {
    // How long a manual login waits for its first connection.
    std::chrono::milliseconds loginWait{50000};
    // A connect whose login answer has not come this long after the attempt began is given
    // up.
    std::chrono::milliseconds connectWatchdog{10000};
    // The longest wait of one receive step.
    std::chrono::microseconds receiveStep{1000000};
    // Connect time-outs in seconds: the first connect of a manual login, every other one.
    int firstConnectTimeoutSeconds = 10;
    int connectTimeoutSeconds = 5;
    // The time-out of an account registration request, in seconds.
    long accountTimeoutSeconds = 40;
    // How long a wait without a limit of its own lasts at most (waitConnectToServer below
    // 1 second, checkConnect, awaitConnection below 1 second, a ping's wait for its pong
    // below 1 millisecond), and the slices a wait for the connection is made of: between
    // two slices it looks at the states again.
    std::chrono::milliseconds unlimitedConnectWait{60000};
    std::chrono::milliseconds connectWaitSlice{200};
    // The watchdog's clock; empty: the steady clock.
    Clock clock;
    // Makes the chat client's connection; empty: the protocol layer's connection factory.
    protocol::ChatClient::ConnectionMaker connectionMaker;
    // The random part of a reconnect delay: a number from 0 to n - 1; empty:
    // QVUtil::getRandom.
    std::function<int(int n)> random;
    // How many milliseconds the reconnect timer really waits for a planned delay (at least
    // 1); empty: the delay itself. Tests see the planned delays here and wait milliseconds.
    std::function<int(int plannedMs)> plannedWait;
  };

  static constexpr const char* kTokenPrefix = "$t$";
  static constexpr const char* kPingKey = "PING_PONG_IDENTIFIER*";

  explicit QVSessionManager(std::shared_ptr<QVConfigManager> configManager);
  QVSessionManager(std::shared_ptr<QVConfigManager> configManager, Settings settings);
  // Ends every wait first (a thread in waitConnectToServer learns 3, logged out), then stops
  // the connection thread (after its running task), leaves the chat client, and stops the
  // callback thread; the chat client goes last.
  ~QVSessionManager() override;
  QVSessionManager(const QVSessionManager&) = delete;
  QVSessionManager& operator=(const QVSessionManager&) = delete;

  const Settings& settings() const { return mSettings; }

  // --- Lifecycle (QVManagerBase) ---
  void onInit() override;
  // Stops the receive loop and the reconnect schedule.
  void onDestroy() override;

  // --- Listeners and threads ---
  // A listener added twice is kept once; a null one is refused.
  void addConnectionListener(QVConnectionListener* listener);
  void removeConnectionListener(QVConnectionListener* listener);
  std::unique_ptr<protocol::ChatClient>& getChatClient() { return mChatClient; }
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> getCallbackThread() const;
  // Drops the queued tasks of both threads; a running task finishes first.
  void clearTasksBeforeDestroy();
  // Posts the listener calls of a state change (0: connected) to the callback thread.
  void notifyStateChange(QVError::QVErrorCode code);
  // Returns once the callback thread has run every task posted to it before the call, and
  // so, once the connection is up (isConnected, or a wait for it that ended connected), the
  // listeners' notice of that connection: a request sent afterwards is not ended by it as
  // one of an earlier connection. At once on the callback thread itself; at most
  // Settings::unlimitedConnectWait.
  void awaitConnectionNotice();

  // --- States ---
  int connectState() const;
  int loginState() const;
  bool isConnected() const { return connectState() == 2; }
  bool isLoggedIn() const { return loginState() == 2; }
  bool isLogout() const { return loginState() == 0; }
  // The network type last reported, or the configured network callback's answer.
  int networkType() const;
  // Connections are numbered from 1 in the order their login succeeded: the number of the
  // newest one (0 before the first).
  uint64_t connectionNumber() const { return mConnectionNumber; }
  // On the callback thread, inside a listener's onConnect or onDisconnect: the number of the
  // connection that notice is about (for a disconnect, the newest connection when it was
  // posted); elsewhere the number of the last notice delivered. A request sent on a
  // connection of this number or a later one is not ended by a connect notice.
  uint64_t noticedConnection() const { return mNoticedConnection; }
  // Receive steps taken so far.
  uint64_t receiveStepCount() const { return mReceiveSteps; }
  // How long the last login waited for its connection, in milliseconds.
  long long loginTimeSpent() const { return mLoginTimeSpent; }

  // --- Login and logout (QVSessionManagerLogin.cpp) ---
  // A manual login: the user name arrives lower-cased and trimmed. Code 0 once connected
  // and the connection listeners have been told (awaitConnectionNotice);
  // 100, 101, 102, 104 for bad arguments, 200 or 218 while a session is in force, the code
  // of a failed server-list, token or host step, 301 when no connection came in time, or
  // the code the connection failed with. Nothing of a failed login survives.
  std::shared_ptr<QVError> login(const std::string& user, const std::string& passwordOrToken,
                                 LoginType type);
  // With isAutoLogin: no server-list or token step of its own, logged in before the first
  // connect, 0 even when the connection is not up yet (when it is: once the listeners have
  // been told).
  std::shared_ptr<QVError> login(const std::string& user, const std::string& passwordOrToken,
                                 LoginType type, bool isAutoLogin);
  std::shared_ptr<QVError> autoLogin(const std::string& user, const std::string& passwordOrToken,
                                     bool isToken);
  // Ends the session; safe when logged out.
  void logout();
  // Registers a user over REST; logs nobody in and leaves the states alone.
  std::shared_ptr<QVError> createAccount(const std::string& user, const std::string& password);

  bool isAppKeyValid(const std::string& appKey) const;
  bool isUserNameValid(const std::string& user) const;
  bool isPasswordValid(const std::string& password) const;
  bool isTokenValid(const std::string& token) const;

  // Hands a connect result to every thread in waitConnectToServer.
  void notifyConnectResult(QVConnectResult result);
  // Waits for the next connect result, up to `seconds`; a ConnectOutcome. Below 1 second
  // the wait has no limit of its own: it looks at the states between short slices, so a
  // session already connected answers 0 and one logged out 3, and it lasts at most
  // Settings::unlimitedConnectWait.
  int waitConnectToServer(int seconds);
  // Threads in waitConnectToServer now.
  int connectWaiterCount() const { return mConnectResults->waiters; }
  // True when connected; otherwise starts a reconnect when disconnected and waits: false
  // with 201 when the user logs out, 300 when the connect fails or does not come in time.
  // While a connect is queued or under way the call waits for that one instead.
  bool checkConnect(QVError& error);
  // The wait of a request that needs the connection (the send pipeline, history requests):
  // a ConnectOutcome. At once when connected on another connection than `abandoned` (the
  // number of one the request gave up on; 0: none). Otherwise, with reconnectFirst, a
  // reconnect, unless a connect is queued or under way or `abandoned` has been replaced
  // already (the request then shares that connect); then a wait of at most `seconds`
  // (below 1: Settings::unlimitedConnectWait) for a connection other than `abandoned`, a
  // failed connect or the logout. Connected, it returns once the listeners heard of the
  // connection (awaitConnectionNotice).
  int awaitConnection(int seconds, bool reconnectFirst, uint64_t abandoned);
  // 201 when not logged in, 300 without network, else checkConnect.
  bool checkSessionStatusValid(QVError& error);

  // --- Connecting and the receive loop (QVSessionManagerConnect.cpp) ---
  // Queues a connect; isAutoConnect false only for the first connect of a manual login.
  void doConnect(bool isAutoConnect);
  // Ends the receive loop and closes the connection without telling listeners.
  void stopReceive();
  // The keep-alive, when connected.
  void sendPing();
  // False when not connected or the ping was not written; with waitForPong, true only when
  // the answer came within timeoutMs (below 1: Settings::unlimitedConnectWait).
  bool sendPing(bool waitForPong, long timeoutMs);

  // --- Disconnecting and reconnecting (QVSessionManagerReconnect.cpp) ---
  // Closes the connection (on the connection thread) when there is one; the login stays.
  void disconnect();
  // The stop of the receive loop followed by connection state 0; with async, queued on the
  // connection thread.
  void doDisconnect(bool async);
  // After it returns no planned step begins to connect.
  void cancelReconnectschedule();
  // Logged in only: closes the connection and connects again.
  void reconnect();
  // The same on another server; a host without an address is refused and changes nothing.
  void reconnect(const QVDNSManager::Host& host);
  // Plans the next reconnect: with updateServer on the next message server of the list,
  // with updateToken after fetching a new token. Nothing without network or login.
  void scheduleReconnect(bool updateServer, bool updateToken);
  // Closes the connection when there is one and plans `callback` (on the connection
  // thread) after delayMs, or after getDelayedTime() when delayMs is below 1. The plan
  // replaces the one before; a cancelled plan calls nothing.
  void delayReconnect(const std::function<void(QVTimer::Result)>& callback, int delayMs);
  // The next reconnect delay in milliseconds; each call counts one attempt.
  int getDelayedTime();
  // One reconnect attempt: with updateToken a token is fetched first.
  void doReconnect(bool updateToken);
  // Logged in: listeners hear 305 and the session logs out.
  void disableServing();
  // Logged in and idle for more than idleSeconds: closes the connection and connects again
  // after delaySeconds.
  void delayConnect(int idleSeconds, int delaySeconds);

  // --- Network, presence, protocol log, service check (QVSessionManagerNetwork.cpp) ---
  // Connected only: reports the last login's wait, chatTime and location to the server.
  void setPresence(long chatTime, const std::string& location);
  // Registers with the protocol log again at the configured level.
  void updateLogLevel();
  // One step of the service check; code 0 when it succeeded. The login kind blocks up to
  // the login wait, without the login lock, and is refused (200, 218) while a login is in
  // force or under way; its result is 0 (once the listeners have heard of the connection),
  // 1 (timed out) or 2 (cancelled).
  std::shared_ptr<QVError> check(std::string user, std::string password,
                                 QVChatConfigs::CheckType type);

  // --- protocol::ConnectionListener, on the connection thread ---
  void onConnect() override;
  void onDisconnect(protocol::ConnectionError reason) override;
  void onTLSConnect(protocol::CertInfo const& info) override;
  void onPong() override;
  void onRedirect(std::string const& host, int port) override;

  // --- protocol::LogHandler, on any thread ---
  void handleLog(protocol::LogLevel level, protocol::LogArea area,
                 std::string const& text) override;

  // The host application's network change: a loss closes the connection and tells the
  // listeners (2), a return reconnects; logged out only the type is kept.
  virtual void onNetworkChanged(QVNetworkListener::QVNetworkType type, bool forceReconnect);

 private:
  // What the prepare task hands the chat client before a login's connect.
  struct ClientSetup {
    protocol::JID jid{std::string()};
    bool useToken = false;
    std::string credential;  // "$t$" + token, or the password
    std::string host;
    int port = -1;
    std::string publicKey;
    int encryptType = 0;
    bool manualLogin = false;
  };

  // What a wait for the connection reads besides the semaphore; the waiter holds it (and
  // the semaphore) itself, so a session going away during the wait leaves it valid.
  struct ConnectResults {
    // Numbers the results, so that a waiter that was between two slices of its wait still
    // learns the result given meanwhile.
    std::atomic<uint64_t> serial{0};
    std::atomic<int> last{-2};
    // For a connected result: the connection it is about, as its notice names it.
    std::atomic<uint64_t> connection{0};
    std::atomic<bool> closed{false};
    std::atomic<int> waiters{0};
  };

  void construct();
  long long nowMs() const;
  void setConnectState(int state);
  void setLoginState(int state);
  std::string loginUser() const { return mLoginUser.get(); }

  // Login steps (QVSessionManagerLogin.cpp).
  std::shared_ptr<QVError> validate(const std::string& user, const std::string& secret,
                                    LoginType type) const;
  int fetchServerWork(const std::string& user, const std::string& password, LoginType type,
                      std::string& publicKey, int& encryptType);
  int prepareClient(const std::string& user, const std::string& secret, LoginType type,
                    ClientSetup& setup);
  std::shared_ptr<QVError> waitForLogin(bool isAutoLogin, LoginType type);
  void finishLogin(const std::shared_ptr<QVError>& result, const ClientSetup& setup);
  void failLogin();
  // Closes the session's connection: what it still reads is dropped, and the credentials
  // are cleared after the close in the connection thread's order, when frames are taken
  // again for the next login's own connection.
  void closeSessionConnection();
  // Runs the task on the connection thread, after what is queued there already.
  void onConnectionThread(std::function<void()> task);

  // Connect task and receive step (QVSessionManagerConnect.cpp).
  void connectTask(bool isAutoConnect);
  // The connect of a plan of the reconnect schedule: only while that plan is current, the
  // user logged in (or, with whileLoggingIn, a login under way) and the network there.
  void connectPlanned(uint64_t plan, bool whileLoggingIn = false);
  // The connect itself once the connection state is 1: the attempt, its report to the
  // usage reporter, and the receive loop it starts.
  void connectAttempt(bool isAutoConnect);
  void startReceive(uint64_t generation);
  void queueReceiveStep(uint64_t generation);
  bool watchdogFired();
  // Short-connect mode, connected and idle: hands over to delayConnect; false when it did
  // not take over (the chain goes on).
  bool handOverIdleConnection();
  static int connectOutcomeOf(int semaphoreResult);
  // A wait's bound in milliseconds: `requestedMs`, or below 1 Settings::unlimitedConnectWait.
  long long waitBoundMs(long long requestedMs) const;
  // The wait of waitConnectToServer and awaitConnection for a result given after
  // `serialAtStart` (a connected one only of a connection newer than `abandoned`); with
  // lookAtStates also for a connection other than `abandoned` or the logout.
  int waitForResult(uint64_t serialAtStart, long long limitMs, bool lookAtStates,
                    uint64_t abandoned);
  // The reconnect of a request that needs the connection: none while a connect is queued
  // or under way, or while a connection other than `abandoned` is up. Logged in only.
  void shareReconnect(uint64_t abandoned);
  // Whether shareReconnect has a reconnect to make, as the states stand now.
  bool needsReconnect(uint64_t abandoned) const;

  // Reconnection (QVSessionManagerReconnect.cpp). `plan` is the plan a step belongs to:
  // what it starts is refused once the schedule has moved past it.
  using PlannedStep = std::function<void(uint64_t plan)>;
  bool planStep(PlannedStep step, int delayMs, uint64_t plan);
  void planReconnect(bool updateServer, bool updateToken, uint64_t plan);
  void reconnectStep(bool updateToken, uint64_t plan);
  bool isPlanCurrent(uint64_t plan) const { return plan == mPlan; }
  // A redirect of a connect that a redirect started: planned after the reconnect delay.
  void planRedirectedConnect();
  // Fetches a token for the stored user; on success hands it to the chat client.
  int refreshToken();
  // A code that ends the session: notifies it and logs out.
  void endSession(int code);
  bool delayConnectLocked(int idleSeconds, int delaySeconds);
  bool isPrivateDeployment() const;
  bool isServerListEnabled() const;
  bool isShortConnectIdle();
  void refetchServerList();
  void storeNetworkType(int type);

  // Service check steps (QVSessionManagerNetwork.cpp).
  std::shared_ptr<QVError> checkAccount(const std::string& user, const std::string& password);
  std::shared_ptr<QVError> checkLogin(const std::string& user, const std::string& password);
  // The result of the login kind's wait, under the login lock.
  std::shared_ptr<QVError> settleCheckLogin(const std::string& user,
                                            QVSemaphoreTracker::Result outcome);
  // The error a second login meets: 200 for the same user, 218 for another.
  std::shared_ptr<QVError> refuseSecondLogin(const std::string& user);

  const Settings mSettings;

  std::unique_ptr<protocol::ChatClient> mChatClient;
  QVSet<QVConnectionListener*> mConnectionListeners;
  std::shared_ptr<QVConfigManager> mConfigManager;
  QVTimer* mReconnectTimer = nullptr;
  std::atomic<int> mReconnectCount{-1};
  std::shared_ptr<QVSemaphoreTracker> mLoginTracker;
  std::atomic<bool> mIsReceiving{false};
  // On Settings::clock.
  std::atomic<long long> mConnectStartTime{-1};
  int mConnectState = 0;
  mutable std::recursive_mutex mConnectStateMutex;
  int mLoginState = 0;
  mutable std::recursive_mutex mLoginStateMutex;
  QVLockedString mLoginUser;
  std::recursive_mutex mLoginMutex;
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> mCallbackThread;
  std::shared_ptr<QVTaskQueue> mConnectionTaskQueue;
  std::atomic<long long> mLoginTimeSpent{0};
  std::atomic<int> mNetworkType{QVNetworkListener::CABLE};
  std::shared_ptr<QVSemaphoreTracker> mPingTracker;
  std::shared_ptr<QVSemaphoreTracker::QVSemaphore> mConnectSemaphore;
  std::shared_ptr<ConnectResults> mConnectResults;
  std::atomic<int> mDnsRefetchCount{0};

  // Each connect task starts a receive chain of its own number; a step of an older chain
  // ends instead of reading.
  std::atomic<uint64_t> mReceiveGeneration{0};
  std::atomic<uint64_t> mReceiveSteps{0};
  // Moved on under mConnectStateMutex as the state goes to 2.
  std::atomic<uint64_t> mConnectionNumber{0};
  std::atomic<uint64_t> mNoticedConnection{0};
  // Connect tasks queued and not yet begun; once begun, the state 1 says a connect is under
  // way.
  std::atomic<int> mQueuedConnects{0};
  // onDisconnect calls so far: a connect that failed without one is handled as refused.
  std::atomic<uint64_t> mDisconnectsHeard{0};
  // A redirect moved the connect under way to another server, and no login succeeded
  // since.
  std::atomic<bool> mRedirected{false};
  // Set by the destructor; nothing is queued any more.
  std::atomic<bool> mClosing{false};
  // Guards adding to the connection queue against its destruction: once mClosing is set
  // under it, nothing is added any more.
  std::mutex mQueueLock;
  // The resource the server assigned in its last login answer, taken on the connection
  // thread when it arrives.
  QVLockedString mAssignedResource;

  // Guards the creation, starts and cancels of mReconnectTimer and the moves of mPlan that
  // go with them. A cancel under it waits for a running timer callback, which never takes
  // it; nothing under it waits for a connection task.
  std::mutex mScheduleLock;
  // The number of the current plan; every plan, cancel and planned connect moves it on.
  std::atomic<uint64_t> mPlan{0};
};

}  // namespace quorvex

#endif  // QUORVEX_QVSESSIONMANAGER_H

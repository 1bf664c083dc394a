// The usage reporter: collects statistics events about the client's own operations (logins,
// connections to the message server, contact and block-list operations, sent messages, REST
// calls) and uploads them in batches of at most 20, as one JSON document each, to the
// monitoring server. It samples: the user is in the sampled population or not (a stable hash
// of the user name against the server's share), and each event is kept or dropped by a draw
// whose probability the server sets, errors by a probability of their own. The sampling
// strategy is fetched from the monitoring server and cached as "reportConfig.json" in the work
// folder (QVDataReportStrategy.cpp).
//
//   auto* reporter = QVDataReport::get_instance();
//   reporter->setConfigManage(configManager);          // client start-up
//   reporter->setSysProperty({"alice", "", "", ""});   // session: login
//   reporter->setNetworkType("wifi");
//   reporter->reportWithMsyncUserEvent(spentMs, 200, "");
//   reporter->startExecuteTask(true);                  // session: logout, then
//   reporter->resetEventQueue();
//
// Nothing the reporter does reaches a caller: failures are logged, events are dropped or kept
// for a later upload.
//
// Ownership: one instance per process, created on first use and stopped at process exit.
// It shares the configuration manager it is given; it owns its task queue "reportdataQueue"
// (strategy fetch, cache file, uploads) and its flush timer, which has a thread of its own.
// stop() ends both threads and returns the reporter to the inert state it has before
// setConfigManage(); the destructor calls it.
//
// Flushing: waiting events leave with the 20th event, with an error event, with a change to
// another network kind, with logout (startExecuteTask(true)), or when the flush timer fires:
// an event that comes more than 15 seconds after the previous one schedules a flush of
// everything 15 seconds later. A failed upload puts its events back at their place in the
// queue and holds every flush back for a growing delay (15, 30, 60, then 120 s) before one
// timed flush tries again.
//
// Thread safety: every public operation may be called from any thread; report operations
// return quickly (sampling first, network work on the task queue). setConfigManage() and
// stop() are called by the owner, one at a time. Locks, in the order they may be taken: the
// queue mutex (events, system property, monitoring address, back-off, timer), then the
// configuration mutex (needs-fetch flag, taking over a strategy) or the send mutex (the task
// queue pointer); the file mutex (cache file and its text) and the small pointer and clock
// locks are taken last and alone. Nothing calls into the configuration manager, nor
// performs a request, while holding any of them.
#ifndef QUORVEX_QVDATAREPORT_H
#define QUORVEX_QVDATAREPORT_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "QVDataReportInterface.h"
#include "QVReportEvent.h"

namespace quorvex {

class QVConfigManager;
class QVTaskQueue;
class QVTimer;

class QVDataReport : public QVDataReportInterface {
 public:
  // One recorded event, copied by value into and out of the queue and the batches.
  struct EventBox {
    int type = 0;                                       // a QVReportEvent::EventType
    std::unordered_map<std::string, std::string> info;  // the kind's extra information
    std::string eventName;                              // the kind's name
    std::string eventType;                              // "error" or "stats"
    int64_t ts = 0;           // when the operation started, ms since the Unix epoch
    int spendTime = 0;        // how long it took, ms
    int resultCode = 0;       // its result code
    std::string resultDesc;   // its result text
  };

  enum ServiceUrlType : int {
    CONFIG_URL = 0,  // the sampling strategy
    REPORT_URL = 1,  // the uploads
  };

  // What the cache file holds.
  struct StrategyConfig {
    int64_t samplingTime = 0;      // when fetched, whole seconds since the epoch; 0: never
    int samplingInterval = 86400;  // validity in seconds
    std::string strategyConfig;    // the strategy's JSON text
  };

  // Now, in milliseconds since the Unix epoch.
  using Clock = std::function<long long()>;

  static constexpr size_t kBatchSize = 20;
  // An event is refused while more than this many wait.
  static constexpr size_t kQueueLimit = 1000;
  // This many events admitted within kRateWindowMs switch reporting off.
  static constexpr int kRateGuardEvents = 45;
  static constexpr long long kRateWindowMs = 1000;
  // An event later than this after the previous one schedules a flush.
  static constexpr long long kFlushGapSeconds = 15;
  static constexpr int kDefaultFlushDelayMs = 15000;
  // A failed upload's hold-back doubles at most this many times (15 s up to 120 s).
  static constexpr int kMaxBackoffDoublings = 3;
  static constexpr long kUploadTimeoutSeconds = 20;
  static constexpr long kConfigTimeoutSeconds = 32;
  static constexpr int kConfigAttempts = 2;
  // The uid sampling rate counts users out of this many.
  static constexpr int kUidShares = 10000;
  // Reporting is forced on by adding this to the rates: every draw then succeeds.
  static constexpr int kForcedRateOffset = 10000;
  static constexpr const char* kLocalConfigFileName = "reportConfig.json";

  static QVDataReport* get_instance();

  ~QVDataReport() override;
  QVDataReport(const QVDataReport&) = delete;
  QVDataReport& operator=(const QVDataReport&) = delete;

  // --- QVDataReportInterface ---
  void setSysProperty(QVSysProperty property) override;
  void setNetworkType(const std::string& type) override;
  void reportWithRestEvent(int spend, short code, const std::string& desc,
                           const std::string& method, const std::string& url) override;

  // The debug commands "qv_start_reportdata" (true) and "qv_stop_reportdata" (false): forces
  // reporting on with every event kept, or switches it off, and rewrites the cache so that
  // the next start within its validity keeps the switch.
  virtual void setEnableServer(bool enable);
  // Start-up: takes the configuration manager, empties the queue, starts "reportdataQueue"
  // anew and reads the cached strategy there (fetching one when it is missing or stale).
  // A null manager stops the reporter.
  virtual void setConfigManage(std::shared_ptr<QVConfigManager> configManager);
  // After a server list was loaded: takes the monitoring address and fetches the strategy
  // when one is still needed.
  virtual void fetchConfigInfo();
  // Hands the waiting events to the upload in batches of 20, an error event closing its
  // batch early; a last partial batch is uploaded with `delaytask`, else it waits on.
  virtual void startExecuteTask(bool delaytask);
  // Forgets every waiting event.
  virtual void resetEventQueue();
  // A connection to the message server (an error unless `code` is 200).
  virtual void reportWithMsynConnEvent(int spend, short code, const std::string& desc,
                                       const std::string& deviceId);
  // A login (an error unless `code` is 200).
  virtual void reportWithMsyncUserEvent(int spend, short code, const std::string& desc);
  // A contact or block-list operation (an error unless `code` is 0).
  virtual void reportWithMsyncRosterEvent(QVReportEvent::MsyncRosterType op, int spend,
                                          short code, const std::string& desc);
  // A sent message (an error unless `code` is 0).
  virtual void reportWithMsyncMessageEvent(int spend, short code, const std::string& desc,
                                           const std::string& msgId);

  // The event the rate guard raises; not sampled.
  void reportWithIntegrationErrorEvent();

  // The monitoring address + "/api/v1", or empty when none is known.
  std::string getBaseServerUrl();
  // The strategy address (the encoded application key, then `suffix`) or the upload address
  // (the application key as a path, "/traces", then `suffix`); empty without an address.
  std::string getServiceUrl(ServiceUrlType type, const std::string& suffix);

  // The upload document of a batch, compact JSON: "uid", "sdk_version", "os_version",
  // "network", then "events", oldest first.
  static std::string uploadDocument(const std::list<EventBox>& batch,
                                    const QVSysProperty& property);

  // --- Lifecycle and seams ---

  // Ends the flush timer and the task queue (a running upload or fetch finishes first; a
  // fetch makes no second attempt) and returns to the inert state of a new reporter: no
  // configuration manager, nothing queued, every flag, rate and counter zero, no system
  // property. Tests call it between cases; the client may call it when it goes away.
  void stop();
  // Replaces the clock behind every time the reporter takes (an empty one restores the
  // system clock).
  void setClock(Clock clock);
  // Replaces the 15-second wait of the flush timer; the hold-back after a failed upload
  // scales with it. Values below 1 are ignored.
  void setFlushDelay(int ms);
  // Waits until every task queued on "reportdataQueue" before the call has run; false when
  // `timeout` passed first. True at once without a task queue.
  bool waitForTasks(std::chrono::milliseconds timeout);

  // --- State, for diagnostics and tests ---
  bool enableServer() const { return mEnableServer; }
  bool accountSampled() const { return mAccountSampled; }
  bool needFetchConfig() const { return mNeedFetchConfig; }
  int samplingRateOfUid() const { return mSamplingRateOfUid; }
  double samplingRateOfStatisticEvent() const { return mSamplingRateOfStatisticEvent; }
  double samplingRateOfExceptionalEvent() const { return mSamplingRateOfExceptionalEvent; }
  int forcedRateOffset() const { return mForcedRateOffset; }
  std::deque<EventBox> queuedEvents();
  QVSysProperty sysProperty();
  std::string localConfigPath();
  // The cache text as last read or written.
  std::string localConfig();

 private:
  QVDataReport();

  std::shared_ptr<QVConfigManager> configManager() const;
  long long nowMs() const;
  long long nowSeconds() const { return nowMs() / 1000; }
  // Adds the task to "reportdataQueue"; does nothing without a queue.
  void postTask(std::function<void()> task);
  // Ends the timer and the task queue and empties the queue; the reporter is inactive
  // afterwards.
  void stopThreads();

  // --- Sampling and admission ---
  void accountSampling();
  bool statictisEventSampling() const;
  bool exceptionalEventSampling() const;
  bool eventStateInterceptor(bool isError) const;
  int64_t getEventTs(int spend);
  void eventBoxPackage(QVReportEvent::EventType type, int spend, bool isError, short code,
                       const std::string& desc, std::unordered_map<std::string, std::string> info);
  void eventStatistic(const EventBox& box);
  bool isConnNetwork();

  // --- Flushing and uploads ---
  void startDelayExecuteTask();
  void armTimer(int ms);
  void onTimerElapsed();
  void handOver(const std::list<EventBox>& batch);
  // Puts events taken from the queue back at their place: after the events returned by
  // earlier uploads of the same flush, before everything that arrived since. They are not
  // admitted again: no sampling, rate guard or flush, only the queue limit.
  void putBack(const std::list<EventBox>& batch);
  void reportToServer(const std::list<EventBox>& batch);
  void backOff();

  // --- Sampling strategy (QVDataReportStrategy.cpp) ---
  void getLocalConfig();
  void getConfigInfoWithVersion(const std::string& version, StrategyConfig config);
  void setConfigContent(const std::string& text);
  // setConfigContent without the queue reset; true when one is asked for.
  bool applyConfigContent(const std::string& text);
  void setLocalConfig(StrategyConfig config);
  void writeLocalConfig(int64_t samplingTime, const std::string& strategyText, int interval,
                        int duration);
  // Reporting on with every user and event kept, while a strategy is fetched.
  void setTemporarySampling();
  void clearSampling();

  // Guards the configuration manager pointer, the clock and the flush delay.
  mutable std::mutex mPointerLock;
  std::shared_ptr<QVConfigManager> mConfigManager;
  Clock mClock;
  int mFlushDelayMs = kDefaultFlushDelayMs;

  std::atomic<bool> mEnableServer{false};
  std::recursive_mutex mConfigMutex;
  std::atomic<int> mForcedRateOffset{0};
  std::atomic<bool> mNeedFetchConfig{false};

  // Under mQueueMutex.
  QVSysProperty mSysProperty;
  std::string mBaseServerUrl;

  // Under mFileMutex.
  std::recursive_mutex mFileMutex;
  std::string mLocalConfig;
  std::string mLocalConfigPath;

  std::recursive_mutex mQueueMutex;
  std::deque<EventBox> mEventQueue;
  // How many events at the front of the queue came back from failed uploads since the last
  // flush took the queue.
  size_t mReturnedEvents = 0;
  bool mActive = false;         // between setConfigManage and stop
  bool mUploadHeldBack = false;  // a failed upload waits for its timed retry
  int mUploadFailures = 0;       // in a row
  std::unique_ptr<QVTimer> mDelayTimer;
  int mEventCount = 0;           // admitted since the current rate window began
  long long mDelayBaseTime = 0;  // seconds
  long long mLastEventTime = 0;  // seconds
  long long mRateWindowStart = 0;  // ms

  std::recursive_mutex mSendMutex;
  std::shared_ptr<QVTaskQueue> mTaskQueue;

  std::atomic<bool> mAccountSampled{false};
  // h mod 10000 of the user name's hash, kept apart so that a strategy taken over under the
  // configuration mutex can sample without the queue mutex.
  std::atomic<int> mUidBucket{0};
  std::atomic<int> mSamplingRateOfUid{0};
  std::atomic<double> mSamplingRateOfStatisticEvent{0.0};
  std::atomic<double> mSamplingRateOfExceptionalEvent{0.0};
};

}  // namespace quorvex

#endif  // QUORVEX_QVDATAREPORT_H

/*
 * Decides for each reported operation whether to keep it, queues the kept events and posts them to
 * the server as JSON batches. A report operation passes the sampling check on the caller's thread,
 * is packed into an EventBox and admitted to the queue by eventStatistic(), which also decides
 * whether to flush at once or by timer. A flush cuts the queue into batches and posts each as a
 * task; reportToServer() runs there, and a failed batch returns to the queue while backOff() times
 * the next attempt. Events are accepted only after setConfigManage() has made the reporter active,
 * and uploads also need reporting enabled and a non-empty network type.
 */
#include "QVDataReport.h"

#include <algorithm>
#include <future>
#include <limits>
#include <utility>

#include "QVConfigManager.h"
#include "QVChatConfigs.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVTaskQueue.h"
#include "QVTimeUtil.h"
#include "QVTimer.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

const char* const kErrorEvent = "error";
const char* const kStatsEvent = "stats";
const char* const kReportQueueName = "reportdataQueue";
const char* const kUploadHeader = "Content-Type:application/json";
// The largest 32-bit int. Dividing a draw by it gives a fraction that the sampling methods stretch
// to a scale of 0 to 10.
constexpr int kRandomRange = 2147483647;

QVLog* mainLog() { return QVLog::getInstance(0); }

}  // namespace

// The function-local static is built by the first caller, with the language making concurrent
// first calls wait, and is destroyed at process exit.
QVDataReport* QVDataReport::get_instance() {
  static QVDataReport instance;
  return &instance;
}

QVDataReport::QVDataReport() = default;

// Tasks and the timer callback capture `this`, so both threads must have ended before the members
// are destroyed.
QVDataReport::~QVDataReport() { stop(); }

// --- Lifecycle ---

void QVDataReport::setConfigManage(std::shared_ptr<QVConfigManager> configManager) {
  if (!configManager) {
    mainLog()->getErrorLogStream() << "setConfigManage(): no configuration manager";
    stop();
    return;
  }
  // The previous queue goes first, so that nothing it still runs acts on the new start.
  stopThreads();
  {
    std::lock_guard<std::mutex> lock(mPointerLock);
    mConfigManager = configManager;
  }
  mEnableServer = false;
  {
    std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
    mNeedFetchConfig = false;
    mForcedRateOffset = 0;
  }
  {
    std::lock_guard<std::recursive_mutex> fileLock(mFileMutex);
    // Set before getLocalConfig() is posted below, since that task runs on another thread and
    // needs the path of the new start.
    mLocalConfigPath = configManager->workPath() + "/" + kLocalConfigFileName;
  }
  const auto configs = configManager->getChatConfigs();
  {
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    mEventQueue.clear();
    mReturnedEvents = 0;
    mUploadHeldBack = false;
    mUploadFailures = 0;
    // Reopens eventStatistic(), putBack() and armTimer(), which all return early while the
    // reporter is inactive.
    mActive = true;
    if (configs) mSysProperty.osVersion = configs->getOsVersion();
    mSysProperty.sdkVersion = configManager->sdkVersion();
  }
  {
    std::lock_guard<std::recursive_mutex> sendLock(mSendMutex);
    mTaskQueue = QVTaskQueue::create(1, kReportQueueName);
  }
  // Posted last, once flags, path, queue and system property belong to the new start, so the task
  // cannot meet values of the previous one.
  postTask([this] { getLocalConfig(); });
}

void QVDataReport::stop() {
  // The threads end before any state is cleared; a task still running could otherwise write into
  // fields that were just reset.
  stopThreads();
  {
    std::lock_guard<std::mutex> lock(mPointerLock);
    mConfigManager.reset();
  }
  mEnableServer = false;
  mAccountSampled = false;
  {
    std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
    mNeedFetchConfig = false;
    mForcedRateOffset = 0;
    clearSampling();
  }
  {
    std::lock_guard<std::recursive_mutex> fileLock(mFileMutex);
    mLocalConfig.clear();
    mLocalConfigPath.clear();
  }
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  mSysProperty = QVSysProperty();
  mBaseServerUrl.clear();
  mUidBucket = 0;
  mUploadHeldBack = false;
  mUploadFailures = 0;
  mEventCount = 0;
  mDelayBaseTime = 0;
  mLastEventTime = 0;
  mRateWindowStart = 0;
}

// Ends the timer first and the task queue second, because a timer callback posts tasks. Each
// pointer is moved out under its lock and destroyed outside it: destruction waits for running
// work, and that work takes the same locks.
void QVDataReport::stopThreads() {
  mEnableServer = false;
  std::unique_ptr<QVTimer> timer;
  {
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    // Cleared under the same lock that gives up the timer, so armTimer() cannot create a new one
    // afterwards.
    mActive = false;
    timer = std::move(mDelayTimer);
  }
  // Outside the locks: a timer run that is under way wants the send mutex to finish.
  timer.reset();
  std::shared_ptr<QVTaskQueue> queue;
  {
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    mEventQueue.clear();
    mReturnedEvents = 0;
    std::lock_guard<std::recursive_mutex> sendLock(mSendMutex);
    // From here on postTask() finds no queue and drops what it is given.
    queue = std::move(mTaskQueue);
  }
  // Waits for a running upload or fetch, which finds the reporter inactive and ends.
  queue.reset();
}

void QVDataReport::setClock(Clock clock) {
  std::lock_guard<std::mutex> lock(mPointerLock);
  mClock = std::move(clock);
}

void QVDataReport::setFlushDelay(int ms) {
  if (ms < 1) return;
  std::lock_guard<std::mutex> lock(mPointerLock);
  mFlushDelayMs = ms;
}

bool QVDataReport::waitForTasks(std::chrono::milliseconds timeout) {
  // Shared with the marker task, because the wait may time out and return while the marker is
  // still queued; the promise must outlive this call.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  {
    std::lock_guard<std::recursive_mutex> sendLock(mSendMutex);
    if (!mTaskQueue) return true;
    // Works as a marker: the queue runs its tasks in order, so once this one has run, those added
    // earlier have run too. It is added directly rather than through postTask(), which would not
    // tell whether a queue exists.
    mTaskQueue->addTask([done] { done->set_value(); });
  }
  return finished.wait_for(timeout) == std::future_status::ready;
}

std::shared_ptr<QVConfigManager> QVDataReport::configManager() const {
  std::lock_guard<std::mutex> lock(mPointerLock);
  return mConfigManager;
}

long long QVDataReport::nowMs() const {
  // The clock is copied and then called without the lock. The mutex is not recursive, so a clock
  // that called back into setClock() would otherwise block itself.
  Clock clock;
  {
    std::lock_guard<std::mutex> lock(mPointerLock);
    clock = mClock;
  }
  return clock ? clock() : QVTimeUtil::intTimestamp();
}

void QVDataReport::postTask(std::function<void()> task) {
  std::lock_guard<std::recursive_mutex> sendLock(mSendMutex);
  if (mTaskQueue) mTaskQueue->addTask(std::move(task));
}

// --- State ---

std::deque<QVDataReport::EventBox> QVDataReport::queuedEvents() {
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  return mEventQueue;
}

QVDataReportInterface::QVSysProperty QVDataReport::sysProperty() {
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  return mSysProperty;
}

// --- Facts of the client ---

void QVDataReport::setSysProperty(QVSysProperty property) {
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  // An empty field means "unchanged": {"alice", "", "", ""} sets the user name and keeps versions
  // and network as they were.
  if (!property.uid.empty()) mSysProperty.uid = property.uid;
  if (!property.sdkVersion.empty()) mSysProperty.sdkVersion = property.sdkVersion;
  if (!property.osVersion.empty()) mSysProperty.osVersion = property.osVersion;
  if (!property.network.empty()) mSysProperty.network = property.network;
  if (property.uid.empty()) return;
  // Maps the name to a bucket from 0 to 9999; a hash of 1234567 gives 4567. accountSampling() then
  // takes the user in when the bucket is below the uid rate, so a rate of 500 covers buckets 0 to
  // 499, five percent, and a rate of 0 covers nobody.
  mUidBucket = static_cast<int>(std::hash<std::string>()(mSysProperty.uid) % kUidShares);
  accountSampling();
}

void QVDataReport::setNetworkType(const std::string& type) {
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  if (type == mSysProperty.network) return;
  mSysProperty.network = type;
  // An empty type means no network, so nothing is sent then. Otherwise only full batches and those
  // closed by an error leave; a partial batch stays queued.
  if (mEnableServer && !type.empty() && !mEventQueue.empty()) startExecuteTask(false);
}

bool QVDataReport::isConnNetwork() {
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  return !mSysProperty.network.empty();
}

// --- Sampling ---

void QVDataReport::accountSampling() { mAccountSampled = mUidBucket < mSamplingRateOfUid; }

// The rate lives on a scale of 0 to 10 and the draw is scaled to match. A draw of half the range
// becomes about 5.0 and passes at a rate of 5 or more; a rate of 10 keeps everything and 2.5 about
// a quarter.
bool QVDataReport::statictisEventSampling() const {
  const int r = QVUtil::getRandom(kRandomRange);
  return mSamplingRateOfStatisticEvent >= r / static_cast<double>(kRandomRange) * 10.0;
}

// The same draw against the rate for errors. The rate guard in eventStatistic() sets that rate to
// -1, which loses to any draw of zero or more.
bool QVDataReport::exceptionalEventSampling() const {
  const int r = QVUtil::getRandom(kRandomRange);
  return mSamplingRateOfExceptionalEvent >= r / static_cast<double>(kRandomRange) * 10.0;
}

// True means the event is kept. The report operations ask before building anything, so a dropped
// event costs no string copies and no lock.
bool QVDataReport::eventStateInterceptor(bool isError) const {
  if (!mEnableServer || !mAccountSampled) return false;
  return isError ? exceptionalEventSampling() : statictisEventSampling();
}

// --- Report operations ---

void QVDataReport::reportWithRestEvent(int spend, short code, const std::string& desc,
                                       const std::string& method, const std::string& url) {
  // Only 200 is a success here. The outcome chooses the sampling rate and the event type, and an
  // admitted error also triggers a flush.
  const bool isError = code != 200;
  if (!eventStateInterceptor(isError)) return;
  mainLog()->getDebugLogStream() << "reportWithRestEvent() code : " << code
                                 << " reqUrl : " << url;
  eventBoxPackage(QVReportEvent::REST, spend, isError, code, desc,
                  {{"req_method", method}, {"req_url", url}});
}

void QVDataReport::reportWithMsyncMessageEvent(int spend, short code, const std::string& desc,
                                               const std::string& msgId) {
  // Message and roster operations use 0 for success, unlike the REST, login and connection
  // operations, which use 200.
  const bool isError = code != 0;
  if (!eventStateInterceptor(isError)) return;
  mainLog()->getDebugLogStream() << "reportWithMsyncMessageEvent() messageId : " << msgId;
  eventBoxPackage(QVReportEvent::MSYNC_MESSAGE, spend, isError, code, desc,
                  {{"msg_id", msgId}});
}

void QVDataReport::reportWithMsyncRosterEvent(QVReportEvent::MsyncRosterType op, int spend,
                                              short code, const std::string& desc) {
  const bool isError = code != 0;
  if (!eventStateInterceptor(isError)) return;
  // The event object is built only to turn the enum value into its name.
  const std::string opName = std::make_shared<QVReportEvent>(op)->mEventName;
  mainLog()->getDebugLogStream() << "reportWithMsyncRosterEvent() rosterEventType : " << opName;
  eventBoxPackage(QVReportEvent::MSYNC_ROSTER, spend, isError, code, desc,
                  {{"op_type", opName}});
}

void QVDataReport::reportWithMsyncUserEvent(int spend, short code, const std::string& desc) {
  const bool isError = code != 200;
  if (!eventStateInterceptor(isError)) return;
  mainLog()->getDebugLogStream() << "reportWithMsyncUserEvent()";
  eventBoxPackage(QVReportEvent::MSYNC_LOGIN, spend, isError, code, desc, {});
}

void QVDataReport::reportWithMsynConnEvent(int spend, short code, const std::string& desc,
                                           const std::string& deviceId) {
  const bool isError = code != 200;
  if (!eventStateInterceptor(isError)) return;
  mainLog()->getDebugLogStream() << "reportWithMsynConnEvent() devideid : " << deviceId;
  eventBoxPackage(QVReportEvent::MSYNC_CONN_IM, spend, isError, code, desc,
                  {{"device_id", deviceId}});
}

// Skips eventStateInterceptor(), so it is recorded whatever the rates say; the admission checks in
// eventStatistic() still apply to it.
void QVDataReport::reportWithIntegrationErrorEvent() {
  mainLog()->getDebugLogStream() << "reportWithIntegrationErrorEvent()";
  const std::string name =
      std::make_shared<QVReportEvent>(QVReportEvent::INTEGRATION_SDK_ERROR)->mEventName;
  eventBoxPackage(QVReportEvent::INTEGRATION_SDK_ERROR, 0, true, 400, name, {});
}

int64_t QVDataReport::getEventTs(int spend) {
  const long long now = nowMs();
  mainLog()->getDebugLogStream() << "now: " << now << " spendtime: " << spend;
  // The operation is reported when it ends, so its start is found by subtraction: at 10000 ms with
  // 250 ms spent, the event is stamped 9750.
  return now - spend;
}

void QVDataReport::eventBoxPackage(QVReportEvent::EventType type, int spend, bool isError,
                                   short code, const std::string& desc,
                                   std::unordered_map<std::string, std::string> info) {
  EventBox box;
  box.type = type;
  box.info = std::move(info);
  box.eventName = std::make_shared<QVReportEvent>(type)->mEventName;
  box.eventType = isError ? kErrorEvent : kStatsEvent;
  box.ts = getEventTs(spend);
  box.spendTime = spend;
  box.resultCode = code;
  box.resultDesc = desc;
  eventStatistic(box);
}

// --- Admission ---

void QVDataReport::eventStatistic(const EventBox& box) {
  // Held for the whole admission. The mutex is recursive because the helpers called below lock it
  // again.
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  if (!mActive) return;
  const size_t waiting = mEventQueue.size();
  // The comparison is strict, so an event arriving at exactly 1000 waiting still enters. A refusal
  // also zeroes the count, which makes the next admitted event open a new rate window.
  if (waiting > kQueueLimit) {
    mainLog()->getErrorLogStream() << "too manay cached events ! eventCount : " << waiting;
    mEventCount = 0;
    return;
  }
  const long long now = nowMs();
  if (mEventCount == 0) mRateWindowStart = now;
  // With nothing waiting there is no earlier event to measure from, so the gap for this one
  // becomes 0 and no timer is armed.
  if (mEventQueue.empty()) mDelayBaseTime = now / 1000;
  // Without a server address at most 19 events are kept, one short of a batch; later ones are
  // dropped, not the older ones.
  if (mBaseServerUrl.empty() && waiting >= kBatchSize - 1) {
    mainLog()->getErrorLogStream() << "service url is empty ! ";
    return;
  }
  mEventQueue.push_back(box);
  {
    std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
    if (mNeedFetchConfig) {
      // Held until a strategy is known; a full batch means none is coming in time.
      if (mEventQueue.size() >= kBatchSize) {
        mainLog()->getErrorLogStream()
            << "report config params needs to be update ! fetchConfig : " << mNeedFetchConfig;
        // Later report operations now stop at eventStateInterceptor(), while the events already
        // queued stay where they are.
        mEnableServer = false;
      }
      return;
    }
  }
  mEventCount += 1;
  // Must be set before startDelayExecuteTask(), which compares it with the base time.
  mLastEventTime = now / 1000;
  startDelayExecuteTask();
  const bool connected = isConnNetwork();
  if (connected && (mEventQueue.size() >= kBatchSize || box.eventType == kErrorEvent)) {
    startExecuteTask(false);
  }
  // The rate is checked on admissions 45, 90 and so on, and only with a network. If the 45th event
  // comes 1200 ms after the window opened, counting restarts; if it comes after 600 ms, reporting
  // is switched off below.
  if (!connected || mEventCount % kRateGuardEvents != 0) return;
  if (nowMs() - mRateWindowStart >= kRateWindowMs) {
    mEventCount = 0;
    return;
  }
  mainLog()->getErrorLogStream() << "event rate too fast, integration sdk error !";
  // Must come before the flag is cleared, since its flush needs reporting enabled. It re-enters
  // eventStatistic() with the count going from 45 to 46, which is no multiple of 45, so the guard
  // does not fire again.
  reportWithIntegrationErrorEvent();
  mSamplingRateOfExceptionalEvent = -1.0;
  mEnableServer = false;
}

// --- Flushing ---

void QVDataReport::startExecuteTask(bool delaytask) {
  mainLog()->getDebugLogStream() << "startExecuteTask() delaytask : " << delaytask;
  // Kept until the queue has been cut up. An upload task takes this mutex first, so it cannot put
  // events back halfway through.
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  const bool connected = isConnNetwork();
  if (!mEnableServer || mEventQueue.empty() || !connected) {
    mainLog()->getDebugLogStream()
        << "not enable or empty queue or no network  mEnableServer : " << mEnableServer
        << " eventQueueEmpty : " << mEventQueue.empty() << " connNetwork : " << connected;
    return;
  }
  if (mUploadHeldBack) {
    mainLog()->getDebugLogStream()
        << "startExecuteTask() an upload failed, the events wait for its retry";
    return;
  }
  std::list<EventBox> batch;
  while (!mEventQueue.empty()) {
    batch.push_back(std::move(mEventQueue.front()));
    mEventQueue.pop_front();
    // With 45 statistics events waiting, two batches of 20 are handed over and 5 remain. An error
    // in third place closes a batch of 3.
    if (batch.back().eventType == kErrorEvent || batch.size() == kBatchSize) {
      handOver(batch);
      batch.clear();
    }
  }
  mReturnedEvents = 0;
  if (batch.empty()) return;
  if (delaytask) {
    handOver(batch);
  } else {
    putBack(batch);
  }
}

// Reaches only events still queued. Batches already handed over are uploaded regardless, and may
// return here if that fails.
void QVDataReport::resetEventQueue() {
  mainLog()->getDebugLogStream() << "resetEventQueue() mEnableServer : " << mEnableServer;
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  mEventQueue.clear();
  mReturnedEvents = 0;
}

void QVDataReport::handOver(const std::list<EventBox>& batch) {
  // The task holds its own copy of the batch, so the caller may clear the list at once.
  postTask([this, batch] { reportToServer(batch); });
}

void QVDataReport::putBack(const std::list<EventBox>& batch) {
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  if (!mActive) return;
  // Keeps the insertion point inside the deque; an iterator past its end would be undefined
  // behaviour.
  mReturnedEvents = std::min(mReturnedEvents, mEventQueue.size());
  for (const EventBox& box : batch) {
    if (mEventQueue.size() > kQueueLimit) {
      mainLog()->getErrorLogStream()
          << "too manay cached events ! eventCount : " << mEventQueue.size();
      // The box is dropped, and the loop goes on so that each lost event is logged.
      continue;
    }
    // The insertion point advances with each box, so a batch keeps its own order: at a count of 20
    // the next box goes to index 20 and the one after it to 21.
    mEventQueue.insert(mEventQueue.begin() + static_cast<std::ptrdiff_t>(mReturnedEvents), box);
    mReturnedEvents += 1;
  }
}

void QVDataReport::startDelayExecuteTask() {
  // Example with a base of 100 s: an event at 110 s only moves the base to 110, while one at 130 s
  // leaves a gap of 20 s and arms the timer.
  if (mLastEventTime - mDelayBaseTime <= kFlushGapSeconds || mUploadHeldBack) {
    // Within a burst; or a failed upload's retry is already timed and flushes everything.
    mDelayBaseTime = mLastEventTime;
    return;
  }
  mainLog()->getDebugLogStream() << "startDelayExecuteTask()";
  // Points to when the flush is due, not to the event: after an event at 130 s the base is 145, so
  // another at 135 s gives a negative gap and does not restart the timer.
  mDelayBaseTime = mLastEventTime + kFlushGapSeconds;
  int delay;
  {
    std::lock_guard<std::mutex> lock(mPointerLock);
    delay = mFlushDelayMs;
  }
  armTimer(delay);
}

void QVDataReport::armTimer(int ms) {
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  // Checked under the queue mutex, so a late backOff() cannot bring a timer back after
  // stopThreads() has taken it.
  if (!mActive) return;
  auto callback = [this](QVTimer::Result result) {
    if (result == QVTimer::TIMEOUT) onTimerElapsed();
  };
  if (mDelayTimer) {
    mDelayTimer->start(ms, callback, false);
  } else {
    mDelayTimer.reset(new QVTimer(ms, callback, false));
  }
}

void QVDataReport::onTimerElapsed() {
  mainLog()->getDebugLogStream() << "delay to reconnect";
  // The flush runs on the task queue: restarting the timer waits for a callback under way,
  // and it is restarted under the queue mutex, which this callback must therefore not take.
  postTask([this] {
    {
      std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
      // Lifted before the flush, because startExecuteTask() returns at once while it is set.
      // Passing true then sends a partial batch too.
      mUploadHeldBack = false;
    }
    startExecuteTask(true);
  });
}

// --- Uploads ---

void QVDataReport::reportToServer(const std::list<EventBox>& batch) {
  mainLog()->getDebugLogStream() << "reportToServer()";
  QVSysProperty property;
  {
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    if (mUploadHeldBack) {
      // An earlier batch of the same flush failed: no request until the timed retry.
      putBack(batch);
      return;
    }
    // Copied so that the document is built and the request performed without the queue mutex;
    // report operations need that mutex and would wait out the request.
    property = mSysProperty;
  }
  const std::string url = getServiceUrl(REPORT_URL, "");
  // No address is not counted as a failed upload: the events go back without a hold, and a later
  // flush may try again.
  if (url.empty()) {
    putBack(batch);
    return;
  }
  const std::string json = uploadDocument(batch, property);
  QVVector<std::string> headers;
  headers.push_back(kUploadHeader);
  QVHttpRequest request(url, headers, QVMap<std::string, QVAttributeValue>(),
                        kUploadTimeoutSeconds);
  request.setBodyJsonStr(json);
  std::string body;
  const long status = request.performWithMethod(body, "POST");
  if (QVConfigManager::isSuccessStatus(status)) {
    mainLog()->getDebugLogStream() << "datareport return code : " << status << "  response : "
                                   << body << " and error desc: " << request.getErrorDesc();
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    // One success ends the streak, so the next failure starts again from the shortest delay.
    mUploadFailures = 0;
    return;
  }
  mainLog()->getErrorLogStream() << "datareport request data not correct code : " << status
                                 << "  datajson : " << json;
  // Held across both calls, so that no flush can take the returned events before backOff() sets
  // the hold.
  std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
  putBack(batch);
  backOff();
}

// The caller must hold the queue mutex, which guards the failure count and the hold flag.
void QVDataReport::backOff() {
  if (!mActive) return;
  mUploadFailures += 1;
  mUploadHeldBack = true;
  long long delay;
  {
    std::lock_guard<std::mutex> lock(mPointerLock);
    delay = mFlushDelayMs;
  }
  // With the default 15000 ms, failures one to four give 15000, 30000, 60000 and 120000 ms; later
  // ones stay at 120000 because the shift is capped at 3.
  delay <<= std::min(mUploadFailures - 1, kMaxBackoffDoublings);
  // The shift is done in long long, then limited to what the timer's int can hold: a flush delay
  // of 2000000000 ms doubled once would be 4000000000 and becomes 2147483647.
  delay = std::min<long long>(delay, std::numeric_limits<int>::max());
  mainLog()->getWarningLogStream() << "reportToServer(): upload failed " << mUploadFailures
                                   << " time(s) in a row, next attempt in " << delay << " ms";
  armTimer(static_cast<int>(delay));
}

}  // namespace quorvex

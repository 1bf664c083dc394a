/*
 * Keeps the server lists that hosts are picked from and refreshes them when their validity runs
 * out. checkDNS() decides between the lists in memory, the saved file and a download; a download
 * tries HTTP first and then, if allowed, the TCP resolvers. Each source goes through
 * parseDnsServer(), which has QVDNSListFormat read the text and stores the result in mDnsConfig;
 * the lists are then shuffled and their rotation restarted. mLock guards lists, indexes and
 * settings, g_mutex the list file's contents, and mDownloadLock admits one download at a time. A
 * private deployment takes its hosts from the chat configuration instead.
 */
#include "QVDNSManager.h"

#include <utility>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSListFormat.h"
#include "ConnectionTCPClient.h"
#include "QVDataReport.h"
#include "QVFileCompressor.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVSemaphoreTracker.h"
#include "QVStringUtil.h"
#include "QVTaskQueue.h"
#include "QVTimeUtil.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

std::shared_ptr<QVError> error(int code, const std::string& description = "") {
  return std::make_shared<QVError>(code, description);
}

// The service's server-list host; a deployment of its own replaces these with setSettings().
const char* const kDefaultListHost = "dns.quorvex.im";
const char* const kFallbackListAddress = "198.51.100.20";
const char* const kSecondListAddress = "198.51.100.21";
constexpr int kDefaultTcpResolverPort = 2020;

}  // namespace

// One lock for all instances, since several managers may use the same list file.
std::recursive_mutex QVDNSManager::g_mutex;

// Holds the download lock for one whole download and marks the thread running it, so that a
// rotation inside that download does not start another one.
class QVDNSManager::DownloadScope {
 public:
  // The lock is taken in the initializer list, before the owner is recorded. Since mDownloadLock
  // is a plain mutex, a thread already running a download must not create a second scope: it would
  // wait for itself. Callers check downloadRunsOnThisThread() first.
  explicit DownloadScope(QVDNSManager& manager)
      : mManager(manager), mLock(manager.mDownloadLock) {
    mManager.mDownloadOwner = std::this_thread::get_id();
  }
  // The body runs before mLock is destroyed, so the owner is cleared while the lock is still held
  // and cannot wipe out the mark of the next download.
  ~DownloadScope() { mManager.mDownloadOwner = std::thread::id(); }
  DownloadScope(const DownloadScope&) = delete;
  DownloadScope& operator=(const DownloadScope&) = delete;

 private:
  QVDNSManager& mManager;
  std::lock_guard<std::mutex> mLock;
};

// --- Records ---

void QVDNSManager::DNSConfig::reset() {
  // validBefore is not touched here; getDnsListFromLocal() clears it through resetValidity() when
  // the saved list fails.
  deployName.clear();
  fileVersion.clear();
  for (QVVector<Host>& list : hosts) list.clear();
}

int QVDNSManager::QVServingConfig::servingType() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mServingType;
}

int QVDNSManager::QVServingConfig::idleSeconds() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mIdleSeconds;
}

int QVDNSManager::QVServingConfig::delaySeconds() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mDelaySeconds;
}

void QVDNSManager::QVServingConfig::reset() {
  set(NORMAL, kDefaultDelaySeconds, kDefaultIdleSeconds);
}

void QVDNSManager::QVServingConfig::set(int servingType, int delaySeconds, int idleSeconds) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mServingType = servingType;
  mDelaySeconds = delaySeconds;
  mIdleSeconds = idleSeconds;
}

// Returns a copy taken in one step, so the mobile and wifi intervals belong to the same update.
QVDNSManager::QVHeartbeatConfig::Values QVDNSManager::QVHeartbeatConfig::values() const {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mValues;
}

void QVDNSManager::QVHeartbeatConfig::set(const Values& values) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mValues = values;
}

void QVDNSManager::QVHeartbeatConfig::reset() { set(Values()); }

QVDNSManager::Settings QVDNSManager::defaultSettings() {
  Settings settings;
  const std::string path = kResolverListPath;
  settings.defaultUrl = std::string("http://") + kDefaultListHost + path;
  settings.secureDefaultUrl = std::string("https://") + kDefaultListHost + path;
  settings.fallbackUrl = std::string("http://") + kFallbackListAddress + path;
  // The first entry matters: getDnsListFromTCPServer() starts with it when the list offers no
  // current TCP resolver.
  settings.builtInTcpResolvers = {
      Host(kDefaultListHost, kFallbackListAddress, kDefaultTcpResolverPort, ""),
      Host(kDefaultListHost, kSecondListAddress, kDefaultTcpResolverPort, "")};
  settings.tcpResolverPort = kDefaultTcpResolverPort;
  return settings;
}

// --- Lifecycle ---

QVDNSManager::QVDNSManager(QVConfigManager* configManager)
    : mConfigManager(configManager),
      mSettings(defaultSettings()),
      mTaskQueue(QVTaskQueue::create(1, "TcpDnsTaskQueue")),
      mSemaphoreTracker(std::make_shared<QVSemaphoreTracker>()) {
  // mConfigManager may be null, here and in the other methods; the list file then lies in the
  // current folder.
  std::string workFolder = mConfigManager != nullptr ? mConfigManager->workPath() : "";
  // An empty work folder is the current folder, as in the folder layout, never the root.
  if (workFolder.empty()) workFolder = ".";
  mWorkFolder = workFolder;
  mListFilePath = workFolder + "/" + kListFileName;
}

QVDNSManager::~QVDNSManager() {
  mTaskQueue->clearTask();
  mTaskQueue.reset();
  mSemaphoreTracker->removeAll();
}

void QVDNSManager::setSettings(const Settings& settings) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mSettings = settings;
}

// Returned by value, so a caller works with one consistent set even if setSettings() runs
// meanwhile.
QVDNSManager::Settings QVDNSManager::settings() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mSettings;
}

// --- Handing out hosts ---

std::shared_ptr<QVError> QVDNSManager::getHost(QVHostType type, Host& host, int index) {
  mainLog()->getDebugLogStream() << "QVDNSManager::getHost: type: " << type;
  if (isPrivateDeployment()) return getPrivateHost(type, host);
  if (mServingConfig.servingType() == QVServingConfig::DISABLED) {
    mainLog()->getErrorLogStream() << "QVDNSManager::getCurrentHost: Serving is disabled";
    return error(QVError::SERVING_DISABLED);
  }
  if (!isValidType(type)) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mDnsConfig.validBefore == -1) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
    // mLock is taken first and the list's own lock second, here as in resolverUrl(),
    // getHttpsRestHost() and hosts(); code that nested them the other way round could deadlock
    // with these.
    QVVector<Host>& list = mDnsConfig.hosts[type];
    // Both the current index and the one asked for are checked against the list as it is
    // now: another thread may just have replaced it with a shorter one.
    synchronize(list, [&] {
      const int count = static_cast<int>(list.size());
      if (mIndexes[type] < count && index >= 0 && index < count) host = list[index];
    });
  }
  mainLog()->getLogStream() << "current host: domain: " << host.getAddress()
                            << " port: " << host.port;
  if (host.getAddress().empty()) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  return error(QVError::NO_ERROR);
}

std::shared_ptr<QVError> QVDNSManager::getCurrentHost(QVHostType type, Host& host,
                                                      bool checkDns) {
  mainLog()->getDebugLogStream() << "QVDNSManager::getCurrentHost: type: " << type;
  if (isPrivateDeployment()) return getPrivateHost(type, host);
  // Must come before the index is read, since a refresh can shuffle the list and set the index
  // back to 0.
  if (checkDns) checkDNS();
  if (!isValidType(type)) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  return getHost(type, host, currentIndex(type));
}

// Moves the shared index on, so later getCurrentHost() calls see the new host too, on other
// threads as well. With 3 hosts the index goes 0, 1, 2; the next step gives 3, which wraps to 0
// and counts as having tried them all, so a new list is fetched first.
std::shared_ptr<QVError> QVDNSManager::getNextAvailableHost(QVHostType type, Host& host,
                                                            bool checkDns) {
  mainLog()->getDebugLogStream() << "QVDNSManager::getNextAvailableHost: type: " << type;
  if (isPrivateDeployment()) return getPrivateHost(type, host);
  if (checkDns) checkDNS();
  if (!isValidType(type)) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  bool triedAll = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mDnsConfig.validBefore == -1) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
    int& index = mIndexes[type];
    ++index;
    if (index >= static_cast<int>(mDnsConfig.hosts[type].size())) {
      index = 0;
      triedAll = true;
    }
  }
  // Decided under mLock but acted on after this method has released it: a download can take long,
  // and holding the lock would keep other threads from reading hosts.
  if (triedAll) {
    mainLog()->getLogStream() << "tried all candidates, download again";
    if (downloadRunsOnThisThread()) {
      // Inside a download (its TCP resolver rotation): a download of its own would nest
      // without end while every resolver keeps failing, so start over with the first entry.
      mainLog()->getLogStream() << "a download is running: start over with the first candidate";
    } else {
      const auto downloaded = getDnsListFromServer();
      if (downloaded->mErrorCode != QVError::NO_ERROR) return downloaded;
    }
  }
  // Read afresh, because a download has put new lists in place and randomOffer() has restarted the
  // rotation.
  const int index = currentIndex(type);
  mainLog()->getDebugLogStream() << "QVDNSManager::getNextAvailableHost: new index: " << index;
  return getHost(type, host, index);
}

std::shared_ptr<QVError> QVDNSManager::getPrivateHost(QVHostType type, Host& host) {
  const auto configs = chatConfigs();
  if (!configs) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  QVChatPrivateConfigs* privateConfigs = configs->privateConfigs();
  switch (type) {
    case RESOLVER:
      host.ip = privateConfigs->resolverServer();
      break;
    case MSYNC_IM:
      host.ip = privateConfigs->chatServer();
      host.port = privateConfigs->chatPort();
      break;
    case REST: {
      const std::string text = privateConfigs->restServer();
      std::lock_guard<std::recursive_mutex> lock(mLock);
      // Parsed again whenever the configured text changes: a new text that happens to be
      // part of the old address ("rest.example" after "rest.example:8080") is a change too.
      if (mPrivateRestHost.ip.empty() || text != mPrivateRestText) {
        mPrivateRestHost = parsePrivateRest(text);
        mPrivateRestText = text;
      }
      host.ip = mPrivateRestHost.ip;
      host.protocol = mPrivateRestHost.protocol;
      host.port = mPrivateRestHost.port;
      break;
    }
    default:
      // A private deployment has no TCP resolvers and no monitoring servers.
      break;
  }
  if (host.getAddress().empty()) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  return error(QVError::NO_ERROR);
}

QVDNSManager::Host QVDNSManager::parsePrivateRest(const std::string& text) const {
  Host parsed;
  std::string rest = text;
  if (rest.find("http") != std::string::npos) {
    if (rest.find("https://") != std::string::npos) {
      parsed.protocol = "https";
      rest.erase(0, 8);
    } else if (rest.find("http://") != std::string::npos) {
      parsed.protocol = "http";
      rest.erase(0, 7);
    }
  }
  if (rest.find(':') == std::string::npos) {
    parsed.ip = rest;
    return parsed;
  }
  std::vector<std::string> pieces;
  QVStringUtil::split(rest, ":", pieces);
  if (pieces.size() == 2) {
    parsed.ip = pieces[0];
    parsed.port = QVStringUtil::convertFromString<int>(pieces[1]);
  }
  return parsed;
}

// Searches from the current REST index and wraps round the end of the list. With 4 hosts and index
// 2, `next` false tries 2, 3, 0, 1 and `next` true tries 3, 0, 1, so the current host is not
// offered again. The index moves only when an https host is found.
std::shared_ptr<QVError> QVDNSManager::getHttpsRestHost(Host& host, bool next, bool checkDns) {
  if (isPrivateDeployment()) {
    // Filled in a local host first, so that the caller's one stays unchanged on failure.
    Host privateHost;
    const auto result = getPrivateHost(REST, privateHost);
    if (result->mErrorCode == QVError::NO_ERROR) {
      host = privateHost;
      return result;
    }
    mainLog()->getDebugLogStream() << "QVDNSManager::getHttpsRestHost error";
    return error(QVError::GENERAL_ERROR);
  }
  if (checkDns) checkDNS();
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (mDnsConfig.validBefore == -1) return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  bool found = false;
  QVVector<Host>& list = mDnsConfig.hosts[REST];
  synchronize(list, [&] {
    const int count = static_cast<int>(list.size());
    const int base = mIndexes[REST];
    if (base >= count) return;
    for (int i = next ? 1 : 0; i < count; ++i) {
      const int index = (base + i) % count;
      if (QVStringUtil::lowercaseString(list[index].getProtocol()) != "https") continue;
      host = list[index];
      mIndexes[REST] = index;
      found = true;
      return;
    }
  });
  return error(found ? QVError::NO_ERROR : QVError::SERVER_CONFIGS_UNAVAILABLE);
}

// --- Keeping the list ---

void QVDNSManager::checkDNS() {
  mainLog()->getDebugLogStream() << "QVSessionManager::checkDNS()";
  if ((mConfigManager != nullptr && mConfigManager->sandbox()) || isPrivateDeployment()) {
    mainLog()->getDebugLogStream() << "QVSessionManager::checkDNS(), dns is not enabled";
    return;
  }
  const long long current = now();
  // Sources are tried from cheapest to dearest: the lists in memory, the saved file if its stored
  // time has not passed, then a download. No error is returned; callers notice a failure from
  // validBefore being -1 or from an empty list.
  if (isListValid(current)) return;
  std::string savedTime;
  if (mConfigManager != nullptr) mConfigManager->getConfig(CONFIG_KEY_DNS_TIME, savedTime);
  mainLog()->getDebugLogStream() << "valid_time: " << savedTime;
  if (savedTime.empty() || savedTime == "-1") {
    mainLog()->getLogStream() << "no saved dns list, download it";
    downloadUnlessValid();
    return;
  }
  const long long savedValidBefore = QVStringUtil::convertFromString<long long>(savedTime);
  mainLog()->getDebugLogStream() << "current time: " << current;
  mainLog()->getDebugLogStream() << "validBefore: " << savedValidBefore;
  if (savedValidBefore < current) {
    mainLog()->getDebugLogStream() << "QVSessionManager::checkDNS(), expired, download again";
    downloadUnlessValid();
    return;
  }
  mainLog()->getDebugLogStream() << "QVSessionManager::checkDNS(), use local dnsconfig file";
  if (getDnsListFromLocal()->mErrorCode != QVError::NO_ERROR) {
    // The saved list is gone or unusable, and its validity with it: fetch a new one now
    // rather than answer "no host" until the saved time runs out.
    downloadUnlessValid();
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Parsing does not set the validity, so the time stored with the file is put in force here,
    // once the lists are filled.
    mDnsConfig.validBefore = savedValidBefore;
  }
  mainLog()->getDebugLogStream() << "checkDNS finished";
}

std::shared_ptr<QVError> QVDNSManager::getDnsListFromLocal() {
  mainLog()->getDebugLogStream() << "getDnsListFromLocal()";
  std::shared_ptr<QVError> result;
  if (!QVPathUtil::isFileExist(mListFilePath)) {
    result = error(QVError::FILE_NOT_FOUND);
  } else {
    result = parseDnsServer("", true);
    if (result->mErrorCode == QVError::NO_ERROR) randomOffer();
  }
  if (result->mErrorCode != QVError::NO_ERROR) {
    mainLog()->getWarningLogStream() << "getDnsListFromLocal(): the saved list cannot be used ("
                                     << result->mErrorCode << "), it will be downloaded again";
    resetValidity();
  }
  notifyUsageReporter();
  return result;
}

void QVDNSManager::resetValidity() {
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDnsConfig.validBefore = -1;
  }
  // Storing -1 too makes the next checkDNS() download instead of trying the saved file again.
  if (mConfigManager != nullptr) mConfigManager->setConfig(CONFIG_KEY_DNS_TIME, std::string("-1"));
}

void QVDNSManager::randomOffer() {
  mainLog()->getDebugLogStream() << "ranomOffer";
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // MSERVER_IM is left out: its list keeps the document's order and its index is not restarted.
  for (QVHostType type : {RESOLVER, TCP_RESOLVER, MSYNC_IM, REST}) mIndexes[type] = 0;
  for (QVHostType type : {RESOLVER, TCP_RESOLVER, MSYNC_IM, REST}) {
    randomServers(mDnsConfig.hosts[type]);
  }
}

void QVDNSManager::randomServers(QVVector<Host>& servers) {
  // One step under the list's lock, so that no reader sees it half moved.
  synchronize(servers, [&] {
    // Moves randomly picked entries from `remaining` to `shuffled` until none are left, so no host
    // is lost or doubled; an empty list comes out empty.
    std::vector<Host> remaining = servers.get();
    std::vector<Host> shuffled;
    shuffled.reserve(remaining.size());
    while (!remaining.empty()) {
      const int pick = QVUtil::getRandom(static_cast<int>(remaining.size()));
      shuffled.push_back(std::move(remaining[pick]));
      remaining.erase(remaining.begin() + pick);
    }
    servers = std::move(shuffled);
  });
}

void QVDNSManager::clearDnsConfig() {
  mainLog()->getDebugLogStream() << "clearDnsConfig()";
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The host lists themselves stay filled, but with validity -1 getHost() refuses to hand them
    // out. The saved file stays as well; the stored -1 keeps checkDNS() from using it.
    mDnsConfig.validBefore = -1;
    for (QVHostType type : {RESOLVER, TCP_RESOLVER, MSYNC_IM, REST}) mIndexes[type] = 0;
  }
  if (mConfigManager != nullptr) mConfigManager->setConfig(CONFIG_KEY_DNS_TIME, std::string("-1"));
  mServingConfig.reset();
  mHeartbeatConfig.reset();
}

// --- Reading the list's settings ---

bool QVDNSManager::isCustomDns() {
  const auto configs = chatConfigs();
  return configs && !configs->getDnsURL().empty();
}

// Runs checkDNS() first, so the call can block for a download. The flag keeps its earlier value
// when a list has no "gcm_enabled".
bool QVDNSManager::isEnabledGCM() {
  checkDNS();
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mainLog()->getDebugLogStream() << "isEnabledGCM: " << mGcmEnabled;
  return mGcmEnabled;
}

bool QVDNSManager::isDnsHijacked() { return mDnsHijacked; }

void QVDNSManager::setGaoDeDiscoverKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mGaoDeDiscoverKey = key;
}

void QVDNSManager::setGaoDeLocationKey(const std::string& key) {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  mGaoDeLocationKey = key;
}

// --- Retrieval ---

class QVDNSManager::DocumentReader {
 public:
  static QVDNSListFormat::Options options(const QVDNSManager& manager);
  static void apply(QVDNSManager& manager, QVDNSListFormat::Document& document);
};

// Gathers everything before parsing starts, so QVDNSListFormat needs neither the manager nor its
// locks. Without a chat configuration no custom URL is assumed, and both http and https hosts are
// kept.
QVDNSListFormat::Options QVDNSManager::DocumentReader::options(const QVDNSManager& manager) {
  const auto configs = manager.chatConfigs();
  QVDNSListFormat::Options options;
  options.customDns = configs && !configs->getDnsURL().empty();
  options.httpsOnly = manager.isHttpsOnly();
  options.useHttps = !configs || configs->getUsingHttps();
  const Settings endpoints = manager.settings();
  options.builtInTcpResolvers = endpoints.builtInTcpResolvers;
  options.tcpResolverPort = endpoints.tcpResolverPort;
  return options;
}

void QVDNSManager::DocumentReader::apply(QVDNSManager& manager,
                                          QVDNSListFormat::Document& document) {
  // Held throughout, so getHost() or hosts() cannot see some lists of the old document and some of
  // the new. The key setters below lock it again, which works because it is recursive.
  std::lock_guard<std::recursive_mutex> lock(manager.mLock);
  manager.mDnsConfig.deployName = document.deployName;
  manager.mDnsConfig.fileVersion = document.fileVersion;
  for (int type = 0; type < kHostTypeCount; ++type) {
    manager.mDnsConfig.hosts[type] = std::move(document.hosts[type]);
  }
  // The GCM flag, the heartbeat values and the two keys keep their earlier values when the
  // document leaves them out. The serving values are set each time and so return to their
  // defaults.
  if (document.hasGcmEnabled) manager.mGcmEnabled = document.gcmEnabled;
  manager.mServingConfig.set(document.servingType, document.delaySeconds, document.idleSeconds);
  if (document.hasHeartbeat) manager.mHeartbeatConfig.set(document.heartbeat);
  if (document.hasDiscoverKey) manager.setGaoDeDiscoverKey(document.discoverKey);
  if (document.hasLocationKey) manager.setGaoDeLocationKey(document.locationKey);
}

// Downloads even if the current list is still valid, as getNextAvailableHost() needs once its
// hosts are used up. A nested call would block on the download lock held by its own thread, so it
// is refused with an error.
std::shared_ptr<QVError> QVDNSManager::getDnsListFromServer() {
  mainLog()->getDebugLogStream() << "getDnsListFromServer()";
  if (downloadRunsOnThisThread()) {
    mainLog()->getWarningLogStream() << "getDnsListFromServer(): already downloading";
    return error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  }
  DownloadScope scope(*this);
  return runDownload();
}

void QVDNSManager::downloadUnlessValid() {
  if (downloadRunsOnThisThread()) return;
  DownloadScope scope(*this);
  // Another thread may have brought a list while this one waited for its turn.
  if (isListValid(now())) return;
  runDownload();
}

// The caller must hold a DownloadScope. HTTP is tried up to kHttpAttempts times, then the TCP
// resolvers unless a custom URL or https only rules them out. `body` carries the accepted document
// through: a TCP answer is unwrapped in place, so the text saved to the file has the same form
// either way.
std::shared_ptr<QVError> QVDNSManager::runDownload() {
  mDnsHijacked = false;
  const long timeout = settings().httpTimeoutSeconds;
  auto result = error(QVError::NO_ERROR);
  std::string url = buildUrl(false);
  std::string body;
  for (int attempt = 1; attempt <= kHttpAttempts; ++attempt) {
    body.clear();
    QVHttpRequest request(url, QVVector<std::string>(), QVMap<std::string, QVAttributeValue>(),
                          timeout);
    const long status = request.perform(body);
    mainLog()->getDebugLogStream() << attempt << " time retry";
    if (status < 200 || status > 299) {
      mainLog()->getErrorLogStream() << "getDnsListFromServer code: " << status
                                     << " response: " << QVDNSListFormat::maskLocationKeys(body);
      // buildUrl(true) moves on to the next resolver or, without one, to an address from the
      // settings; a custom URL comes back unchanged.
      url = buildUrl(true);
      const bool unreachable = (status >= -5 && status <= -2) || status == 404 || status == 408;
      result = error(unreachable ? QVError::SERVER_NOT_REACHABLE
                                 : QVError::SERVER_CONFIGS_UNAVAILABLE,
                     request.getErrorDesc());
      continue;
    }
    mainLog()->getDebugLogStream() << "DNS List size: " << body.size();
    result = parseDnsServer(body, false);
    if (result->mErrorCode == QVError::NO_ERROR) break;
  }
  if (result->mErrorCode != QVError::NO_ERROR && !isCustomDns() && isHttpsOnly()) {
    // A TCP resolver's list is as unauthenticated as a plain-http one, and would then be
    // trusted for its whole validity: refusing that is what the option is for.
    mainLog()->getLogStream() << "getDnsListFromServer(): https only, no TCP resolver is asked";
  } else if (result->mErrorCode != QVError::NO_ERROR && !isCustomDns()) {
    result = getDnsListFromTCPServer(body);
    if (result->mErrorCode == QVError::NO_ERROR) {
      mDnsHijacked = true;
      mainLog()->getDebugLogStream() << "got dns from tcp server, dns maybe hijacked";
    }
  }
  if (result->mErrorCode == QVError::NO_ERROR) {
    // The validity is set in saveDownloadedList(), after the shuffle; on a first download no host
    // is handed out before that.
    randomOffer();
    saveDownloadedList(body);
  }
  notifyUsageReporter();
  return result;
}

void QVDNSManager::saveDownloadedList(const std::string& body) {
  {
    std::lock_guard<std::recursive_mutex> fileLock(g_mutex);
    // Replaced in one step: a crash while writing leaves the previous list whole.
    if (!QVPathUtil::writeFileAtomically(mListFilePath, body)) {
      mainLog()->getErrorLogStream() << "getDnsListFromServer(): cannot write " << mListFilePath;
    }
  }
  const long long current = now();
  const long long validBefore = current + kListValidityMs;
  mainLog()->getDebugLogStream() << "current time: " << current;
  mainLog()->getDebugLogStream() << "valid time: " << validBefore;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDnsConfig.validBefore = validBefore;
  }
  if (mConfigManager == nullptr) return;
  mConfigManager->setConfig(CONFIG_KEY_DNS_TIME, QVStringUtil::convert2String<long long>(validBefore));
  mConfigManager->saveConfigs();
}

// The order of choice is a resolver of the list in force, the custom URL, then the addresses from
// the settings. The custom URL is returned as configured, without the query parameters that the
// others get.
std::string QVDNSManager::buildUrl(bool next) {
  const auto configs = chatConfigs();
  const bool httpsOnly = isHttpsOnly();
  std::string url = resolverUrl(next, httpsOnly);
  if (url.empty()) {
    const std::string customUrl = configs ? configs->getDnsURL() : std::string();
    if (!customUrl.empty()) {
      mainLog()->getLogStream() << "buildUrl(): use custom dns";
      return customUrl;
    }
    const Settings endpoints = settings();
    // The fallback is taken only for a later attempt, and with https only just when it is itself
    // an https URL. With the default settings, whose fallback is plain http, https only therefore
    // yields the secure address each time.
    if (!next || (httpsOnly && !QVHttpRequest::isHttpsUrl(endpoints.fallbackUrl))) {
      // With https only, a later attempt asks the secure address again rather than the
      // plain-http fallback.
      url = httpsOnly ? endpoints.secureDefaultUrl : endpoints.defaultUrl;
      mainLog()->getLogStream() << "buildUrl(): use default address";
    } else {
      url = endpoints.fallbackUrl;
      mainLog()->getLogStream() << "buildUrl(): use default ip address";
    }
  }
  const std::string sdkVersion = mConfigManager != nullptr ? mConfigManager->sdkVersion() : "";
  const std::string appKey = mConfigManager != nullptr ? mConfigManager->appKey() : "";
  // Every value is encoded: the file version comes from the last document, and neither it
  // nor a configured text may add parameters of its own.
  url += "?sdk_version=" + url_encode(sdkVersion) + "&app_key=" + url_encode(appKey) +
         "&file_version=" + url_encode(fileVersion());
  mainLog()->getLogStream() << "buildUrl(): " << url;
  return url;
}

// Returns an empty text when no list is in force or no resolver fits; buildUrl() then goes on to
// its other addresses. With a single resolver and `next` true the loop does not run, so that
// resolver is not chosen again.
std::string QVDNSManager::resolverUrl(bool next, bool httpsOnly) {
  std::string url;
  std::lock_guard<std::recursive_mutex> lock(mLock);
  if (mDnsConfig.validBefore == -1) return url;
  QVVector<Host>& resolvers = mDnsConfig.hosts[RESOLVER];
  synchronize(resolvers, [&] {
    const int count = static_cast<int>(resolvers.size());
    const int base = mIndexes[RESOLVER];
    Host candidate;
    for (int i = next ? 1 : 0; i < count; ++i) {
      const int index = (base + i) % count;
      // getHost() locks mLock and this list once more on the same thread, so both locks have to be
      // recursive.
      getHost(RESOLVER, candidate, index);
      // Hosts stored without a protocol pass the filter used when the list is read, but
      // getProtocol() gives "http" for them, so they are dropped here.
      if (httpsOnly && candidate.getProtocol() == "http") continue;
      mIndexes[RESOLVER] = index;
      if (candidate.getAddress().empty()) continue;
      url = candidate.toUrl() + kResolverListPath;
      mainLog()->getLogStream() << "buildUrl(): use resolver";
      return;
    }
  });
  return url;
}

// Works byte by byte: letters, digits and "-_.~" pass, other bytes become a percent sign and two
// hex digits. "/" is 0x2F and gives "%2F"; the two UTF-8 bytes C3 A9 give "%C3%A9".
std::string QVDNSManager::url_encode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    // The cast matters: char can be signed, and a negative value would make byte >> 4 a negative
    // table index.
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                            byte == '.' || byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::shared_ptr<QVError> QVDNSManager::getDnsListFromTCPServer(std::string& body) {
  // The lists are refilled from the saved file: a refused HTTP answer has emptied them, and
  // the file's TCP resolvers are the ones to ask.
  LoadDNSConfig();
  mainLog()->getDebugLogStream() << "getDnsListFromTCPServer()";
  auto result = error(QVError::NO_ERROR);
  const Settings endpoints = settings();
  // The first built-in resolver is the starting point; the list's current TCP resolver replaces it
  // if there is one. When no next host can be had, the same address is asked again.
  std::string address;
  int port = endpoints.tcpResolverPort;
  if (!endpoints.builtInTcpResolvers.empty()) {
    address = endpoints.builtInTcpResolvers.front().getAddress();
    port = endpoints.builtInTcpResolvers.front().getPort();
  }
  Host current;
  // checkDns is false here and below, because this already runs inside a download.
  if (getCurrentHost(TCP_RESOLVER, current, false)->mErrorCode == QVError::NO_ERROR) {
    address = current.getAddress();
    port = current.getPort();
  }
  for (int attempt = 0; attempt < kTcpAttempts; ++attempt) {
    mainLog()->getDebugLogStream() << "getDnsListFromTCPServer(): addr: " << address;
    result = DownloadDNSFile(address, port, body);
    // Receiving, unwrapping and parsing each run only after the step before has succeeded.
    // Unwrapping rewrites `body`, which on success holds the bare document for runDownload() to
    // save.
    if (result->mErrorCode == QVError::NO_ERROR) result = parseBodyFromTCPDnsServer(body);
    if (result->mErrorCode == QVError::NO_ERROR) result = parseDnsServer(body, false);
    if (result->mErrorCode == QVError::NO_ERROR) break;
    Host next;
    if (getNextAvailableHost(TCP_RESOLVER, next, false)->mErrorCode == QVError::NO_ERROR) {
      address = next.getAddress();
      port = next.getPort();
    }
  }
  return result;
}

std::string QVDNSManager::buildReq() {
  const std::string appKey = mConfigManager != nullptr ? mConfigManager->appKey() : "";
  return QVDNSListFormat::tcpRequest(appKey, getFileVersion());
}

// The TCP request sends this constant, unlike the HTTP query, which sends the fileVersion() of the
// last document.
std::string QVDNSManager::getFileVersion() { return kTcpFileVersion; }

std::shared_ptr<QVError> QVDNSManager::DownloadDNSFile(std::string host, int port,
                                                       std::string& reply) {
  const Settings waits = settings();
  // Whatever an earlier attempt left in `reply` must not pass for this resolver's answer.
  reply.clear();
  auto result = error(QVError::NO_ERROR);
  auto connection = std::make_unique<protocol::ConnectionTCPClient>(host, port);
  connection->setServer(host, port);
  const std::string request = buildReq();
  if (connection->connect(waits.tcpConnectTimeoutSeconds, true) != protocol::ConnOk) {
    result = error(QVError::SERVER_CONFIGS_UNAVAILABLE);
  } else if (!connection->send(request, true)) {
    result = error(QVError::SERVER_NOT_REACHABLE, "sending the request failed");
  } else if (connection->sync_recv(reply, waits.tcpReplyWaitMicroseconds) != protocol::ConnOk) {
    reply.clear();
    result = error(QVError::SERVER_NOT_REACHABLE, "reading the reply failed");
  } else if (reply.empty()) {
    // An empty reply without a receive error counts as a timeout, so success means that there is
    // text to unwrap.
    result = error(QVError::SERVER_RESPONSE_TIMEOUT, "no reply in time");
  }
  // Runs after failures as well, since the branches above set `result` instead of returning.
  connection->cleanup();
  return result;
}

std::shared_ptr<QVError> QVDNSManager::parseBodyFromTCPDnsServer(std::string& reply) {
  const int code = QVDNSListFormat::unwrapTcpReply(reply);
  if (code == QVError::NO_ERROR) {
    mainLog()->getDebugLogStream() << "DNS List size: " << reply.size();
  }
  return error(code);
}

// On success the new lists replace the old ones; on failure the lists, the deploy name and the
// file version are emptied, so callers must not count on earlier hosts. Neither the validity nor
// the rotation indexes change here; the callers take care of them.
std::shared_ptr<QVError> QVDNSManager::parseDnsServer(const std::string& text, bool fromFile) {
  mainLog()->getDebugLogStream() << "QVDNSManager::parseDnsServer: "
                                 << QVDNSListFormat::maskLocationKeys(text);
  std::string documentText;
  if (fromFile) {
    std::lock_guard<std::recursive_mutex> fileLock(g_mutex);
    QVPathUtil::readFile(mListFilePath, documentText);
  } else {
    documentText = text;
  }
  QVDNSListFormat::Document document;
  // Parsed into a local document before this method takes mLock, so readers wait only for the
  // short hand-over in apply().
  int code = QVDNSListFormat::parseDocument(documentText, DocumentReader::options(*this), document);
  if (code == QVError::NO_ERROR && document.hosts[MSYNC_IM].empty()) {
    // Nothing to connect to: such a list is no better than one that does not parse, and
    // must not be kept and trusted for its whole validity.
    mainLog()->getWarningLogStream()
        << "QVDNSManager::parseDnsServer: the list has no usable message server";
    code = QVError::SERVER_CONFIGS_UNAVAILABLE;
  }
  if (code != QVError::NO_ERROR) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mDnsConfig.reset();
    return error(code);
  }
  DocumentReader::apply(*this, document);
  return error(QVError::NO_ERROR);
}

std::shared_ptr<QVError> QVDNSManager::LoadDNSConfig() {
  mainLog()->getDebugLogStream() << "LoadDNSConfig()";
  return parseDnsServer("", true);
}

// Returns the path of the archive in the work folder or, when there is no saved list, `name`
// unchanged with no archive made. Holding g_mutex keeps the list from being replaced while it is
// compressed.
std::string QVDNSManager::compress2GZfile(const std::string& name) {
  std::lock_guard<std::recursive_mutex> fileLock(g_mutex);
  if (!QVPathUtil::isFileExist(mListFilePath)) return name;
  const std::string path = mWorkFolder + "/" + name;
  QVFileCompressor compressor;
  compressor.createGZFile(path);
  compressor.addFileToGZ(mListFilePath);
  compressor.closeGZFile();
  return path;
}

// --- For tests and diagnostics ---

std::vector<QVDNSManager::Host> QVDNSManager::hosts(QVHostType type) const {
  if (!isValidType(type)) return {};
  std::lock_guard<std::recursive_mutex> lock(mLock);
  std::vector<Host> copy;
  synchronize(mDnsConfig.hosts[type], [&] { copy = mDnsConfig.hosts[type].get(); });
  return copy;
}

int QVDNSManager::currentIndex(QVHostType type) const {
  if (!isValidType(type)) return 0;
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mIndexes[type];
}

long long QVDNSManager::validBefore() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mDnsConfig.validBefore;
}

std::string QVDNSManager::fileVersion() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mDnsConfig.fileVersion;
}

std::string QVDNSManager::deployName() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mDnsConfig.deployName;
}

std::string QVDNSManager::gaoDeDiscoverKey() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mGaoDeDiscoverKey;
}

std::string QVDNSManager::gaoDeLocationKey() const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  return mGaoDeLocationKey;
}

// --- Private helpers ---

std::shared_ptr<QVChatConfigs> QVDNSManager::chatConfigs() const {
  return mConfigManager != nullptr ? mConfigManager->getChatConfigs() : nullptr;
}

bool QVDNSManager::isHttpsOnly() const {
  const auto configs = chatConfigs();
  return configs && configs->getUsingHttpsOnly();
}

bool QVDNSManager::isPrivateDeployment() const {
  const auto configs = chatConfigs();
  // Without a chat configuration the deployment is not private and the lists are used.
  return configs && !configs->privateConfigs()->enableDns();
}

long long QVDNSManager::now() const {
  std::function<long long()> clock;
  {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The clock is copied here and called outside the lock, so a clock that is slow or calls back
    // into the manager does not hold up other threads.
    clock = mSettings.clock;
  }
  return clock ? clock() : QVTimeUtil::intTimestamp();
}

bool QVDNSManager::isListValid(long long current) const {
  std::lock_guard<std::recursive_mutex> lock(mLock);
  // The end time itself is no longer valid: with 1000, a time of 999 passes and 1000 does not.
  return mDnsConfig.validBefore != -1 && current < mDnsConfig.validBefore;
}

bool QVDNSManager::isValidType(int type) { return type >= 0 && type < kHostTypeCount; }

bool QVDNSManager::downloadRunsOnThisThread() const {
  // Between downloads the owner is a default thread id, which no running thread has, so the answer
  // is then false.
  return mDownloadOwner.load() == std::this_thread::get_id();
}

void QVDNSManager::notifyUsageReporter() {
  if (!hosts(MSERVER_IM).empty()) QVDataReport::get_instance()->fetchConfigInfo();
}

}  // namespace quorvex

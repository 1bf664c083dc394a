// QVDataReport: the monitoring server's addresses, and the sampling strategy fetched from it,
// applied, and cached as "reportConfig.json" with its fetch time and validity.
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <limits>
#include <string>

#include "QVConfigManager.h"
#include "QVDNSManager.h"
#include "QVDataReport.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVPathUtil.h"

namespace quorvex {

namespace {

const char* const kApiPath = "/api/v1";
const char* const kKeyData = "data";
const char* const kKeyEnableServer = "enableServer";
const char* const kKeyRateOfUid = "samplingRateOfUid";
const char* const kKeyRateOfStatistic = "samplingRateOfStatisticEvent";
const char* const kKeyRateOfExceptional = "samplingRateOfExceptionalEvent";
// The keys from here on also name the members of the cache file. A renamed key would leave
// existing cache files unread, and the interval and duration keys are looked up in the server's
// strategy too.
const char* const kKeySamplingInterval = "samplingInterval";
const char* const kKeySamplingDuration = "continuousSamplingDuration";
const char* const kKeySamplingTime = "samplingTime";
const char* const kKeyStrategyConfig = "strategyConfig";

QVLog* mainLog() { return QVLog::getInstance(0); }

// Parsed iteratively, so a deeply nested answer cannot exhaust the stack; anything but a
// well-formed text gives a document that is not an object.
void parseJson(rapidjson::Document& document, const std::string& text) {
  document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  if (document.HasParseError()) document.SetNull();
}

std::string compactJson(const rapidjson::Value& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  value.Accept(writer);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Accepts a value of any type, so callers can pass a document that failed to parse. The pointer
// leads into the document and is good only while that document lives unchanged.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return nullptr;
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? nullptr : &found->value;
}

// On a missing member or another type the value stays untouched, so the caller's initial value
// serves as the default. A number such as 5.0 or one beyond the int range counts as another type.
bool readInt(const rapidjson::Value& object, const char* name, int& value) {
  const rapidjson::Value* found = member(object, name);
  if (!found || !found->IsInt()) return false;
  value = found->GetInt();
  return true;
}

// Takes whole and fractional numbers alike, so both 50 and 50.5 are read; otherwise the value
// keeps what the caller put there.
bool readNumber(const rapidjson::Value& object, const char* name, double& value) {
  const rapidjson::Value* found = member(object, name);
  if (!found || !found->IsNumber()) return false;
  value = found->GetDouble();
  return true;
}

// The text of a string member "data", or nullptr when there is none.
const rapidjson::Value* dataText(const rapidjson::Value& object) {
  const rapidjson::Value* data = member(object, kKeyData);
  return data && data->IsString() ? data : nullptr;
}

}  // namespace

// --- Addresses ---

std::string QVDataReport::getBaseServerUrl() {
  // Returns the remembered address with the API path added, or asks the configuration manager once
  // nothing is remembered. An empty result means no address is known.
  mainLog()->getDebugLogStream() << "getBaseServerUrl()";
  std::string base;
  {
    // Held only for the copy; the manager is asked below without the queue mutex.
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    base = mBaseServerUrl;
  }
  if (!base.empty()) return base + kApiPath;
  const auto manager = configManager();
  if (manager) base = manager->monitorBaseUrl();
  // The empty address is not remembered, so the next call asks the manager again.
  if (base.empty()) {
    mainLog()->getErrorLogStream() << "getBaseServerUrl() , monitorBaseUrl : " << base;
    return std::string();
  }
  {
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    mBaseServerUrl = base;
  }
  return base + kApiPath;
}

// Callers must test for an empty result, which means there is no server address. The suffix is
// appended as it stands, so it must already be encoded.
std::string QVDataReport::getServiceUrl(ServiceUrlType type, const std::string& suffix) {
  const std::string base = getBaseServerUrl();
  if (base.empty()) return base;
  const auto manager = configManager();
  const std::string appKey = manager ? manager->appKey() : std::string();
  if (type == CONFIG_URL) {
    return base + "/sdk/config?appkey=" + QVDNSManager::url_encode(appKey) + suffix;
  }
  if (type == REPORT_URL) {
    std::string path = appKey;
    // The first '#' of the app key becomes a path separator, because in a URL it would start the
    // fragment: "org#app" gives "/report/org/app/traces".
    const size_t hash = path.find('#');
    if (hash != std::string::npos) path[hash] = '/';
    return base + "/report/" + path + "/traces" + suffix;
  }
  return base;
}

// Returns a copy taken under the file mutex, so the caller can use the path without holding the
// lock.
std::string QVDataReport::localConfigPath() {
  std::lock_guard<std::recursive_mutex> fileLock(mFileMutex);
  return mLocalConfigPath;
}

std::string QVDataReport::localConfig() {
  std::lock_guard<std::recursive_mutex> fileLock(mFileMutex);
  return mLocalConfig;
}

// --- Fetching ---

void QVDataReport::fetchConfigInfo() {
  const auto manager = configManager();
  if (!manager) return;
  // Asked for afresh and stored over the remembered address, so a changed server takes effect. If
  // it is empty, getBaseServerUrl asks again on its next call.
  const std::string base = manager->monitorBaseUrl();
  {
    std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
    mBaseServerUrl = base;
  }
  mainLog()->getDebugLogStream() << "update baseServiceUrl: " << base;
  postTask([this] {
    // Tested when the task runs, not when it is posted: an earlier task may have fetched the
    // strategy by then.
    if (!mNeedFetchConfig) return;
    mainLog()->getDebugLogStream() << "update configInfo";
    getConfigInfoWithVersion(sysProperty().sdkVersion, StrategyConfig());
  });
}

// Applies the cached strategy while it is still valid. Otherwise it samples at temporary rates and
// fetches a new one, in the calling thread.
void QVDataReport::getLocalConfig() {
  mainLog()->getDebugLogStream() << "getLocalConfig()";
  StrategyConfig config;
  const std::string path = localConfigPath();
  if (QVPathUtil::isFileExist(path)) {
    std::string text;
    {
      std::lock_guard<std::recursive_mutex> fileLock(mFileMutex);
      QVPathUtil::readFile(path, text);
      // The raw text is kept in memory because setEnableServer later rewrites the cache from it.
      if (!text.empty()) mLocalConfig = text;
    }
    rapidjson::Document cached;
    // An empty or damaged file parses to a null document. None of the reads below then finds a
    // member, the defaults of config stay, and the empty strategy leads to a fetch.
    parseJson(cached, text);
    const rapidjson::Value* samplingTime = member(cached, kKeySamplingTime);
    if (samplingTime && samplingTime->IsInt64()) config.samplingTime = samplingTime->GetInt64();
    readInt(cached, kKeySamplingInterval, config.samplingInterval);
    const rapidjson::Value* strategy = member(cached, kKeyStrategyConfig);
    if (strategy && strategy->IsString()) config.strategyConfig = strategy->GetString();
  } else {
    mainLog()->getDebugLogStream() << "no exist localconfigpath: " << path;
  }
  const long long elapsed = nowSeconds() - config.samplingTime;
  // With a samplingTime of 1000 and an interval of 600, the cache is used at 1500 (500 < 600) and
  // fetched anew from 1600 on.
  if (elapsed < config.samplingInterval && !config.strategyConfig.empty()) {
    setConfigContent(config.strategyConfig);
    return;
  }
  {
    // Must be set before the fetch below, which returns at once while the flag is false.
    std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
    mNeedFetchConfig = true;
  }
  mainLog()->getDebugLogStream() << "set temporary sampling rate";
  // Keeps events being sampled while the request is under way; getConfigInfoWithVersion clears
  // these rates as soon as an attempt ends.
  setTemporarySampling();
  const auto manager = configManager();
  getConfigInfoWithVersion(manager ? manager->sdkVersion() : std::string(), config);
}

// Tries up to kConfigAttempts times and blocks the calling thread meanwhile. The first success is
// applied and cached. When all attempts fail, reporting is off, the cache file is left alone and
// mNeedFetchConfig stays true, so fetchConfigInfo can try again.
void QVDataReport::getConfigInfoWithVersion(const std::string& version, StrategyConfig config) {
  if (!mNeedFetchConfig) return;
  mainLog()->getDebugLogStream() << "getConfigInfoWithVersion() version : " << version;
  const std::string url =
      getServiceUrl(CONFIG_URL, "&version=" + QVDNSManager::url_encode(version));
  if (url.empty()) {
    mainLog()->getErrorLogStream() << "url is invalid";
    return;
  }
  for (int attempt = 0; attempt < kConfigAttempts; ++attempt) {
    {
      std::lock_guard<std::recursive_mutex> queueLock(mQueueMutex);
      if (!mActive) return;  // stopping: no further attempt
    }
    QVHttpRequest request(url, QVVector<std::string>(), QVMap<std::string, QVAttributeValue>(),
                          kConfigTimeoutSeconds);
    std::string body;
    const long status = request.perform(body);
    mainLog()->getDebugLogStream() << "reset temporary sampling rate";
    // Done before the status is looked at, so the temporary rates end on failure too. On success,
    // a rate missing from the answer is then 0 and not the temporary 10.
    clearSampling();
    if (!QVConfigManager::isSuccessStatus(status)) {
      const auto manager = configManager();
      mainLog()->getErrorLogStream()
          << "getConfigInfo appkey : " << (manager ? manager->appKey() : std::string())
          << " version : " << version << " return code : " << status << "  response : " << body
          << " and error desc: " << request.getErrorDesc();
      // Reporting stays off unless a later attempt succeeds and its strategy turns it on.
      mEnableServer = false;
      mAccountSampled = false;
      config.samplingTime = 0;
      continue;
    }
    bool resetQueue;
    {
      // The flag and the new strategy change under one lock. applyConfigContent locks the same
      // mutex again, which works because it is recursive.
      std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
      mNeedFetchConfig = false;
      config.samplingTime = nowSeconds();
      resetQueue = applyConfigContent(body);
    }
    // Outside the configuration mutex: the queue mutex comes first in the lock order.
    if (resetQueue) resetEventQueue();
    mainLog()->getDebugLogStream() << "fetch monitor config success, update local config";
    // The raw answer is handed over; setLocalConfig takes the strategy out of it and reads the new
    // validity.
    config.strategyConfig = body;
    setLocalConfig(config);
    return;
  }
}

// --- Applying ---

void QVDataReport::setTemporarySampling() {
  // Everything is set under one lock, so a reader holding the mutex sees either the old sampling
  // or the complete temporary one. The uid rate is the full kUidShares, in keeping with the
  // account being marked as sampled.
  std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
  mEnableServer = true;
  mSamplingRateOfUid = kUidShares;
  mSamplingRateOfStatisticEvent = 10.0;
  mSamplingRateOfExceptionalEvent = 10.0;
  mAccountSampled = true;
}

void QVDataReport::clearSampling() {
  std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
  mSamplingRateOfUid = 0;
  mSamplingRateOfStatisticEvent = 0.0;
  mSamplingRateOfExceptionalEvent = 0.0;
  mAccountSampled = false;
}

// For callers that do not hold the configuration mutex: the queue is reset after
// applyConfigContent has released it.
void QVDataReport::setConfigContent(const std::string& text) {
  if (applyConfigContent(text)) resetEventQueue();
}

// Returns true when the strategy leaves reporting off; the caller must then call resetEventQueue
// once it no longer holds the configuration mutex. The text may be the strategy itself or an
// object whose "data" string contains it.
bool QVDataReport::applyConfigContent(const std::string& text) {
  mainLog()->getDebugLogStream() << "setConfigContent() configContent : " << text;
  std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
  if (text.empty()) {
    mEnableServer = false;
    return true;
  }
  rapidjson::Document outer;
  parseJson(outer, text);
  rapidjson::Document inner;
  const rapidjson::Value* data = dataText(outer);
  // An empty "data" string does not count as a wrapper; the switch is then looked for in the outer
  // object.
  const bool wrapped = data && data->GetStringLength() > 0;
  if (wrapped) parseJson(inner, std::string(data->GetString(), data->GetStringLength()));
  // A reference into one of the two documents, so both must outlive every use of it.
  const rapidjson::Value& strategy = wrapped ? inner : outer;
  const rapidjson::Value* enable = member(strategy, kKeyEnableServer);
  // Without a proper boolean switch the strategy counts as off. This also covers text that is not
  // JSON and the "null" that setLocalConfig stores for an empty answer.
  if (!enable || !enable->IsBool()) {
    mEnableServer = false;
    return true;
  }
  mEnableServer = enable->GetBool();
  if (!mEnableServer) return true;
  // While reporting is forced on, the forced rates stay in force.
  if (mForcedRateOffset != 0) return false;
  int uidRate = 0;
  // A rate that is missing or of the wrong type keeps its present value, and the account is
  // sampled again only when a new uid rate has been stored.
  if (readInt(strategy, kKeyRateOfUid, uidRate)) {
    mSamplingRateOfUid = uidRate;
    accountSampling();
  }
  double rate = 0.0;
  // Event rates are held at ten times the server's number: 2.5 is stored as 25. The uid rate above
  // is taken unscaled.
  if (readNumber(strategy, kKeyRateOfStatistic, rate)) mSamplingRateOfStatisticEvent = rate * 10;
  if (readNumber(strategy, kKeyRateOfExceptional, rate)) {
    mSamplingRateOfExceptionalEvent = rate * 10;
  }
  return false;
}

// --- The cache file ---

void QVDataReport::setLocalConfig(StrategyConfig config) {
  mainLog()->getDebugLogStream() << "setLocalConfig() configcontent : " << config.strategyConfig;
  // The previous interval is the fallback if the new strategy names none.
  int interval = config.samplingInterval;
  int duration = 0;
  if (config.strategyConfig.empty()) {
    // The text "null" is not empty, so getLocalConfig accepts it as a cached strategy while the
    // interval lasts, and applying it keeps reporting off.
    writeLocalConfig(config.samplingTime, "null", interval, duration);
    return;
  }
  rapidjson::Document outer;
  parseJson(outer, config.strategyConfig);
  rapidjson::Document inner;
  const rapidjson::Value* data = dataText(outer);
  if (data) {
    // An empty "data" string holds no strategy, so the existing cache stays as it is.
    if (data->GetStringLength() == 0) return;
    parseJson(inner, std::string(data->GetString(), data->GetStringLength()));
  }
  const rapidjson::Value& strategy = data ? inner : outer;
  readInt(strategy, kKeySamplingInterval, interval);
  readInt(strategy, kKeySamplingDuration, duration);
  // The strategy is stored without its wrapper: {"data":"{\"enableServer\":true}"} is cached as
  // {"enableServer":true}, which applyConfigContent reads directly.
  writeLocalConfig(config.samplingTime, compactJson(strategy), interval, duration);
}

// Writes the whole cache record, with the strategy as a string inside the JSON; readers must
// therefore parse twice, first the record and then the strategy.
void QVDataReport::writeLocalConfig(int64_t samplingTime, const std::string& strategyText,
                                    int interval, int duration) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key(kKeySamplingTime);
  writer.Int64(samplingTime);
  writer.Key(kKeyStrategyConfig);
  writer.String(strategyText.data(), static_cast<rapidjson::SizeType>(strategyText.size()));
  writer.Key(kKeySamplingInterval);
  writer.Int(interval);
  writer.Key(kKeySamplingDuration);
  writer.Int(duration);
  writer.EndObject();
  const std::string text(buffer.GetString(), buffer.GetSize());
  // Held over both updates, so no other writer can come between the copy in memory and the file.
  std::lock_guard<std::recursive_mutex> fileLock(mFileMutex);
  mLocalConfig = text;
  // Without a path the record lives in memory only, where setEnableServer still finds it.
  if (mLocalConfigPath.empty()) return;
  // A failed write is only logged; the copy in memory already holds the new record.
  if (!QVPathUtil::writeFileAtomically(mLocalConfigPath, text)) {
    mainLog()->getErrorLogStream() << "setLocalConfig() cannot write " << mLocalConfigPath;
  }
}

// --- The debug switch ---

void QVDataReport::setEnableServer(bool enable) {
  // Changes the sampling in force first and then carries the switch into the cached record, so
  // that the next start reads it from there.
  mainLog()->getDebugLogStream() << "setEnableServer() enableServer : " << enable;
  {
    std::lock_guard<std::recursive_mutex> configLock(mConfigMutex);
    mEnableServer = enable;
    if (enable) {
      mAccountSampled = true;
      mForcedRateOffset = kForcedRateOffset;
      // Rates already lifted above kUidShares are not lifted a second time by a repeated call.
      if (mSamplingRateOfUid <= kUidShares) {
        mSamplingRateOfUid = mSamplingRateOfUid + kForcedRateOffset;
        mSamplingRateOfStatisticEvent = mSamplingRateOfStatisticEvent + kForcedRateOffset;
        mSamplingRateOfExceptionalEvent = mSamplingRateOfExceptionalEvent + kForcedRateOffset;
      }
    }
  }
  // Copied after the configuration mutex is released, so the two mutexes are not held together
  // here.
  const std::string cachedText = localConfig();
  if (cachedText.empty()) return;
  rapidjson::Document cached;
  parseJson(cached, cachedText);
  int64_t samplingTime = 0;
  int interval = 0;
  int duration = 0;
  readInt(cached, kKeySamplingInterval, interval);
  readInt(cached, kKeySamplingDuration, duration);
  const rapidjson::Value* time = member(cached, kKeySamplingTime);
  if (time && time->IsInt64()) samplingTime = time->GetInt64();
  std::string strategyText = compactJson(cached);
  const rapidjson::Value* strategyMember = member(cached, kKeyStrategyConfig);
  if (strategyMember && strategyMember->IsString() && strategyMember->GetStringLength() > 0) {
    rapidjson::Document strategy;
    parseJson(strategy,
              std::string(strategyMember->GetString(), strategyMember->GetStringLength()));
    // Only the switch is rewritten: the rates stay the server's own, since the ones in force
    // are scaled (and forced) and would compound at every start.
    rapidjson::Value* flag =
        strategy.IsObject() && strategy.HasMember(kKeyEnableServer) ? &strategy[kKeyEnableServer]
                                                                     : nullptr;
    // A strategy without the switch is written back with no switch added.
    if (flag) flag->SetBool(enable);
    strategyText = compactJson(strategy);
  }
  // Summed in 64 bits and clamped, because two large ints could overflow: 2147483647 + 1 stays at
  // 2147483647. Ordinary values just add up: 3600 and 600 give 4200 with a duration of 0, and a
  // second call leaves 4200 unchanged.
  const long long sum = static_cast<long long>(interval) + duration;
  const int validity = static_cast<int>(std::max<long long>(
      std::numeric_limits<int>::min(), std::min<long long>(sum, std::numeric_limits<int>::max())));
  mainLog()->getDebugLogStream() << "setEnableServer() resetLocalConfig  samplingTime : "
                                 << samplingTime << " samplingInterval : " << validity
                                 << " strategyConfig : " << strategyText;
  // The continuous-sampling period moves into the validity, so it is counted once.
  writeLocalConfig(samplingTime, strategyText, validity, 0);
}

}  // namespace quorvex

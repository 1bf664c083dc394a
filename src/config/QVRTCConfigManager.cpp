/*
 * Fetches one JSON file over HTTP and keeps four strings from it. The download builds an address,
 * performs the request and hands a successful body to the parser, whose result decides whether the
 * loop ends. Download and parser both empty the strings first, so a failed run leaves nothing of
 * an earlier one behind. The strings mean something only after a result of code 0, and they have
 * no lock of their own.
 */
#include "QVRTCConfigManager.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVDNSManager.h"
#include "QVHttpRequest.h"
#include "QVLog.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

// The statuses after which the fallback address is tried: transfer failures and 408.
bool isUnreachable(long status) { return (status <= -2 && status >= -5) || status == 408; }

// A member that is missing or not a string leaves `value` alone, so after a reset a number under
// "turn" reads as empty text. Passing the length keeps text behind an embedded NUL.
void takeString(const rapidjson::Value& object, const char* name, std::string& value) {
  const auto found = object.FindMember(name);
  if (found != object.MemberEnd() && found->value.IsString()) {
    value.assign(found->value.GetString(), found->value.GetStringLength());
  }
}

}  // namespace

QVRTCConfigManager::QVRTCConfigManager(QVConfigManager* configManager)
    : mConfigManager(configManager) {}

QVRTCConfigManager::~QVRTCConfigManager() = default;

QVRTCConfigManager::Addresses QVRTCConfigManager::defaultAddresses() {
  Addresses addresses;
  addresses.secureDefault = "https://rtc-config.quorvex.im/rtcconfig.json";
  addresses.plainDefault = "http://rtc-config.quorvex.im/rtcconfig.json";
  addresses.fallback = "http://198.51.100.30/rtcconfig.json";
  return addresses;
}

std::string QVRTCConfigManager::url_encode(const std::string& text) {
  return QVDNSManager::url_encode(text);
}

// An address from the client configuration wins even when the fallback is asked for, so with one
// set the second attempt goes to the same place as the first.
std::string QVRTCConfigManager::buildRTCConfigUrl(bool useFallbackAddress) {
  const auto configs = mConfigManager->getChatConfigs();
  std::string url;
  if (configs && !configs->getRtcConfigUrl().empty()) {
    url = configs->getRtcConfigUrl();
    mainLog()->getLogStream() << "use custom RTCConfigUrl";
  } else if (useFallbackAddress) {
    url = mAddresses.fallback;
    mainLog()->getLogStream() << "use default RTCConfigUrl IP";
  } else {
    // Without a client configuration the plain address is used.
    const bool httpsOnly = configs && configs->getUsingHttpsOnly();
    url = httpsOnly ? mAddresses.secureDefault : mAddresses.plainDefault;
    mainLog()->getLogStream() << "buildUrl(): use default address";
  }
  // The "?" is added unconditionally, so the chosen address must have no query yet. Encoding keeps
  // the key in one parameter: "acme#shop" goes out as "?app_key=acme%23shop", where a bare "#"
  // would cut the query short.
  url += "?app_key=" + url_encode(mConfigManager->appKey());
  mainLog()->getLogStream() << "buildRTCConfigUrl(): " << url;
  return url;
}

std::shared_ptr<QVError> QVRTCConfigManager::getRTCConfigFromServer() {
  mainLog()->getDebugLogStream() << "getRTCConfigFromServer()";
  reset();
  auto result = std::make_shared<QVError>(QVError::NO_ERROR, "");
  std::string url = buildRTCConfigUrl(false);
  // The last attempt's result is the one returned. If the first ends with -3 and the second with
  // 200 and a good file, the result is code 0; a 404 is tried again on the same address, and a
  // second 404 gives 307.
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    QVHttpRequest request(url, QVVector<std::string>(), QVMap<std::string, QVAttributeValue>(),
                          kTimeoutSeconds);
    std::string body;
    const long status = request.perform(body);
    mainLog()->getDebugLogStream() << attempt << " time retry";
    if (!QVConfigManager::isSuccessStatus(status)) {
      mainLog()->getErrorLogStream() << "getRTCConfigFromServer code: " << status
                                     << " response: " << body;
      if (isUnreachable(status)) {
        url = buildRTCConfigUrl(true);
        result = std::make_shared<QVError>(QVError::SERVER_NOT_REACHABLE, request.getErrorDesc());
      } else {
        result = std::make_shared<QVError>(307, request.getErrorDesc());
      }
      continue;
    }
    mainLog()->getDebugLogStream() << "rtcconfig.json file size: " << body.size();
    result = parseRtcConfig(body);
    // A body that does not parse uses up an attempt too, and the same address is asked again.
    if (result->mErrorCode == QVError::NO_ERROR) break;
  }
  return result;
}

std::shared_ptr<QVError> QVRTCConfigManager::parseRtcConfig(const std::string& text) {
  mainLog()->getDebugLogStream() << "QVRTCConfigManager::parseRtcConfig: " << text;
  reset();
  rapidjson::Document document;
  // The iterative parser keeps its nesting state off the call stack, so deeply nested text does
  // not cost a stack frame per level while parsing.
  document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
  // The order matters: HasMember may only be asked of an object.
  if (document.HasParseError() || !document.IsObject() || !document.HasMember("rtc")) {
    return std::make_shared<QVError>(QVError::SERVER_UNKNOWN_ERROR, "");
  }
  takeString(document, "turn", mTurn);
  takeString(document, "ws", mWs);
  takeString(document, "location", mLocation);
  const rapidjson::Value& rtc = document["rtc"];
  // An "rtc" that is not an object still counts as success; only the candidate map stays empty.
  if (rtc.IsObject()) {
    const auto candidates = rtc.FindMember("candidate_map");
    if (candidates != rtc.MemberEnd()) {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      // The value may be of any JSON type and is written out again without white space: { "a": 1 }
      // is kept as {"a":1}.
      candidates->value.Accept(writer);
      mCandidateMap.assign(buffer.GetString(), buffer.GetSize());
    }
  }
  return std::make_shared<QVError>(QVError::NO_ERROR, "");
}

void QVRTCConfigManager::reset() {
  mTurn.clear();
  mWs.clear();
  mCandidateMap.clear();
  mLocation.clear();
}

}  // namespace quorvex

// QVConfigManager: the REST base addresses, the access token with its cache, and the
// server's encryption information.
#include <rapidjson/document.h>

#include <utility>

#include "QVChatConfigs.h"
#include "QVCollector.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVDatabase.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVTimeTag.h"
#include "QVTimeUtil.h"

namespace quorvex {

namespace {

// Members of the token and security answers.
const std::string KEY_ACCESS_TOKEN = "access_token";
const std::string KEY_PUBLIC_KEY = "public_key";
const std::string KEY_APP_SECURITY_ENABLED = "app_security_enabled";

const std::string kAuthorizationHeader = "Authorization:";
const std::string kBearerPrefix = "Bearer ";
const std::string kTokenPath = "/token";
const std::string kSecurityPath = "/security";
// Part of the body of a 400 answer to a token request for an account not yet activated.
const std::string kUserNotActivated = "user not activated";
const std::string kMask = "******";

// Bounds the loop in fetchTokenForUser(). With the time-out below, an unresponsive service can
// hold the caller for about 40 seconds, plus the time spent choosing servers.
constexpr int kTokenAttempts = 2;
constexpr long kTokenTimeoutSeconds = 20;
constexpr long kSecurityTimeoutSeconds = 30;

QVLog* mainLog() { return QVLog::getInstance(0); }

// What one token attempt's status means: the result, whether it is final, and whether the
// next attempt goes to the next REST server.
struct TokenOutcome {
  int code;
  bool final;
  // Looked at only when the outcome is not final.
  bool nextHost;
};

// Translates one attempt into a result and a next step for fetchTokenForUser(). The token is
// written only by a readable 2xx answer. A 2xx answer without a usable token is final too, with
// 303, and is not tried again.
TokenOutcome tokenOutcome(long status, const std::string& body, std::string& token) {
  if (QVConfigManager::isSuccessStatus(status)) {
    return {QVConfigManager::readTokenAnswer(body, token), true, false};
  }
  switch (status) {
    case 400:
      // Two different conditions share status 400, so the body decides: an account that is not
      // activated is reported as SERVING_DISABLED, any other 400 as wrong credentials. Neither
      // would change on a second attempt.
      if (body.find(kUserNotActivated) != std::string::npos) {
        mainLog()->getErrorLogStream() << "user is not activated";
        return {QVError::SERVING_DISABLED, true, false};
      }
      return {QVError::USERNAME_OR_PASSWORD_WRONG, true, false};
    case 404:
      return {QVError::USER_DOES_NOT_EXIST, true, false};
    case -4:
    case 408:
    case 504:
      // A server that did not answer in time is left for the next one, since asking it again could
      // cost the full time-out once more.
      return {QVError::SERVER_RESPONSE_TIMEOUT, false, true};
    case -5:
      return {QVError::SERVER_NOT_REACHABLE, false, true};
    case -2:
    case -3:
      // Reported like -5, but the second attempt stays on the same server.
      return {QVError::SERVER_NOT_REACHABLE, false, false};
    default:
      // Any other status, 401 and 500 included, gets its second attempt on the same server, and
      // the last attempt's code is what the caller sees.
      return {QVError::SERVER_UNKNOWN_ERROR, false, false};
  }
}

// The application key as a path: its first "#" becomes "/".
std::string appKeyPath(std::string appKey) {
  // Later "#" characters stay: "org#app#x" becomes "org/app#x". A key without one passes through
  // unchanged.
  const size_t separator = appKey.find('#');
  if (separator != std::string::npos) appKey[separator] = '/';
  return appKey;
}

// Replaces each occurrence of each secret, so with the secret "ab" the text "xab-ab" becomes
// "x******-******". The mask has a fixed length and does not reveal how long the secret was.
std::string maskSecrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    // An empty string is found at every position, so it would fill the text with masks without
    // end.
    if (secret.empty()) continue;
    // The search resumes behind the inserted mask. Starting again at the same place would never
    // finish for a secret that is itself part of the mask, such as "*".
    for (size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kMask.size())) {
      text.replace(at, secret.size(), kMask);
    }
  }
  return text;
}

}  // namespace

// --- Helpers shared with the device operations ---

std::shared_ptr<QVDatabase> QVConfigManager::database() const {
  std::lock_guard<std::mutex> lock(mPointerLock);
  return mDatabase;
}

void QVConfigManager::setClock(Clock clock) {
  std::lock_guard<std::mutex> lock(mClockLock);
  mClock = std::move(clock);
}

long long QVConfigManager::now() const {
  // The clock is copied under its lock and called outside it, so a clock that itself calls
  // setClock() does not deadlock.
  Clock clock;
  {
    std::lock_guard<std::mutex> lock(mClockLock);
    clock = mClock;
  }
  return clock ? clock() : QVTimeUtil::intTimestamp();
}

int QVConfigManager::servingType() const {
  // Without a server-list manager the type counts as NORMAL. Before init() a request therefore
  // fails through its empty base address and not as SERVING_DISABLED.
  const auto dnsManager = getDnsManager();
  return dnsManager ? dnsManager->getServingConfig().servingType()
                    : static_cast<int>(QVDNSManager::QVServingConfig::NORMAL);
}

bool QVConfigManager::isSuccessStatus(long status) { return status >= 200 && status <= 299; }

void QVConfigManager::logRestFailure(const std::string& prefix, long status,
                                     const std::string& body, const std::string& errorDesc,
                                     const std::vector<std::string>& secrets) {
  mainLog()->getErrorLogStream() << prefix << status << "  response : "
                                 << maskSecrets(body, secrets)
                                 << " and error desc: " << errorDesc;
}

// --- Addresses ---

std::string QVConfigManager::baseUrlOfHost(const QVDNSHost& host, bool withAppKey) const {
  // An address without a host would only fail at transfer: refuse it here.
  if (host.getAddress().empty()) {
    mainLog()->getErrorLogStream() << "restBaseUrl(): the server has no address";
    return std::string();
  }
  std::string url = host.toUrl();
  // The path is added without a trailing slash, so callers append parts that begin with one: host,
  // then "/org/app", then "/token".
  if (withAppKey) url += "/" + appKeyPath(appKey());
  return url;
}

std::string QVConfigManager::restBaseUrl(bool withAppKey, bool nextHost) {
  mainLog()->getDebugLogStream() << "restBaseUrl()";
  const auto dnsManager = getDnsManager();
  if (!dnsManager) return std::string();
  QVDNSManager::Host host;
  if (nextHost) {
    // Here the returned error decides whether the host is usable. The other branch drops that
    // result and relies on the serving type and on the address check in baseUrlOfHost().
    const auto result = dnsManager->getNextAvailableHost(QVDNSManager::REST, host, true);
    if (!result || result->mErrorCode != QVError::NO_ERROR) return std::string();
  } else {
    // A failed request shows as a host without an address, refused below.
    dnsManager->getCurrentHost(QVDNSManager::REST, host, true);
    // The type is read after the host request, so a change made during that call is already seen
    // here.
    if (dnsManager->getServingConfig().servingType() == QVDNSManager::QVServingConfig::DISABLED) {
      return std::string();
    }
  }
  return baseUrlOfHost(host, withAppKey);
}

std::string QVConfigManager::getHttpsRestBaseUrl(bool withAppKey, bool nextHost) {
  const auto dnsManager = getDnsManager();
  if (!dnsManager) return std::string();
  QVDNSManager::Host host;
  if (!QVError::isNoError(dnsManager->getHttpsRestHost(host, nextHost, true))) {
    return std::string();
  }
  return baseUrlOfHost(host, withAppKey);
}

std::string QVConfigManager::monitorBaseUrl() {
  mainLog()->getDebugLogStream() << "monitorBaseUrl()";
  const auto dnsManager = getDnsManager();
  if (!dnsManager) return std::string();
  QVDNSManager::Host host;
  dnsManager->getCurrentHost(QVDNSManager::MSERVER_IM, host, false);
  if (dnsManager->getServingConfig().servingType() == QVDNSManager::QVServingConfig::DISABLED) {
    return std::string();
  }
  // This address does not pass through baseUrlOfHost(), so the host is checked here. Either a
  // domain or an IP address is enough, but a protocol is required, because toUrl() is to give a
  // complete address.
  if (host.protocol.empty() || (host.domain.empty() && host.ip.empty())) return std::string();
  return host.toUrl();
}

std::string QVConfigManager::tokenBaseUrl(bool nextHost) {
  const auto configs = getChatConfigs();
  // The option is read on each call, so a configuration replaced by updateChatConfigs() takes
  // effect with the next token request, even between two attempts. Without a configuration the
  // ordinary REST server is used.
  if (configs && configs->getUsingHttpsOnly()) return getHttpsRestBaseUrl(true, nextHost);
  return restBaseUrl(true, nextHost);
}

// --- Token ---

int QVConfigManager::readTokenAnswer(const std::string& body, std::string& token) {
  // The token is copied out with assign() before the document goes out of scope, as the strings it
  // holds are freed with it.
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
  if (document.HasParseError() || !document.IsObject()) return QVError::SERVER_UNKNOWN_ERROR;
  const auto member = document.FindMember(KEY_ACCESS_TOKEN.c_str());
  // An empty token would only be refused by every later request.
  if (member == document.MemberEnd() || !member->value.IsString() ||
      member->value.GetStringLength() == 0) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  token.assign(member->value.GetString(), member->value.GetStringLength());
  return QVError::NO_ERROR;
}

int QVConfigManager::fetchTokenForUser(const std::string& user, const std::string& password,
                                       std::string& token) {
  // Checked before the credentials, so a disabled service gives 305 even for an empty user name.
  // The token argument keeps its old value on every failure.
  if (servingType() == QVDNSManager::QVServingConfig::DISABLED) return QVError::SERVING_DISABLED;
  if (user.empty() || password.empty()) {
    mainLog()->getErrorLogStream() << "fetchTokenForUser(): user or password empty";
    return QVError::USERNAME_ILLEGAL;
  }
  std::string base = tokenBaseUrl(false);
  mainLog()->getDebugLogStream() << "fetchTokenForUser() " << base << kTokenPath;
  if (base.empty()) return QVError::SERVER_NOT_REACHABLE;

  QVMap<std::string, QVAttributeValue> params;
  params.insert({"grant_type", QVAttributeValue("password")});
  params.insert({"username", QVAttributeValue(user)});
  params.insert({"password", QVAttributeValue(password)});
  std::string url = base + kTokenPath;
  int result = QVError::SERVER_UNKNOWN_ERROR;
  for (int attempt = 0; attempt < kTokenAttempts; ++attempt) {
    QVHttpRequest request(url, QVVector<std::string>(), params, kTokenTimeoutSeconds);
    // A fresh body for each attempt keeps the text of a failed answer from being mixed into the
    // reading of the next one.
    std::string body;
    const long status = request.performWithMethod(body, "POST");
    if (!isSuccessStatus(status)) {
      // The password is passed as a secret because an error answer may echo the request's
      // parameters.
      logRestFailure("fetchTokenForUser return code : ", status, body, request.getErrorDesc(),
                     {password});
    }
    const TokenOutcome outcome = tokenOutcome(status, body, token);
    result = outcome.code;
    if (outcome.final) return result;
    if (outcome.nextHost) {
      // Also after the last attempt, so that the next request starts on a server that may
      // answer.
      base = tokenBaseUrl(true);
      // With no further server the loop ends early and reports why the last request failed, not
      // that the server list ran out.
      if (base.empty()) return result;
      url = base + kTokenPath;
    }
  }
  return result;
}

int QVConfigManager::fetchToken(const std::string& user, const std::string& password) {
  mainLog()->getDebugLogStream() << "fetchToken()";
  std::string fetched;
  // The time covers both attempts and the choice of servers, and it is reported for failed fetches
  // as well.
  QVTimeTag tag;
  tag.start();
  const int result = fetchTokenForUser(user, password, fetched);
  tag.stop();
  QVCollector::collectRetrieveTokenTime(tag);
  if (result != QVError::NO_ERROR) {
    mainLog()->getErrorLogStream() << "fetchToken can't fetch user token: " << result;
    return result;
  }
  mainLog()->getDebugLogStream() << "fetchToken success ";
  const long long savedTime = now();
  {
    // Token and save time change under one lock, so validCachedToken() cannot pair a new token
    // with an old time. The lock is released before the database write, which may be slow.
    std::lock_guard<std::mutex> lock(mTokenLock);
    mLoginInfo.loginToken() = fetched;
    mTokenSaveTime = savedTime;
  }
  // The result is not looked at: without a database the token still serves from memory for this
  // login.
  if (const auto store = database()) store->saveToken(user, fetched, savedTime);
  return result;
}

void QVConfigManager::loadSavedTokenOnce() {
  // The value -1 means that no token has been taken over yet. When there is no database or no
  // saved row it stays -1, so a later call looks again; a fetch, a successful login or
  // clearLoginInfo() ends the search.
  if (mTokenSaveTime != -1) return;
  const auto store = database();
  if (!store) return;
  std::string saved;
  long long savedTime = 0;
  // The database is read outside the token lock: it has a lock of its own.
  if (!store->getToken(userName(), saved, savedTime)) return;
  std::lock_guard<std::mutex> lock(mTokenLock);
  // A fetch or clearLoginInfo() that came in between wins over the saved row.
  if (mTokenSaveTime != -1) return;
  mLoginInfo.loginToken() = saved;
  mTokenSaveTime = savedTime;
}

bool QVConfigManager::validCachedToken(std::string& token) {
  std::lock_guard<std::mutex> lock(mTokenLock);
  const std::string& cached = mLoginInfo.loginToken();
  // With a save time of 1000 the token is used up to 561600999 and counts as stale from 561601000.
  // A replaced clock runs under the token lock here, so it must not call back into the token
  // methods, as the mutex is not recursive.
  if (cached.empty() || now() - mTokenSaveTime >= kTokenValidityMs) return false;
  mainLog()->getDebugLogStream() << "token is valid";
  token = cached;
  return true;
}

std::string QVConfigManager::cachedToken() const {
  std::lock_guard<std::mutex> lock(mTokenLock);
  return mLoginInfo.loginToken();
}

std::shared_ptr<QVError> QVConfigManager::token(std::string& token, bool force) {
  auto result = std::make_shared<QVError>(QVError::NO_ERROR, "");
  token.clear();
  // A forced call skips both cache checks, including the one after the wait, since its caller has
  // usually just seen the cached token refused. Several forced callers therefore each make a
  // request, one after another.
  if (!force) {
    loadSavedTokenOnce();
    if (validCachedToken(token)) return result;
  }
  // The fetch lock is taken before the token lock, which fetchToken() and cachedToken() take
  // inside it. Code that holds the token lock must not ask for this one, or two threads could
  // block each other.
  std::lock_guard<std::mutex> fetching(mTokenFetchLock);
  // Another caller may have fetched one while this one waited.
  if (!force && validCachedToken(token)) return result;
  const int code = fetchToken(userName(), password());
  // The token was emptied on entry, so a failure returns no stale value, while the cached one
  // stays for later calls.
  if (code != QVError::NO_ERROR) {
    result->setErrorCode(code, "");
    return result;
  }
  token = cachedToken();
  return result;
}

std::string QVConfigManager::token(bool force) {
  std::string current;
  token(current, force);
  return current;
}

std::string QVConfigManager::restToken(bool force) {
  const std::string current = token(force);
  // A bearer line without a token would only be refused; the caller's header then carries
  // no value and is not sent at all.
  if (current.empty()) return std::string();
  return kBearerPrefix + current;
}

std::string QVConfigManager::authorizationHeader(bool force) {
  return kAuthorizationHeader + restToken(force);
}

void QVConfigManager::loginSuccessSaveToken() {
  mainLog()->getDebugLogStream() << "loginSuccessSaveToken()";
  const long long savedTime = now();
  std::string current;
  {
    std::lock_guard<std::mutex> lock(mTokenLock);
    // Moving the time away from -1 also keeps loadSavedTokenOnce() from replacing this login's
    // token with an older saved row. The token is copied under the same lock, and the database is
    // written after its release.
    mTokenSaveTime = savedTime;
    current = mLoginInfo.loginToken();
  }
  if (const auto store = database()) store->saveToken(userName(), current, savedTime);
}

// --- Encryption information ---

int QVConfigManager::fetchEncryptionInfoForUser(std::string& publicKey, int& encryptType) {
  if (servingType() == QVDNSManager::QVServingConfig::DISABLED) return QVError::SERVING_DISABLED;
  const std::string base = restBaseUrl(true, false);
  const std::string url = base + kSecurityPath;
  mainLog()->getDebugLogStream() << "fetchEncryptionInfoForUser() " << url;
  if (base.empty()) return QVError::SERVER_UNKNOWN_ERROR;
  // This may itself fetch a token and so block for the token attempts before the security request
  // starts.
  const std::string bearer = restToken(false);
  if (bearer.empty()) {
    mainLog()->getErrorLogStream() << "fetchEncryptionInfoForUser(): no token";
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  QVVector<std::string> headers;
  headers.push_back(kAuthorizationHeader + bearer);
  QVHttpRequest request(url, headers, QVMap<std::string, QVAttributeValue>(),
                        kSecurityTimeoutSeconds);
  std::string body;
  const long status = request.performWithMethod(body, "GET");
  if (!isSuccessStatus(status)) {
    // The prefix is cut off so that the bare token is masked wherever the answer repeats it, with
    // or without "Bearer ".
    logRestFailure("fetchEncryptionInfoForUser return code : ", status, body,
                   request.getErrorDesc(), {bearer.substr(kBearerPrefix.size())});
    // The server refused or was not ready: later requests go to the next one.
    if (status == -5 || status == -6) restBaseUrl(true, true);
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  return readSecurityAnswer(body, publicKey, encryptType);
}

int QVConfigManager::readSecurityAnswer(const std::string& body, std::string& publicKey,
                                        int& encryptType) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
  if (document.HasParseError()) return QVError::SERVER_UNKNOWN_ERROR;
  // Valid JSON of an unexpected shape, such as [], counts as an answer without information: the
  // result is 0 and both outputs stay as they were.
  if (!document.IsObject()) return QVError::NO_ERROR;
  const auto data = document.FindMember(KEY_DATA.c_str());
  if (data == document.MemberEnd() || !data->value.IsObject()) return QVError::NO_ERROR;
  const auto key = data->value.FindMember(KEY_PUBLIC_KEY.c_str());
  if (key != data->value.MemberEnd() && key->value.IsString()) {
    publicKey.assign(key->value.GetString(), key->value.GetStringLength());
  }
  const auto enabled = data->value.FindMember(KEY_APP_SECURITY_ENABLED.c_str());
  // Only a JSON boolean is taken: true gives 1 and false gives 0, while the number 1 or the string
  // "true" leaves the type unchanged.
  if (enabled != data->value.MemberEnd() && enabled->value.IsBool()) {
    encryptType = enabled->value.GetBool() ? 1 : 0;
  }
  return QVError::NO_ERROR;
}

int QVConfigManager::fetchEncryptionInfo(std::string& publicKey, int& encryptType) {
  mainLog()->getDebugLogStream() << "fetchEncryptionInfo()";
  const int result = fetchEncryptionInfoForUser(publicKey, encryptType);
  if (result != QVError::NO_ERROR) {
    mainLog()->getErrorLogStream() << "fetchEncryptionInfo failure : " << result;
    return result;
  }
  // Members the answer lacked are stored with the values the caller passed in, so both arguments
  // need a meaningful value beforehand. The result is that of the request, even when nothing could
  // be stored.
  setEncryptionInfo(publicKey, encryptType);
  mainLog()->getDebugLogStream() << "fetchEncryptionInfo success ";
  return result;
}

bool QVConfigManager::setEncryptionInfo(const std::string& publicKey, const int& encryptType) {
  const auto store = database();
  // The shared pointer held here keeps the database object alive during the call. Without a
  // database the result is false and nothing is called.
  return store && store->saveEncryptionInfo(publicKey, encryptType);
}

bool QVConfigManager::encryptionInfo(std::string& publicKey, int& encryptType) {
  const auto store = database();
  return store && store->getEncryptionInfo(publicKey, encryptType);
}

}  // namespace quorvex

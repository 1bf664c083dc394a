/*
 * Reads the user's push settings over REST and sends changes to them, keeping the result of the
 * last read in a cache. An update builds either a parameter map or a finished JSON body and hands
 * it to _updateUserConfigsWithParams, which sends it through exchange and, on success, reads the
 * settings again, so that the cache holds what the service reports and not what was sent. exchange
 * checks the login and passes outcomeOfAttempt along to judge the attempts. The mutex covers only
 * the cache pointer, not the requests.
 */
#include "QVPushManager.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <utility>

#include "QVChatConfigs.h"
#include "QVConfigManager.h"
#include "QVLog.h"
#include "QVRestExchange.h"
#include "QVSessionManager.h"

namespace quorvex {

namespace {

const std::string kGet = "GET";
const std::string kPut = "PUT";
const std::string kUsersPath = "/users";

QVLog* mainLog() { return QVLog::getInstance(0); }

// What one attempt on the user resource means. A second attempt is never asked for twice:
// the exchange stops after it whatever follows here, so a second 401 ends as 202 and a
// second -5 or -6 as 209.
QVRestExchange::Outcome outcomeOfAttempt(const QVRestExchange::Attempt& attempt) {
  if (QVConfigManager::isSuccessStatus(attempt.status)) {
    return {QVError::NO_ERROR, QVRestExchange::STOP};
  }
  switch (attempt.status) {
    // Both end the exchange at once as "not reachable", without a second attempt.
    case -3:
    case 504:
      return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::STOP};
    case 404:
      return {QVError::USER_DOES_NOT_EXIST, QVRestExchange::STOP};
    // Three statuses ask for another attempt, and they differ in what changes for it: 401 takes a
    // new token, -5 moves to the next host, and -6 repeats the same URL.
    case 401:
      return {QVError::USERNAME_OR_PASSWORD_WRONG, QVRestExchange::AGAIN_NEW_TOKEN};
    case -6:
      return {QVError::PUSH_CONFIGURATION_UPDATE_FAILED, QVRestExchange::AGAIN_SAME_URL};
    case -5:
      return {QVError::PUSH_CONFIGURATION_UPDATE_FAILED, QVRestExchange::AGAIN_NEXT_HOST};
    default:
      return {QVError::PUSH_CONFIGURATION_UPDATE_FAILED, QVRestExchange::STOP};
  }
}

}  // namespace

// configManager must not be null, since deviceUuid and exchange use it directly; a null
// sessionManager is treated as nobody being logged in.
QVPushManager::QVPushManager(std::shared_ptr<QVConfigManager> configManager,
                             std::shared_ptr<QVSessionManager> sessionManager)
    : mConfigManager(std::move(configManager)), mSessionManager(std::move(sessionManager)) {}

// A virtual call in a destructor does not reach a derived class's override; the qualified name
// makes that plain.
QVPushManager::~QVPushManager() { QVPushManager::onDestroy(); }

void QVPushManager::onInit() {}

void QVPushManager::onDestroy() { _setPushOptions(nullptr); }

// Hands out the cached record itself, not a copy, so a setter called on it changes what other
// holders see. Null before the first read, after a logout and after a failed read.
std::shared_ptr<QVPushConfigs> QVPushManager::getPushConfigs() {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  return mPushConfigs;
}

// Only the manager's pointer changes: a caller that still holds the previous record keeps it alive
// and unaltered.
void QVPushManager::_setPushOptions(std::shared_ptr<QVPushConfigs> configs) {
  std::lock_guard<std::recursive_mutex> lock(mMutex);
  mPushConfigs = std::move(configs);
}

std::string QVPushManager::deviceUuid() const {
  const auto configs = mConfigManager->getChatConfigs();
  return configs ? configs->deviceUuid() : std::string();
}

// --- The exchange ---

bool QVPushManager::exchange(const std::string& method,
                             const QVMap<std::string, QVAttributeValue>& params,
                             const std::string& body, std::string& response, QVError& error) {
  // Clears whatever code the caller's object carried from an earlier operation, so that the code
  // found afterwards belongs to this one.
  error.setErrorCode(QVError::NO_ERROR, "");
  if (!mSessionManager || !mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
    return false;
  }
  QVRestExchange::Request request;
  request.method = method;
  if (method == kPut) {
    // Either source is enough for an update. When both are empty the return is false while the
    // code is still 0, so callers have to test the return value and not just the code.
    if (params.empty() && body.empty()) {
      mainLog()->getErrorLogStream() << "_updateUserConfigsWithParams() parameters.empty() : "
                                     << (params.empty() ? 1 : 0)
                                     << " paramsContent.length() : " << body.size();
      return false;
    }
    request.operation = "_updateUserConfigsWithParams";
    request.parameters = params;
    // A ready body text carries its own device id.
    if (!request.parameters.empty()) {
      // Added after the test for emptiness, so the device id alone does not make an update worth
      // sending. Without chat configurations it is an empty string.
      request.parameters.insert({kDeviceId, QVAttributeValue(deviceUuid())});
    }
    request.body = body;
  } else {
    request.operation = "getUserConfigsFromServer";
  }
  request.path = kUsersPath;
  request.segment(mConfigManager->userName());
  request.headersBeforeAuthorization = {"Accept:application/json"};
  request.headersAfterAuthorization = {"Content-Type:application/json"};
  // Used when there is no REST server to send to, a case in which outcomeOfAttempt has no attempt
  // to judge.
  request.codeWithoutServer = QVError::PUSH_CONFIGURATION_UPDATE_FAILED;
  const int code = QVRestExchange::perform(*mConfigManager, request, outcomeOfAttempt, response);
  error.setErrorCode(code, "");
  // True says only that the exchange was carried out; whether it succeeded is in the error.
  return true;
}

std::shared_ptr<QVPushConfigs> QVPushManager::getUserConfigsFromServer(QVError& error) {
  std::string response;
  // A read refused for want of a login returns before the cache is touched, unlike a read that was
  // attempted and failed.
  if (!exchange(kGet, QVMap<std::string, QVAttributeValue>(), "", response, error)) {
    return nullptr;
  }
  std::shared_ptr<QVPushConfigs> result;
  if (error.mErrorCode == QVError::NO_ERROR) {
    mainLog()->getDebugLogStream() << "get user configs:   " << response;
    result = QVPushConfigs::pushConfigsFromString(response);
    // A success status with text that is no JSON object counts as a failed read, so the caller
    // gets null together with a code and not null with 0.
    if (!result) error.setErrorCode(QVError::PUSH_CONFIGURATION_UPDATE_FAILED, "");
  }
  // Settings that could not be read are no settings of this user any more.
  _setPushOptions(result);
  return result;
}

std::shared_ptr<QVPushConfigs> QVPushManager::_updateUserConfigsWithParams(
    const QVMap<std::string, QVAttributeValue>& params, QVError& error, std::string body) {
  std::string response;
  if (!exchange(kPut, params, body, response, error)) return nullptr;
  // A failed update returns before the second read, which is why the cached settings survive it.
  if (error.mErrorCode != QVError::NO_ERROR) {
    mainLog()->getLogStream() << "update user errorCode: " << error.mErrorCode
                              << " response : " << response;
    return nullptr;
  }
  mainLog()->getLogStream() << "update user configs: " << response;
  // This read resets the error and fills it anew. A failure code after an update therefore does
  // not prove that the change was refused: it may come from the read alone, which then also
  // empties the cache.
  return getUserConfigsFromServer(error);
}

// --- The updates ---

void QVPushManager::updateUserConfigsWithoutIgnoredGroupIds(std::shared_ptr<QVPushConfigs> configs,
                                                            QVError& error) {
  if (!configs) return;
  // A record with its initial values still sends style 0 and do-not-disturb 0. An empty name is
  // left out, so clearing the name takes updatePushNickName.
  _updateUserConfigsWithParams(configs->toParametersWithoutIgnoredGroupIds(), error, "");
}

// Both values are sent as given, even when empty; unBindUserDeviceToken relies on this to unbind
// with an empty token.
void QVPushManager::bindUserDeviceToken(const std::string& deviceToken,
                                        const std::string& notifierName, QVError& error) {
  QVMap<std::string, QVAttributeValue> params;
  params.insert({kDeviceToken, QVAttributeValue(deviceToken)});
  params.insert({kNotifierName, QVAttributeValue(notifierName)});
  _updateUserConfigsWithParams(params, error, "");
}

void QVPushManager::unBindUserDeviceToken(const std::string& notifierName, QVError& error) {
  QVPushManager::bindUserDeviceToken("", notifierName, error);
}

void QVPushManager::ignoreUsersPush(const std::vector<std::string>& users, bool ignore,
                                    QVError& error) {
  if (users.empty()) return;
  // The names form a nested object, so this update travels as finished text. A list of nothing but
  // empty names still sends a request, with an empty object in it.
  _updateUserConfigsWithParams(QVMap<std::string, QVAttributeValue>(), error,
                               ignoreUserPushParamPackage(users, ignore));
}

void QVPushManager::ignoreGroupPush(const std::string& groupId, bool ignore, QVError& error) {
  QVPushManager::ignoreGroupsPush({groupId}, ignore, error);
}

void QVPushManager::ignoreGroupsPush(std::vector<std::string> groupIds, bool ignore,
                                     QVError& error) {
  if (groupIds.empty()) return;
  QVMap<std::string, QVAttributeValue> params;
  // A map keeps a repeated id once.
  for (const std::string& id : groupIds) {
    // The id "g1" becomes "notification_ignore_g1". False is sent as well and switches the group
    // back on, since the reading side lists only members that are true.
    params.insert({QVPushConfigs::kIgnoreGroupPrefix + id, QVAttributeValue(ignore)});
  }
  _updateUserConfigsWithParams(params, error, "");
}

void QVPushManager::updatePushNickName(const std::string& nickname, QVError& error) {
  QVMap<std::string, QVAttributeValue> params;
  params.insert({QVPushConfigs::kNickname, QVAttributeValue(nickname)});
  _updateUserConfigsWithParams(params, error, "");
}

void QVPushManager::updatePushDisplayStyle(QVPushConfigs::QVPushDisplayStyle style,
                                           QVError& error) {
  QVMap<std::string, QVAttributeValue> params;
  // Sent whatever its value, while a record leaves out a negative style.
  params.insert({QVPushConfigs::kDisplayStyle, QVAttributeValue(static_cast<int>(style))});
  _updateUserConfigsWithParams(params, error, "");
}

void QVPushManager::updatePushNoDisturbing(QVPushConfigs::QVPushDisplayStyle style,
                                           QVPushConfigs::QVPushNoDisturbStatus status,
                                           int startHour, int endHour, QVError& error) {
  QVMap<std::string, QVAttributeValue> params;
  params.insert({QVPushConfigs::kDisplayStyle, QVAttributeValue(static_cast<int>(style))});
  params.insert({QVPushConfigs::kNoDisturbing,
                 QVAttributeValue(status != QVPushConfigs::NO_DISTURB_OFF ? 1 : 0)});
  // Hours that do not qualify are dropped without an error and the switch is still sent:
  // NO_DISTURB_CUSTOM with 8 and 8 turns do-not-disturb on and names no hours.
  if (QVPushConfigs::sendsHours(status, startHour, endHour)) {
    params.insert({QVPushConfigs::kNoDisturbingStart, QVAttributeValue(startHour)});
    params.insert({QVPushConfigs::kNoDisturbingEnd, QVAttributeValue(endHour)});
  }
  _updateUserConfigsWithParams(params, error, "");
}

// Builds the whole body, device id included, because exchange adds the id only to a parameter map.
// Users "u1", "" and "u2" with ignore true give "u1":true and "u2":true in the inner object. The
// writer escapes quotes and control characters in names.
std::string QVPushManager::ignoreUserPushParamPackage(const std::vector<std::string>& users,
                                                      bool ignore) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  writer.Key(kIgnoreUsers.c_str(), static_cast<rapidjson::SizeType>(kIgnoreUsers.size()));
  writer.StartObject();
  for (const std::string& user : users) {
    if (user.empty()) continue;
    writer.Key(user.c_str(), static_cast<rapidjson::SizeType>(user.size()));
    writer.Bool(ignore);
  }
  // Closes the inner object first, so that the device id becomes a member of the outer one and not
  // another user name.
  writer.EndObject();
  // Kept in a local so that the pointer and the length passed below come from the same string.
  const std::string uuid = deviceUuid();
  writer.Key(kDeviceId.c_str(), static_cast<rapidjson::SizeType>(kDeviceId.size()));
  writer.String(uuid.c_str(), static_cast<rapidjson::SizeType>(uuid.size()));
  writer.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

}  // namespace quorvex

#include "QVUserInfoManager.h"

#include <rapidjson/document.h>

#include <charconv>
#include <utility>

#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVJsonMemberReader.h"
#include "QVLog.h"
#include "QVRestExchange.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

const std::string kMetadataPath = "/metadata/user";
const std::string kFetchPath = "/metadata/user/get";
const std::string kTargets = "targets";
const std::string kProperties = "properties";

QVLog* mainLog() { return QVLog::getInstance(0); }

// The shortest decimal text that reads back as the same double.
std::string shortestDecimal(double value) {
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  return std::string(digits, end);
}

// The text of a form value; false for a value the form leaves out (null, arrays, objects).
bool formValue(const rapidjson::Value& value, std::string& text) {
  if (value.IsString()) {
    text.assign(value.GetString(), value.GetStringLength());
  } else if (value.IsBool()) {
    text = value.GetBool() ? "true" : "false";
  } else if (value.IsInt()) {
    text = QVStringUtil::to_string(value.GetInt());
  } else if (value.IsInt64()) {
    text = std::to_string(value.GetInt64());
  } else if (value.IsUint64()) {
    text = std::to_string(value.GetUint64());
  } else if (value.IsNumber()) {
    text = shortestDecimal(value.GetDouble());
  } else {
    return false;
  }
  return true;
}

// One attempt of either call. `refusedStatus` is the status by which the service refuses
// what was asked (403 to an update, 400 to a fetch), answered with `refusedCode`.
QVRestExchange::Outcome outcomeOfAttempt(const QVRestExchange::Attempt& attempt,
                                         long refusedStatus, int refusedCode,
                                         std::string& data) {
  if (QVConfigManager::isSuccessStatus(attempt.status)) {
    return {QVUserInfoManager::readSuccessAnswer(attempt.answer, data), QVRestExchange::STOP};
  }
  if (attempt.status == refusedStatus) return {refusedCode, QVRestExchange::STOP};
  switch (attempt.status) {
    case -3:
    case 504:
      return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::STOP};
    case 404:
      return {QVError::USER_DOES_NOT_EXIST, QVRestExchange::STOP};
    case 401:
      return {QVError::USERNAME_OR_PASSWORD_WRONG, QVRestExchange::STOP};
    case -6:
      return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::AGAIN_SAME_URL};
    case -5:
      return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::AGAIN_NEXT_HOST};
    default:
      return {QVError::GENERAL_ERROR, QVRestExchange::STOP};
  }
}

// Runs the exchange; on 0 `response` takes the "data" text the reader kept, otherwise it
// stays as it was.
void exchange(QVConfigManager& configManager, const QVRestExchange::Request& request,
              const QVRestExchange::Reader& reader, const std::string& data,
              std::string& response, QVError& error) {
  std::string answer;
  const int code = QVRestExchange::perform(configManager, request, reader, answer);
  if (code == QVError::NO_ERROR) response = data;
  error.setErrorCode(code, "");
}

// The form text of a JSON object text; false for a text that is no JSON object.
bool formBody(const std::string& userInfoJson, std::string& form) {
  rapidjson::Document document;
  if (!QVJsonMemberReader::parse(userInfoJson, document) || !document.IsObject()) return false;
  form.clear();
  for (const auto& member : document.GetObject()) {
    std::string value;
    if (!formValue(member.value, value)) continue;
    if (!form.empty()) form += "&";
    // Encoded, so that no name or value can add a field of its own or change another.
    form += QVDNSManager::url_encode(
        std::string(member.name.GetString(), member.name.GetStringLength()));
    form += "=";
    form += QVDNSManager::url_encode(value);
  }
  return true;
}

}  // namespace

int QVUserInfoManager::readSuccessAnswer(const std::string& answer, std::string& data) {
  rapidjson::Document document;
  if (!QVJsonMemberReader::parse(answer, document) || !document.IsObject()) {
    return QVError::GENERAL_ERROR;
  }
  const rapidjson::Value* error = QVJsonMemberReader::member(document, KEY_ERROR);
  if (error && error->IsInt() && error->GetInt() != 0) {
    // A negative code would leave the caller's error as it was, perhaps reading as success.
    return error->GetInt() > 0 ? error->GetInt() : static_cast<int>(QVError::GENERAL_ERROR);
  }
  const rapidjson::Value* payload = QVJsonMemberReader::member(document, KEY_DATA);
  if (!payload || !payload->IsObject()) return QVError::GENERAL_ERROR;
  data = QVJsonMemberReader::compactText(*payload);
  return QVError::NO_ERROR;
}

QVUserInfoManager::QVUserInfoManager(std::shared_ptr<QVConfigManager> configManager)
    : mConfigManager(std::move(configManager)) {}

QVUserInfoManager::~QVUserInfoManager() = default;

void QVUserInfoManager::updateOwnUserInfo(const std::string& userInfoJson, std::string& response,
                                          QVError& error) {
  std::string form;
  // A text that is no object would send an empty form and might be reported as a success.
  if (userInfoJson.empty() || !formBody(userInfoJson, form)) {
    mainLog()->getErrorLogStream() << "updateOwnUserInfo: the attributes are no JSON object";
    error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
    return;
  }
  QVRestExchange::Request request;
  request.operation = "updateOwnUserInfo";
  request.method = "PUT";
  request.path = kMetadataPath;
  request.segment(mConfigManager->userName());
  request.headersBeforeAuthorization = {
      "Content-Type:application/x-www-form-urlencoded;charset=utf-8"};
  request.body = form;
  request.codeWithoutServer = QVError::GENERAL_ERROR;
  std::string data;
  const auto reader = [&data](const QVRestExchange::Attempt& attempt) {
    mainLog()->getErrorLogStream() << "updateOwnUserInfo code:" << attempt.status
                                   << "  response: " << attempt.answer;
    return outcomeOfAttempt(attempt, 403, QVError::USERINFO_DATA_LENGTH_EXCEEDED, data);
  };
  exchange(*mConfigManager, request, reader, data, response, error);
}

void QVUserInfoManager::fetchUsersPropertyByType(const std::vector<std::string>& targets,
                                                 const std::vector<std::string>& properties,
                                                 std::string& response, QVError& error) {
  if (targets.empty() || properties.empty()) {
    mainLog()->getErrorLogStream() << "fetchUsersPropertyByType: no users or no attributes";
    error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
    return;
  }
  QVRestExchange::Request request;
  request.operation = "fetchUsersPropertyByType";
  request.method = "POST";
  request.path = kFetchPath;
  request.headersAfterAuthorization = {"Content-Type: application/json"};
  request.parameters.insert({kTargets, QVAttributeValue(targets)});
  request.parameters.insert({kProperties, QVAttributeValue(properties)});
  request.codeWithoutServer = QVError::GENERAL_ERROR;
  std::string data;
  const auto reader = [&data](const QVRestExchange::Attempt& attempt) {
    mainLog()->getErrorLogStream() << "fetchOwnInfo response: " << attempt.answer
                                   << " code:" << attempt.status;
    return outcomeOfAttempt(attempt, 400, QVError::USERINFO_USERS_EXCEEDED, data);
  };
  exchange(*mConfigManager, request, reader, data, response, error);
}

}  // namespace quorvex

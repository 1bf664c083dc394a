// QVConfigManager: listing the devices a user is logged in on, and signing them out.
#include <rapidjson/document.h>

#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVPathSegment.h"

namespace quorvex {

namespace {

// Members of a listed device.
const std::string KEY_RES = "res";
const std::string KEY_DEVICE_UUID = "device_uuid";
const std::string KEY_DEVICE_NAME = "device_name";

// The second attempt is reached in one case: the first one used the token from token() and the
// service answered 401. Time-outs, refusals and other failures end the call at once.
constexpr int kDeviceAttempts = 2;
constexpr long kDeviceTimeoutSeconds = 30;

QVLog* mainLog() { return QVLog::getInstance(0); }

// A member that is missing or is not a string leaves the target as it was. The explicit length
// keeps text with an embedded zero character whole.
void copyString(const rapidjson::Value& object, const std::string& name, std::string& into) {
  const auto member = object.FindMember(name.c_str());
  if (member != object.MemberEnd() && member->value.IsString()) {
    into.assign(member->value.GetString(), member->value.GetStringLength());
  }
}

// The "data" member of an answer, when the body is a JSON object that has one.
const rapidjson::Value* dataOf(rapidjson::Document& document, const std::string& body) {
  // The iterative parser keeps its state on the heap, so deeply nested input cannot exhaust the
  // call stack. The explicit size means the body needs no terminating zero.
  document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
  if (document.HasParseError() || !document.IsObject()) return nullptr;
  const auto data = document.FindMember(KEY_DATA.c_str());
  // The pointer leads into the caller's document, so it must not be used after that document is
  // destroyed or parsed again. Null stands for bad JSON, a body that is no object, and a missing
  // member alike.
  return data == document.MemberEnd() ? nullptr : &data->value;
}

}  // namespace

// What differs between the listing and the sign-out.
struct QVConfigManager::DeviceCall {
  std::string path;     // after "/users/<user>", its outside texts written by QVPathSegment
  std::string method;
  std::string name;     // begins the debug and error lines
};

// Builds base + "/users/<user>" + call.path, for example "/org/app/users/ann/resources" after the
// host, and sends it with a token that fits the credentials. Both callers hand the returned body
// to a static reader, which decides whether a 2xx answer really is a success.
bool QVConfigManager::performDeviceCall(const std::string& user, const std::string& password,
                                        const DeviceCall& call, QVError& error,
                                        std::string& body) {
  error.setErrorCode(QVError::NO_ERROR, "");
  // The user name comes from script, before any login check: it must name one user.
  std::string userPath = "/users";
  if (!QVPathSegment::append(userPath, user)) {
    mainLog()->getErrorLogStream() << call.name << ": the user name is not a path segment";
    error.setErrorCode(QVError::USERNAME_ILLEGAL, "");
    return false;
  }
  // The name is copied once, so both comparisons see the same login even if another thread changes
  // it. The password must match as well: a caller with the right name but another password has to
  // prove it through a token request of its own.
  const std::string loginUser = userName();
  const bool ownLogin = !loginUser.empty() && loginUser == user && !password.empty() &&
                        this->password() == password;
  std::string currentToken;
  bool tokenFromCache = false;
  for (int attempt = 0; attempt < kDeviceAttempts; ++attempt) {
    // Checked again before the second attempt, because the serving type may have changed while the
    // first request was running.
    if (servingType() == QVDNSManager::QVServingConfig::DISABLED) {
      error.setErrorCode(QVError::SERVING_DISABLED, "");
      return false;
    }
    if (attempt == 0 && ownLogin) {
      const auto cached = token(currentToken, false);
      if (cached->mErrorCode != QVError::NO_ERROR) {
        error.setErrorCode(cached->mErrorCode, "");
        return false;
      }
      // Set even when token() had to fetch a new token instead of reusing one, so a 401 after
      // either leads to the one retry.
      tokenFromCache = true;
    } else {
      // The login's own account refreshes the cache; any other account fetches a token of
      // its own, which must not replace the login's nor reach the open user's database.
      const int code = ownLogin ? fetchToken(user, password)
                                : fetchTokenForUser(user, password, currentToken);
      if (code != QVError::NO_ERROR) {
        error.setErrorCode(code, "");
        return false;
      }
      // fetchToken() returns just a code and leaves the token in the cache, so it is read back
      // from there. The other branch has already filled currentToken.
      if (ownLogin) currentToken = cachedToken();
    }

    const std::string base = restBaseUrl(true, false);
    const std::string url = base + userPath + call.path;
    mainLog()->getDebugLogStream() << call.name << "() " << url;
    if (base.empty()) {
      error.setErrorCode(QVError::SERVER_UNKNOWN_ERROR, "");
      return false;
    }
    QVVector<std::string> headers;
    headers.push_back("Authorization:Bearer " + currentToken);
    QVHttpRequest request(url, headers, QVMap<std::string, QVAttributeValue>(),
                          kDeviceTimeoutSeconds);
    const long status = request.performWithMethod(body, call.method);
    // After a retry, the error may still hold the 210 from the first 401 at this point. Callers
    // must therefore set the error from the body they read, as both do.
    if (isSuccessStatus(status)) return true;

    logRestFailure(call.name + " return code : ", status, body, request.getErrorDesc(),
                   {password, currentToken});
    // Status 403 or 404 gives 210, while 500 or a negative transport status gives 303. A 401 also
    // sets 210 first, which stands if the retry is not made.
    error.setErrorCode(status >= 400 && status <= 499 ? QVError::USER_NO_PERMISSION
                                                      : QVError::SERVER_UNKNOWN_ERROR,
                       "");
    // A cached token may have been revoked: one more attempt with a fresh one.
    if (status != 401 || !tokenFromCache) return false;
    // Clearing the flag is what bounds the retry: a second 401 finds it false and returns.
    tokenFromCache = false;
    currentToken.clear();
  }
  return false;
}

std::vector<std::shared_ptr<QVDeviceInfo>> QVConfigManager::getLoggedInDevicesFromServer(
    const std::string& user, const std::string& password, QVError& error) {
  std::vector<std::shared_ptr<QVDeviceInfo>> devices;
  std::string body;
  if (!performDeviceCall(user, password, {"/resources", "GET", "getDeviceResoucesFromServer"},
                         error, body)) {
    return devices;
  }
  // An empty "data" array gives code 0 and an empty list, so the error is what tells a user
  // without devices from a failed request.
  error.setErrorCode(readDevicesAnswer(body, devices), "");
  return devices;
}

int QVConfigManager::readDevicesAnswer(const std::string& body,
                                       std::vector<std::shared_ptr<QVDeviceInfo>>& devices) {
  rapidjson::Document document;
  const rapidjson::Value* data = dataOf(document, body);
  if (data == nullptr || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  for (const auto& entry : data->GetArray()) {
    // One malformed element does not spoil the listing. An object that lacks some members still
    // yields a record, with those fields as the constructor left them.
    if (!entry.IsObject()) continue;
    auto device = std::make_shared<QVDeviceInfo>();
    copyString(entry, KEY_RES, device->mResource);
    copyString(entry, KEY_DEVICE_UUID, device->mDeviceUUID);
    copyString(entry, KEY_DEVICE_NAME, device->mDeviceName);
    devices.push_back(std::move(device));
  }
  return QVError::NO_ERROR;
}

void QVConfigManager::kickDeviceWithResource(const std::string& user,
                                             const std::string& password,
                                             const std::string& resource, QVError& error) {
  // No resource signs out every device; any other must name one.
  std::string path = "/disconnect";
  // The check runs before any token or network work. An empty resource skips it and leaves the
  // path at "/disconnect", which is the request for all devices.
  if (!resource.empty() && !QVPathSegment::append(path, resource)) {
    mainLog()->getErrorLogStream() << "kickDeviceWithResource: the resource is not a path segment";
    error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
    return;
  }
  std::string body;
  if (!performDeviceCall(user, password, {path, "DELETE", "kickDeviceWithResource"}, error,
                         body)) {
    return;
  }
  error.setErrorCode(readSignOutAnswer(body), "");
}

int QVConfigManager::readSignOutAnswer(const std::string& body) {
  rapidjson::Document document;
  const rapidjson::Value* data = dataOf(document, body);
  // An empty "data" object confirms nothing and counts as a failure. {"data":{"result":true}}
  // gives 0, and {"data":{"result":false}} gives 303.
  if (data == nullptr || !data->IsObject() || data->MemberCount() == 0) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  const auto result = data->FindMember(KEY_RESULT.c_str());
  // Just the boolean false is a refusal. A "result" that is absent or of another type, such as the
  // string "false", still counts as success.
  const bool refused = result != data->MemberEnd() && result->value.IsFalse();
  return refused ? QVError::SERVER_UNKNOWN_ERROR : QVError::NO_ERROR;
}

void QVConfigManager::kickDevice(const std::string& user, const std::string& password,
                                 const std::string& resource, QVError& error) {
  // Without this guard a forgotten resource would sign the user out everywhere, since
  // kickDeviceWithResource() reads an empty one as every device.
  if (resource.empty()) {
    error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
    return;
  }
  kickDeviceWithResource(user, password, resource, error);
}

void QVConfigManager::kickAllDevices(const std::string& user, const std::string& password,
                                     QVError& error) {
  kickDeviceWithResource(user, password, "", error);
}

}  // namespace quorvex

// Registering a new account over REST.
#include <string>

#include "QVAccountAnswer.h"
#include "QVConfigManager.h"
#include "QVDataReport.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

const char* const kUsersPath = "/users";

// A body that echoes the password would put it into the log.
std::string withoutSecret(std::string body, const std::string& secret) {
  // An empty secret matches at every position, so the loop below would insert stars without end.
  if (secret.empty()) return body;
  // The search resumes after the three stars just written. With the secret "*", "a*b" becomes
  // "a***b" and the search goes on at index 4; from index 1 it would match its own stars for ever.
  for (size_t at = body.find(secret); at != std::string::npos; at = body.find(secret, at + 3)) {
    body.replace(at, secret.size(), "***");
  }
  return body;
}

}  // namespace

// The canonical form of the name is both checked and sent. The outcome comes back as an error
// object in every case, with NO_ERROR for success.
std::shared_ptr<QVError> QVSessionManager::createAccount(const std::string& user,
                                                         const std::string& password) {
  mainLog()->getDebugLogStream() << "QVSessionManager::createAccount()";
  const std::string name = QVStringUtil::canonicalUserName(user);
  if (!QVStringUtil::regexUsername(name)) {
    return std::make_shared<QVError>(QVError::USERNAME_ILLEGAL, "");
  }
  auto result = std::make_shared<QVError>(QVError::NO_ERROR, "");
  const std::string base = mConfigManager->restBaseUrl(true, false);
  QVDataReport::get_instance()->setSysProperty({user, "", "", ""});
  // No REST server may be used: nothing is sent.
  if (base.empty()) {
    result->setErrorCode(QVError::SERVER_NOT_REACHABLE);
    return result;
  }
  std::string url = base + kUsersPath;
  QVMap<std::string, QVAttributeValue> params;
  params.insert({"username", QVAttributeValue(name)});
  params.insert({"password", QVAttributeValue(password)});

  // At most two requests go out: only -5 and -6 on the first pass lead to a second.
  for (int attempt = 0; attempt < 2; ++attempt) {
    QVHttpRequest request(url, QVVector<std::string>(), params, mSettings.accountTimeoutSeconds);
    std::string body;
    const long status = request.perform(body);
    if (QVConfigManager::isSuccessStatus(status)) {
      mainLog()->getDebugLogStream() << "http response: " << withoutSecret(body, password);
      // Clears the code that a failed first pass may have left in the shared result.
      result->setErrorCode(QVError::NO_ERROR);
      return result;
    }
    if (status == -2 || status == -3 || status == -4) {
      result->setErrorCode(QVError::SERVER_NOT_REACHABLE, request.getErrorDesc());
      return result;
    }
    if (status == -5 || status == -6) {
      // Set before the retry is decided, so that both early returns below carry this failure.
      result->setErrorCode(QVError::SERVER_NOT_REACHABLE, request.getErrorDesc());
      if (attempt > 0) return result;
      // After -5 the second request goes to a newly asked base URL; after -6 it repeats the same
      // one.
      if (status == -5) {
        const std::string next = mConfigManager->restBaseUrl(true, true);
        if (next.empty()) return result;
        url = next + kUsersPath;
      }
      continue;
    }
    mainLog()->getErrorLogStream() << "QVSessionManager::createAccount()"
                                   << " code: " << status
                                   << " http response: " << withoutSecret(body, password);
    // The body is passed on unmasked; only the logged copy has the password replaced.
    QVAccountAnswer::setRefusal(status, body, *result);
    return result;
  }
  return result;
}

}  // namespace quorvex

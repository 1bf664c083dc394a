// QVMucManager: the request frame every group and chat-room request goes through, the
// mapping of failed answers to error codes and the retry rule.
#include "QVMucManager.h"

#include <mutex>
#include <utility>

#include "QVCancellation.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVMucJson.h"
#include "QVMucPrivate.h"
#include "QVMucRestWords.h"

namespace quorvex {

namespace {

// Handed to each QVHttpRequest that exchange builds; a request with its own transfer function is
// not given it.
constexpr long kRequestTimeoutSeconds = 60;
// Counts the first attempt too, so there is one retry at the most. It has to stay above 1: the
// first 401 is mapped to NO_ERROR with a retry, and if no second attempt followed, that NO_ERROR
// would be reported as success.
constexpr int kMaxAttempts = 2;

// Texts of the service's error answers that select a code of their own.
const std::string kErrorAnnouncementTooLong = "announce info length exceeds limit!";
// Compared with the whole error word, like the announcement text; the text below is searched for
// inside the description instead.
const std::string kErrorIllegalArgument = "illegal_argument";
const std::string kErrorAlreadyInGroup = "already in group";

// Begins with "&", so it belongs behind a url that already has a query.
const std::string kResourceParameter = "&resource=";

QVLog* mainLog() { return QVLog::getInstance(0); }

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Takes "error" and "error_description" of an error answer that is a JSON object, each
// where it is a string; true when a description was taken.
bool readErrorAnswer(const std::string& answer, std::string& errorWord,
                     std::string& description) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseIterativeFlag>(answer.data(), answer.size());
  if (document.HasParseError() || !document.IsObject()) return false;
  QVMucJson::takeString(document, KEY_ERROR, errorWord);
  return QVMucJson::takeString(document, KEY_ERROR_DESCRIPTION, description);
}

}  // namespace

QVMucManager::QVMucManager(std::shared_ptr<QVConfigManager> configManager, bool isChatroom,
                           QVMucCreator* creator,
                           std::shared_ptr<const QVCancellation> cancellation)
    : mConfigManager(std::move(configManager)),
      mIsChatroom(isChatroom),
      mMucCreator(creator),
      mCancellation(std::move(cancellation)) {}

QVMucManager::~QVMucManager() = default;

// --- The frame ---

bool QVMucManager::startMucPath(QVMucPrivate* muc, Request& request, QVError& error) const {
  if (!muc) {
    mainLog()->getErrorLogStream() << request.operation << ":: no group or chat room";
    error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
    return false;
  }
  // The id is copied under the lock, and the lock is released before the path is built, so this
  // function does not keep the state locked for the request that follows.
  std::string id;
  {
    std::lock_guard<std::recursive_mutex> lock(muc->mMutex);
    id = muc->mId;
  }
  // An id that cannot be one segment refuses the path, and the frame sends nothing.
  request.path.segment(mIsChatroom ? QVMucRestWords::kChatrooms : QVMucRestWords::kGroups)
      .segment(id);
  request.mucId = id;
  return true;
}

// For chat rooms both arguments are ignored. For groups the user matters only in the joined list:
// "ann" gives the segments kUsers, "ann" and kJoinedGroups plus the detail parameter, while the
// public list is the one segment kPublicGroups.
QVMucRequestPath QVMucManager::listPath(bool isPublic, const std::string& user) const {
  QVMucRequestPath path;
  if (mIsChatroom) return path.segment(QVMucRestWords::kChatrooms);
  if (isPublic) return path.segment(QVMucRestWords::kPublicGroups);
  return path.segment(QVMucRestWords::kUsers)
      .segment(user)
      .segment(QVMucRestWords::kJoinedGroups)
      .leadingParameter(QVMucRestWords::kDetail, "true");
}

std::string QVMucManager::typeDetails(int type) { return " type: " + std::to_string(type); }

// Takes a request from its path to a final code: the path is checked, the url built, then up to
// kMaxAttempts attempts are sent, each answer going to the reader on a success status and to a
// failure mapping otherwise. The outcome is reported through finish, except for a refused path,
// which only sets the error.
void QVMucManager::performRequest(const Request& request, const AnswerReader& reader,
                                  QVError& error) {
  // request.finished runs first and gets the outcome as arguments; error does not hold it yet at
  // that moment.
  const auto finish = [&](int code, const std::string& description) {
    if (request.finished) request.finished(code, description);
    error.setErrorCode(code, description);
  };
  // ".../users/" or ".../users/.." would address the collection or the group, not the
  // names: an argument refused before anything is sent, which a transfer's callback does not
  // hear of either.
  if (request.path.isRefused()) {
    mainLog()->getErrorLogStream() << request.operation << ":: \"" << request.path.refusedText()
                                   << "\" cannot be one path segment, nothing is sent";
    error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
    return;
  }
  const std::string base = mConfigManager->restBaseUrl(true, false);
  if (base.empty()) {
    mainLog()->getErrorLogStream() << request.operation << ":: no REST server to send to";
    finish(QVError::SERVER_NOT_REACHABLE, "");
    return;
  }
  // The resource parameter goes between head and tail. The path is kept apart from the base so
  // that checkRetry can put it behind another host.
  std::string path = request.path.head();
  if (request.path.hasResource()) path = getUrlAppendMultiResource(path);
  path += request.path.tail();

  std::string url = base + path;
  int attempts = 0;
  // Carries over between attempts: the mappings read it on entry as "this was already a retry" and
  // write it as "try again".
  bool retry = false;
  std::string description;
  QVError::QVErrorCode code = QVError::SERVER_UNKNOWN_ERROR;
  do {
    std::string answer;
    std::string newBaseUrl;
    // Built for every attempt: a 401 before this one has fetched a new token.
    QVVector<std::string> headers;
    headers.push_back(mConfigManager->authorizationHeader(false));
    for (const std::string& line : request.headerLines) headers.push_back(line);
    const long status = request.transfer ? request.transfer(url, headers, answer)
                                         : exchange(request, url, headers, answer);
    mainLog()->getLogStream() << request.operation << "::" << request.details
                              << " retCode: " << status;
    // Asked after each exchange and before the answer is used: a code other than 0 ends the
    // request with that code, without reader, mapping or retry.
    if (request.guard) {
      if (const int refused = request.guard()) {
        finish(refused, "");
        return;
      }
    }
    if (QVConfigManager::isSuccessStatus(status)) {
      // A success leaves retry as the attempt before set it. After a 401 and then a success it is
      // still true, and the loop ends because attempts is 2, no longer below kMaxAttempts.
      code = static_cast<QVError::QVErrorCode>(reader.read(answer));
      if (code != QVError::NO_ERROR && !reader.name.empty()) {
        mainLog()->getLogStream() << reader.name << ":: response: " << answer;
      }
    } else if (request.mapFailure) {
      // A request's own mapping replaces the general one entirely and takes over its duties:
      // deciding on retry and filling newBaseUrl and description.
      code = static_cast<QVError::QVErrorCode>(
          request.mapFailure(status, answer, retry, newBaseUrl, description));
    } else {
      code = processGeneralRESTResponseError(status, answer, retry, newBaseUrl, description);
    }
    checkRetry(retry, code, url, newBaseUrl, path, description, attempts);
  } while (retry && attempts < kMaxAttempts);
  // Reached only once the attempts have run their course; the early returns above log no such
  // line.
  if (!request.outcomeLine.empty()) {
    mainLog()->getLogStream() << request.outcomeLine << request.mucId << "errorCode : " << code
                              << "errorDetail" << description;
  }
  finish(code, description);
}

long QVMucManager::exchange(const Request& request, const std::string& url,
                            const QVVector<std::string>& headers, std::string& answer) const {
  QVHttpRequest http(url, headers, request.body, kRequestTimeoutSeconds);
  http.setCancellation(mCancellation);
  return request.method.empty() ? http.perform(answer)
                                : http.performWithMethod(answer, request.method);
}

std::string QVMucManager::getUrlAppendMultiResource(const std::string& url) {
  const std::string resource = mConfigManager->deviceResource();
  // Without a resource the url stays as it is, rather than gaining an empty parameter. Otherwise
  // the value is encoded, so that a "&" in it cannot split the query.
  if (resource.empty()) return url;
  return url + kResourceParameter + QVDNSManager::url_encode(resource);
}

// Prepares the next attempt. With the path "/p", an attempt that ended in SERVER_NOT_REACHABLE and
// found the host "B" is repeated at "B/p"; after a 401 no new host is set and url stays the same.
void QVMucManager::checkRetry(bool retry, QVError::QVErrorCode code, std::string& url,
                              const std::string& newBaseUrl, const std::string& path,
                              std::string& description, int& attempts) {
  if (retry) {
    // A -6 finds no new host: the next attempt goes to the same address rather than to a
    // path without a host.
    if (code == QVError::SERVER_NOT_REACHABLE && !newBaseUrl.empty()) url = newBaseUrl + path;
    // Otherwise the text of the failed attempt would be reported with the outcome of a second one
    // that brings no text.
    description.clear();
  }
  ++attempts;
}

// --- Mapping failed answers ---

QVError::QVErrorCode QVMucManager::processGeneralRESTResponseError(long status,
                                                                   const std::string& answer,
                                                                   bool& retry,
                                                                   std::string& newBaseUrl,
                                                                   std::string& description) {
  mainLog()->getLogStream() << "processGeneralRESTResponseError:: retCode: " << status
                            << " response: " << answer;
  std::string errorWord;
  // The permission texts come before the status, so a 403 with such a description means no
  // permission rather than a full group. errorWord may be filled even when this condition is
  // false, and failureForStatus still needs it.
  if (readErrorAnswer(answer, errorWord, description) &&
      (contains(description, ERROR_TEXT_NO_PERMISSION) ||
       contains(description, ERROR_TEXT_GROUP_AUTHORIZATION))) {
    retry = false;
    return mIsChatroom ? QVError::CHATROOM_NO_PERMISSION : QVError::GROUP_NO_PERMISSION;
  }
  return failureForStatus(status, errorWord, description, retry, newBaseUrl);
}

int QVMucManager::processMucsListRESTResponseError(long status, const std::string& response,
                                                   bool& needRetry, std::string& newBaseUrl,
                                                   std::string& errorDescription) {
  mainLog()->getLogStream() << "processMucsListRESTResponseError:: retCode: " << status
                            << " response: " << response;
  // This mapping has no use for the error word.
  std::string errorWord;
  if (readErrorAnswer(response, errorWord, errorDescription) &&
      contains(errorDescription, ERROR_TEXT_NO_PERMISSION)) {
    needRetry = false;
    return mIsChatroom ? QVError::CHATROOM_NO_PERMISSION : QVError::GROUP_NO_PERMISSION;
  }
  // A list request reads a 404 as a missing user, where the general mapping reads an invalid group
  // or room id. 400, 403, 413 and 429 have no row here and end as SERVER_UNKNOWN_ERROR.
  if (status == 404) {
    needRetry = false;
    return QVError::USER_DOES_NOT_EXIST;
  }
  return failureOfTransportOrToken(status, needRetry, newBaseUrl);
}

QVError::QVErrorCode QVMucManager::failureForStatus(long status, const std::string& errorWord,
                                                    const std::string& description,
                                                    bool& retry, std::string& newBaseUrl) {
  // Remembered because the cases with a row of their own end without a retry, while the default
  // must pass the flag on as it came in: given false instead, a second 401 would be taken for a
  // first one.
  const bool retried = retry;
  retry = false;
  switch (status) {
    case 404:
      return mIsChatroom ? QVError::CHATROOM_ID_INVALID : QVError::GROUP_ID_INVALID;
    case 403:
      // The order decides: first the announcement word, then the membership text, and a 403 with
      // neither counts as capacity reached.
      if (errorWord == kErrorAnnouncementTooLong) return QVError::ILLEGAL_ARGUMENT;
      if (contains(description, kErrorAlreadyInGroup)) return QVError::GROUP_ALREADY_JOINED;
      return mIsChatroom ? QVError::CHATROOM_CAPACITY_REACHED : QVError::GROUP_CAPACITY_REACHED;
    case 413:
      return QVError::FILE_TOO_LARGE;
    case 429:
      // The description must equal the text here, not merely contain it; with no readable
      // description a 429 is an unknown error.
      return description == ERROR_TEXT_EXCEED_SERVICE_LIMIT ? QVError::SERVICE_LIMIT_EXCEEDED
                                                            : QVError::SERVER_UNKNOWN_ERROR;
    case 400:
      if (errorWord != kErrorIllegalArgument) return QVError::SERVER_UNKNOWN_ERROR;
      return mIsChatroom ? QVError::CHATROOM_ID_INVALID : QVError::GROUP_ID_INVALID;
    default:
      // The rows shared with the list mapping decide on another attempt themselves.
      retry = retried;
      return failureOfTransportOrToken(status, retry, newBaseUrl);
  }
}

QVError::QVErrorCode QVMucManager::failureOfTransportOrToken(long status, bool& retry,
                                                             std::string& newBaseUrl) {
  // Tells only that an attempt was repeated, not why: a -5 followed by a -6 ends the request just
  // as two -6 would.
  const bool retried = retry;
  retry = false;
  switch (status) {
    case 401:
      if (retried) return QVError::USERNAME_OR_PASSWORD_WRONG;
      // The token may have expired: fetch a new one for the next attempt. A failed fetch
      // shows as the second 401.
      mConfigManager->restToken(true);
      retry = true;
      // Provisional: the next attempt overwrites this code.
      return QVError::NO_ERROR;
    case 503:
      return QVError::SERVER_BUSY;
    case -3:
      return QVError::SERVER_NOT_REACHABLE;
    case -5:
      if (retried) return QVError::SERVER_NOT_REACHABLE;
      // The host refused or cannot be reached securely: one more attempt on the next one.
      newBaseUrl = mConfigManager->restBaseUrl(true, true);
      // With no further host to try, the request ends after this attempt.
      retry = !newBaseUrl.empty();
      return QVError::SERVER_NOT_REACHABLE;
    case -6:
      retry = !retried;
      return QVError::SERVER_NOT_REACHABLE;
    default:
      return QVError::SERVER_UNKNOWN_ERROR;
  }
}

}  // namespace quorvex

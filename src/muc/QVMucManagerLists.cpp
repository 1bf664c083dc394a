// QVMucManager: one page of a list of groups or chat rooms, by page number or by cursor:
// all chat rooms, the public groups, or the groups the login user has joined.
#include "QVBaseObject.h"
#include "QVChatroom.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVGroup.h"
#include "QVLog.h"
#include "QVMucJson.h"
#include "QVMucManager.h"

namespace quorvex {

namespace {

// The position arrives with its own label and leading blank. Page 2 with 20 public entries a page
// gives " pageNum: 2 pageSize: 20 isPublic: 1".
std::string listDetails(const std::string& position, int pageSize, bool isPublic) {
  return position + " pageSize: " + std::to_string(pageSize) +
         " isPublic: " + (isPublic ? "1" : "0");
}

}  // namespace

void QVMucManager::fetchMucsByPage(int pageNum, int pageSize, bool isPublic,
                                   std::vector<std::shared_ptr<QVBaseObject>>& mucs,
                                   int& count, QVError& error, size_t* entries) {
  // Read once and used for both the path and the guard in fetchMucs, so the guard compares against
  // the very user the list was requested for.
  const std::string user = mConfigManager->userName();
  Request request;
  request.operation = "fetchMucsByPage";
  request.details = listDetails(" pageNum: " + std::to_string(pageNum), pageSize, isPublic);
  request.path = listPath(isPublic, user);
  // Adds nothing when the number or the size is below 1.
  addPageParameters(request.path, pageNum, pageSize);
  // A page is not read for a cursor.
  std::string unusedCursor;
  fetchMucs(request, user, isPublic, FETCH_BY_PAGE, mucs, unusedCursor, count, entries, error);
}

// The position to read from and the position that follows are separate arguments here, unlike in
// fetchMucMembersWithCursor, where one string serves as both.
void QVMucManager::fetchMucsByCursor(const std::string& cursor, int pageSize, bool isPublic,
                                     std::vector<std::shared_ptr<QVBaseObject>>& mucs,
                                     std::string& nextCursor, QVError& error) {
  const std::string user = mConfigManager->userName();
  Request request;
  request.operation = "fetchMucsByCursor";
  request.details = listDetails(" cursor: " + cursor, pageSize, isPublic);
  request.path = listPath(isPublic, user);
  addCursorParameters(request.path, cursor, pageSize);
  // A cursor page is not read for a count.
  int unusedCount = 0;
  fetchMucs(request, user, isPublic, FETCH_BY_CURSOR, mucs, nextCursor, unusedCount, nullptr,
            error);
}

// The shared end of both fetches: it adds the guard and the reading of failures, then sends the
// request. The type decides whether the reader fills count or cursor; the other one is a throwaway
// variable of the caller.
void QVMucManager::fetchMucs(Request& request, const std::string& user, bool isPublic,
                             MucFetchMucType type,
                             std::vector<std::shared_ptr<QVBaseObject>>& mucs,
                             std::string& cursor, int& count, size_t* entries,
                             QVError& error) {
  // A list fetched for one user must not reach the caches of the next one.
  request.guard = [this, &request, &user]() {
    // Zero lets the request go on. If the list was requested for "ann" and the manager now names
    // "bob", the fetch ends with ILLEGAL_ARGUMENT.
    if (mConfigManager->userName() == user) return 0;
    QVLog::getInstance(0)->getErrorLogStream()
        << request.operation << ": user changed: " << user;
    return static_cast<int>(QVError::ILLEGAL_ARGUMENT);
  };
  // Failed list requests have their own reader. The retry flag, the new base URL and the
  // description are references, passed through so that it can set them.
  request.mapFailure = [this](long status, const std::string& answer, bool& retry,
                              std::string& newBaseUrl, std::string& description) {
    return processMucsListRESTResponseError(status, answer, retry, newBaseUrl, description);
  };
  performRequest(request,
                 {"processFetchMucsResponse",
                  [&](const std::string& answer) {
                    return processFetchMucsResponse(answer, mucs, type, isPublic, cursor,
                                                    count, entries);
                  }},
                 error);
}

int QVMucManager::processFetchMucsResponse(const std::string& response,
                                           std::vector<std::shared_ptr<QVBaseObject>>& mucs,
                                           MucFetchMucType type, bool isPublic,
                                           std::string& cursor, int& count,
                                           size_t* entries) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  if (!data || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  // Taken before conversion, because entries that yield no object are dropped below. With 20
  // entries of which two are dropped, this says 20 while mucs grows by 18, so a caller can still
  // tell that the page was full.
  if (entries) *entries = data->Size();
  for (const rapidjson::Value& entry : data->GetArray()) {
    std::shared_ptr<QVBaseObject> muc;
    // A chat room manager reads its entries in one way, whatever isPublic says.
    if (mIsChatroom) {
      muc = chatroomFromJsonObject(entry);
    } else if (isPublic) {
      muc = publicGroupFromJsonObject(entry);
    } else {
      muc = groupFromJsonObject(entry);
    }
    if (muc) mucs.push_back(std::move(muc));
  }
  // The count and the cursor stand beside "data" at the top of the answer, so they are read from
  // the document.
  if (type == FETCH_BY_PAGE) {
    QVMucJson::takeInt(document, KEY_COUNT, count);
  } else {
    // Cleared first, so an answer without a cursor leaves an empty string and not an old position
    // that would fetch the same page again.
    cursor.clear();
    QVMucJson::takeString(document, KEY_CURSOR, cursor);
  }
  return QVError::NO_ERROR;
}

}  // namespace quorvex

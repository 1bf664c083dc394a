// QVMucManager: the membership lists of one group or chat room: members page by cursor,
// bans and mutes page by number, the white list and whether the login user is on it.
#include <mutex>

#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVMucJson.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"
#include "QVMucRestWords.h"

namespace quorvex {

namespace {

using Words = QVMucRestWords;

}  // namespace

// Number and size go out together or not at all: page 0 with a size of 20 adds neither of them.
void QVMucManager::addPageParameters(QVMucRequestPath& path, int pageNum, int pageSize) {
  // Without both the service answers its default page.
  if (pageNum < 1 || pageSize < 1) return;
  path.parameter(Words::kPageNumber, std::to_string(pageNum))
      .parameter(Words::kPageSize, std::to_string(pageSize));
}

// Without a positive size the cursor is dropped too, even when it is not empty. With a size of 50
// and an empty cursor only the limit is sent, which asks for the first page.
void QVMucManager::addCursorParameters(QVMucRequestPath& path, const std::string& cursor,
                                       int pageSize) {
  if (pageSize <= 0) return;
  path.parameter(Words::kLimit, std::to_string(pageSize));
  if (!cursor.empty()) path.parameter(KEY_CURSOR, cursor);
}

// --- Requests ---

void QVMucManager::fetchMucMembersWithCursor(QVMucPrivate* muc, std::string& cursor,
                                             int pageSize, std::vector<std::string>& members,
                                             QVError& error) {
  // The cursor serves both ways: it goes in as the position to read from and comes back as the
  // position of the next page.
  Request request;
  request.operation = "fetchMucMembersWithCursor";
  if (!startMucPath(muc, request, error)) return;
  request.path.segment(Words::kUsers);
  addCursorParameters(request.path, cursor, pageSize);
  // Worked out before the request, because the reader overwrites cursor. With a size of 0 it is
  // false even for an empty cursor, so that answer is added to the stored members and does not
  // replace them.
  const bool firstPage = pageSize > 0 && cursor.empty();
  performRequest(request,
                 {"processFetchCursorMembersResponse",
                  [&](const std::string& answer) {
                    return processFetchCursorMembersResponse(muc, answer, cursor, members,
                                                             firstPage);
                  }},
                 error);
}

void QVMucManager::fetchMucBans(QVMucPrivate* muc, int pageNum, int pageSize,
                                std::vector<std::string>& bans, QVError& error) {
  Request request;
  request.operation = "fetchMucBans";
  if (!startMucPath(muc, request, error)) return;
  // The same path that BLOCK posts to in mucProcessOccupants.
  request.path.segment(Words::kBlocks).segment(Words::kUsers);
  addPageParameters(request.path, pageNum, pageSize);
  // Numbers below 1 count as the first page too, since addPageParameters then sends none and the
  // service answers its default page. Such an answer replaces the stored bans, while page 2 and
  // later ones are added to them.
  const bool firstPage = pageNum < 2;
  performRequest(request,
                 {"processFetchBansResponse",
                  [&](const std::string& answer) {
                    return processFetchBansResponse(muc, answer, bans, firstPage);
                  }},
                 error);
}

void QVMucManager::fetchMucMutes(QVMucPrivate* muc, int pageNum, int pageSize,
                                 std::vector<std::pair<std::string, long long>>& mutes,
                                 QVError& error) {
  Request request;
  request.operation = "fetchMucMutes";
  if (!startMucPath(muc, request, error)) return;
  request.path.segment(Words::kMute);
  addPageParameters(request.path, pageNum, pageSize);
  // The same rule as for the bans: page 1 or lower replaces the stored mutes, a later page adds to
  // them.
  const bool firstPage = pageNum < 2;
  performRequest(request,
                 {"processFetchMutesResponse",
                  [&](const std::string& answer) {
                    return processFetchMutesResponse(muc, answer, mutes, firstPage);
                  }},
                 error);
}

void QVMucManager::fetchMucWhiteList(QVMucPrivate* muc, std::vector<std::string>& whiteList,
                                     QVError& error) {
  Request request;
  request.operation = "fetchMucWhiteList";
  if (!startMucPath(muc, request, error)) return;
  // No page parameters are added, so the list is asked for in a single request.
  request.path.segment(Words::kWhite).segment(Words::kUsers).withoutResource();
  performRequest(request,
                 {"processFetchWhiteListResponse",
                  [&](const std::string& answer) {
                    return processFetchWhiteListResponse(muc, answer, whiteList);
                  }},
                 error);
}

void QVMucManager::fetchMucIsMemberInWhiteList(QVMucPrivate* muc, bool& isMember,
                                               QVError& error) {
  Request request;
  request.operation = "fetchMucIsMemberInWhiteList";
  if (!startMucPath(muc, request, error)) return;
  // The login user's own name closes the path, so the question is about that one user and the list
  // itself is not fetched.
  request.path.segment(Words::kWhite).segment(Words::kUsers).segment(mConfigManager->userName())
      .withoutResource();
  performRequest(request,
                 {"processFetchIsMemberInWhiteListResponse",
                  [&](const std::string& answer) {
                    return processFetchIsMemberInWhiteListResponse(muc, answer, isMember);
                  }},
                 error);
}

// --- Readers ---

int QVMucManager::processFetchCursorMembersResponse(QVMucPrivate* muc,
                                                    const std::string& answer,
                                                    std::string& cursor,
                                                    std::vector<std::string>& members,
                                                    bool firstPage) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data) return QVError::SERVER_UNKNOWN_ERROR;
  // A "data" of another kind lists nobody; the answer still carries the cursor.
  if (data->IsArray()) {
    // The names are appended, and then the whole vector is handed to the state, not just this
    // page. On a first page the caller should therefore pass an empty vector, or its old content
    // would be stored as members as well.
    QVMucJson::appendStrings(*data, members);
    if (firstPage) {
      // The state is given a copy, so the caller's vector keeps the names.
      muc->setMembers(std::vector<std::string>(members));
    } else {
      muc->addMembers(members, true);
    }
  }
  // Until here cursor held the position of this page. An answer without a cursor leaves it empty,
  // and a caller that reads page after page has to stop there: an empty cursor sent again asks for
  // the first page.
  cursor.clear();
  QVMucJson::takeString(document, KEY_CURSOR, cursor);
  return QVError::NO_ERROR;
}

// Stricter than the reader of the members: a "data" that is not an array is an error here and
// leaves the stored bans alone. As there, bans is appended to and then passed on whole.
int QVMucManager::processFetchBansResponse(QVMucPrivate* muc, const std::string& answer,
                                           std::vector<std::string>& bans, bool firstPage) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  QVMucJson::appendStrings(*data, bans);
  if (firstPage) {
    muc->setBans(std::vector<std::string>(bans));
  } else {
    muc->addBans(bans, true);
  }
  return QVError::NO_ERROR;
}

int QVMucManager::processFetchMutesResponse(
    QVMucPrivate* muc, const std::string& answer,
    std::vector<std::pair<std::string, long long>>& mutes, bool firstPage) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  for (const rapidjson::Value& entry : data->GetArray()) {
    std::string user;
    uint64_t expire = 0;
    // An entry needs both a user and an expiry; one without either is skipped and the rest of the
    // page is still read.
    if (QVMucJson::takeString(entry, KEY_USER, user) &&
        QVMucJson::takeUint64(entry, KEY_EXPIRE, expire)) {
      // The expiry is read as unsigned and kept as long long, the type in which callers and state
      // hold mutes. The name may be moved, since user is made anew for each entry.
      mutes.emplace_back(std::move(user), static_cast<long long>(expire));
    }
  }
  // The choice is made even when no entry was usable, so an empty first page clears the stored
  // mutes when mutes came in empty.
  if (firstPage) {
    muc->setMutes(std::vector<std::pair<std::string, long long>>(mutes));
  } else {
    muc->addMutes(mutes, true);
  }
  return QVError::NO_ERROR;
}

// There is no first-page case, as this list has no pages: the names are appended to whiteList and
// the whole vector is then added to the state in one call.
int QVMucManager::processFetchWhiteListResponse(QVMucPrivate* muc, const std::string& answer,
                                                std::vector<std::string>& whiteList) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  QVMucJson::appendStrings(*data, whiteList);
  muc->addWhitelistMembers(whiteList, true);
  return QVError::NO_ERROR;
}

// Answers the caller alone and stores nothing, which is why the group parameter has no name.
int QVMucManager::processFetchIsMemberInWhiteListResponse(QVMucPrivate*,
                                                          const std::string& answer,
                                                          bool& isMember) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data || !data->IsObject()) return QVError::SERVER_UNKNOWN_ERROR;
  // The outcome of takeBool is not tested, so NO_ERROR means that "data" was an object and does
  // not prove that it held the flag.
  QVMucJson::takeBool(*data, KEY_WHITE, isMember);
  return QVError::NO_ERROR;
}

}  // namespace quorvex

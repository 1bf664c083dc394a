// QVMucManager: the requests on one group or chat room that leave its specification and
// lists alone: the announcement, the online admins of a room, blocking a group's messages,
// answers to an invitation or a join application, quitting and applying to join.
#include <mutex>

#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVMucJson.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"
#include "QVMucRestWords.h"

namespace quorvex {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using Words = QVMucRestWords;
using Body = QVMap<std::string, QVAttributeValue>;

// The answer to an invitation or an application: a refusal may say why; an acceptance
// never carries a reason.
void addVerification(Body& body, bool accept, const std::string& reason) {
  // The verdict goes in for both answers, and the reason is tied to it. With accept false and
  // reason "no seats" the body gains two entries; with accept true and the same reason, or with
  // accept false and an empty one, it gains just the verdict.
  body.insert({KEY_VERIFY_RESULT, QVAttributeValue(accept)});
  if (!accept && !reason.empty()) body.insert({KEY_REASON, QVAttributeValue(reason)});
}

// Leaves an optional field out of the body altogether when its value is empty, so the service gets
// no key rather than an empty string.
void addUnlessEmpty(Body& body, const std::string& key, const std::string& value) {
  if (!value.empty()) body.insert({key, QVAttributeValue(value)});
}

}  // namespace

// --- Announcement ---

void QVMucManager::fetchMucAnnouncement(QVMucPrivate* muc, std::string& announcement,
                                        QVError& error) {
  // No method is set for this request, so it goes out with the default of Request; the update
  // below uses the same path and differs by kPost.
  Request request;
  request.operation = "fetchMucAnnouncement";
  if (!startMucPath(muc, request, error)) return;
  request.path.segment(Words::kAnnouncement);
  // The reader captures by reference, so it may run only while this call is active. Keeping it for
  // later would leave it with a dangling muc and announcement.
  performRequest(request,
                 {"processGetAnnouncementResponse",
                  [&](const std::string& answer) {
                    return processGetAnnouncementResponse(muc, answer, announcement);
                  }},
                 error);
}

void QVMucManager::updateMucAnnouncement(QVMucPrivate* muc, std::string announcement,
                                         QVError& error) {
  Request request;
  request.operation = "updateMucAnnouncement";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kPost;
  request.path.segment(Words::kAnnouncement);
  request.body.insert({KEY_ANNOUNCEMENT, QVAttributeValue(announcement)});
  // The sent text is handed on to the reader because the answer is read for a confirmation, not
  // for the announcement itself.
  performRequest(request,
                 {"processUpdateAnnouncementResponse",
                  [&](const std::string& answer) {
                    return processUpdateAnnouncementResponse(muc, answer, announcement);
                  }},
                 error);
}

int QVMucManager::processGetAnnouncementResponse(QVMucPrivate* muc,
                                                 const std::string& response,
                                                 std::string& announcement) {
  // The document is a local beside the pointer because RapidJSON values live in the memory of
  // their document; data must not be used after it is gone.
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  if (!data) return QVError::SERVER_UNKNOWN_ERROR;
  std::string text;
  // A group without an announcement is answered without one.
  if (!QVMucJson::takeString(*data, KEY_ANNOUNCEMENT, text)) return QVError::NO_ERROR;
  {
    // Parsing is over before the lock is taken, so other users of the state wait for one string
    // copy and no longer.
    Lock lock(muc->mMutex);
    muc->mAnnouncement = text;
  }
  // The move has to come after the copy into the state, since it leaves text with unspecified
  // content.
  announcement = std::move(text);
  return QVError::NO_ERROR;
}

int QVMucManager::processUpdateAnnouncementResponse(QVMucPrivate* muc,
                                                    const std::string& response,
                                                    const std::string& announcement) {
  // The state changes only after the service has confirmed the update. On a refusal or an
  // unreadable answer mAnnouncement keeps its former text.
  if (processMucResultResponse(response) != QVError::NO_ERROR) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  Lock lock(muc->mMutex);
  muc->mAnnouncement = announcement;
  return QVError::NO_ERROR;
}

// --- Online admins of a room ---

void QVMucManager::mucFetchRoleStatus(QVMucPrivate* muc, QVError& error) {
  // There is no output parameter: the result ends up in muc through setOnlineAdmins, and the
  // caller has to read it from there.
  Request request;
  request.operation = "mucFetchRoleStatus";
  if (!startMucPath(muc, request, error)) return;
  request.path.segment(Words::kRoles);
  performRequest(request,
                 {"processFetchRolesStatusResponse",
                  [&](const std::string& answer) {
                    return processFetchRolesStatusResponse(muc, answer);
                  }},
                 error);
}

int QVMucManager::processFetchRolesStatusResponse(QVMucPrivate* muc,
                                                  const std::string& response) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  // An empty array is a valid answer and passes an empty list on to setOnlineAdmins; anything but
  // an array is an error and leaves the stored list alone.
  if (!data || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  std::vector<std::string> onlineAdmins;
  for (const rapidjson::Value& entry : data->GetArray()) {
    // The three locals are declared inside the loop so that each entry starts from empty and
    // offline. Declared outside, an entry lacking a field could inherit the value of the one
    // before it.
    std::string role;
    std::string name;
    bool online = false;
    QVMucJson::takeString(entry, KEY_ROLE, role);
    QVMucJson::takeString(entry, KEY_USERNAME, name);
    QVMucJson::takeBool(entry, KEY_ONLINE, online);
    // Both conditions must hold: an admin who is offline is left out, and so is an online entry
    // whose role is any word other than KEY_ADMIN.
    if (role == KEY_ADMIN && online) onlineAdmins.push_back(std::move(name));
  }
  muc->setOnlineAdmins(std::move(onlineAdmins));
  return QVError::NO_ERROR;
}

// --- Blocking a group's messages ---

void QVMucManager::mucBlockMessageOperation(QVMucPrivate* muc, bool block, QVError& error) {
  Request request;
  request.operation = "mucBlockMessageOperation";
  if (!startMucPath(muc, request, error)) return;
  // Blocking and unblocking share one path, and the method alone tells them apart. The reader
  // therefore needs block passed along to know which of the two was confirmed.
  request.method = block ? Words::kPost : Words::kDelete;
  request.path.segment(Words::kShield);
  performRequest(request,
                 {"processMucBlockMessageResponse",
                  [&](const std::string& answer) {
                    return processMucBlockMessageResponse(muc, answer, block);
                  }},
                 error);
}

int QVMucManager::processMucBlockMessageResponse(QVMucPrivate* muc,
                                                 const std::string& response, bool block) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  if (!data || !data->IsObject()) return QVError::SERVER_UNKNOWN_ERROR;
  bool done = false;
  // Without a confirmation the flag stays as the state knew it.
  if (QVMucJson::takeBool(*data, KEY_RESULT, done) && done) {
    // The flag takes the requested value, not the one in the answer: a confirmed unblocking
    // arrives with done true and block false, and stores false.
    Lock lock(muc->mMutex);
    muc->mIsMessageBlocked = block;
  }
  return QVError::NO_ERROR;
}

// --- Invitations, applications, quit and apply ---

void QVMucManager::mucInviteDisposeOperation(QVMucPrivate* muc, bool accept, QVError& error,
                                             std::string reason) {
  Request request;
  request.operation = "mucInviteDisposeOperation";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kPost;
  request.path.segment(Words::kInviteVerify);
  // The login user answers an invitation addressed to them, so the invitee comes from the
  // configuration and not from the caller.
  request.body.insert({KEY_INVITEE, QVAttributeValue(mConfigManager->userName())});
  addVerification(request.body, accept, reason);
  // The reader gets the answer alone and no muc, so a confirmed reply changes nothing in the state
  // through it.
  performRequest(request, {"processMucResultResponse", processMucResultResponse}, error);
}

void QVMucManager::mucJoinApplicationOperation(QVMucPrivate* muc, const std::string& applicant,
                                               bool accept, QVError& error,
                                               std::string reason) {
  Request request;
  request.operation = "mucJoinApplicationOperation";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kPost;
  request.path.segment(Words::kApplyVerify);
  // Here the login user decides about somebody else, so the applicant is a parameter, unlike the
  // invitee above.
  request.body.insert({KEY_APPLICANT, QVAttributeValue(applicant)});
  addVerification(request.body, accept, reason);
  performRequest(request, {"processMucResultResponse", processMucResultResponse}, error);
}

void QVMucManager::mucQuit(QVMucPrivate* muc, QVError& error) {
  Request request;
  request.operation = "mucQuit";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kDelete;
  request.path.segment(Words::kQuit);
  // The kind of object selects the wording of the outcome line and nothing else in this method;
  // groups and rooms share the method and the last path segment.
  request.outcomeLine = mIsChatroom ? "mucQuit:: leaveChatroom: chatroom id : "
                                    : "mucQuit:: leaveGroup: group id : ";
  performRequest(request, {"processMucResultResponse", processMucResultResponse}, error);
}

void QVMucManager::mucApply(QVMucPrivate* muc, std::string nickname, std::string message,
                            QVError& error) {
  Request request;
  request.operation = "mucApply";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kPost;
  request.path.segment(Words::kApply);
  // Both texts are optional. With nickname "Ann" and an empty message the body holds one entry;
  // with both empty it gains none.
  addUnlessEmpty(request.body, Words::kNickname, nickname);
  addUnlessEmpty(request.body, Words::kMessage, message);
  request.outcomeLine = mIsChatroom ? "mucApply:: joinChatroom: chatroom id : "
                                    : "mucApply:: joinGroup: group id : ";
  performRequest(request, {"processMucResultResponse", processMucResultResponse}, error);
}

// Reduces an answer to confirmed or not, for requests whose result is a plain yes or no.
// processUpdateAnnouncementResponse builds on it too.
int QVMucManager::processMucResultResponse(const std::string& response) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  bool done = false;
  // The null test must stay first, because the next operand dereferences data. No data, no
  // readable result and a result of false all end in the same error code.
  if (!data || !QVMucJson::takeBool(*data, KEY_RESULT, done) || !done) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  return QVError::NO_ERROR;
}

}  // namespace quorvex

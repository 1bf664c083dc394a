// QVMucManager: creating and destroying a group or chat room.
#include <cstdint>

#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVLog.h"
#include "QVMucJson.h"
#include "QVMucManager.h"
#include "QVMucRestWords.h"
#include "QVMucSetting.h"

namespace quorvex {

namespace {

using Words = QVMucRestWords;
using Body = QVMap<std::string, QVAttributeValue>;

// The entries of the creation body that say who may find and join the group; false for a
// style outside QVMucSetting::QVMucStyle.
bool addStyle(Body& body, QVMucSetting::QVMucStyle style) {
  // A private style is completed by KEY_ALLOWINVITES and a public one by KEY_MEMBERSONLY, so a
  // body holds one of these two and not both. PUBLIC_JOIN_APPROVAL, for instance, sends public
  // true and members-only true.
  switch (style) {
    case QVMucSetting::PRIVATE_OWNER_INVITE:
      body.insert({KEY_PUBLIC, QVAttributeValue(false)});
      body.insert({KEY_ALLOWINVITES, QVAttributeValue(false)});
      return true;
    case QVMucSetting::PRIVATE_MEMBER_INVITE:
      body.insert({KEY_PUBLIC, QVAttributeValue(false)});
      body.insert({KEY_ALLOWINVITES, QVAttributeValue(true)});
      return true;
    case QVMucSetting::PUBLIC_JOIN_APPROVAL:
      body.insert({KEY_PUBLIC, QVAttributeValue(true)});
      body.insert({KEY_MEMBERSONLY, QVAttributeValue(true)});
      return true;
    case QVMucSetting::PUBLIC_OPEN_JOIN:
      body.insert({KEY_PUBLIC, QVAttributeValue(true)});
      body.insert({KEY_MEMBERSONLY, QVAttributeValue(false)});
      return true;
  }
  // No case matched, so nothing has been inserted into the body.
  return false;
}

}  // namespace

// Checks the capacity and the style locally, then sends the whole group in one POST. No local
// state is made here: the caller receives the new id through id, which the reader fills from the
// answer.
void QVMucManager::mucCreate(const std::string& subject, const std::string& description,
                             const QVMucSetting& setting, const std::vector<std::string>& members,
                             const std::string& welcomeMessage, std::string& id, QVError& error) {
  // The limit is compared with the members list alone, without adding the owner. A maximum of 3
  // accepts three members and refuses four; -1 widens to 18446744073709551615, which no list
  // exceeds.
  const int maxUserCount = setting.maxUserCount();
  // Widened as the service reads it: a negative maximum means no limit here.
  if (static_cast<uint64_t>(static_cast<int64_t>(maxUserCount)) < members.size()) {
    error.setErrorCode(QVError::GROUP_CAPACITY_REACHED, "");
    return;
  }
  Request request;
  request.operation = "mucCreate";
  request.method = Words::kPost;
  request.path.segment(mIsChatroom ? Words::kChatrooms : Words::kGroups);
  request.body.insert({KEY_NAME, QVAttributeValue(subject)});
  request.body.insert({KEY_DESCRIPTION, QVAttributeValue(description)});
  request.body.insert({KEY_MAXUSERS, QVAttributeValue(maxUserCount)});
  request.body.insert({KEY_WELCOME, QVAttributeValue(welcomeMessage)});
  // The style is checked while the body is being filled. On a refusal the half-filled request is
  // simply dropped, since nothing has been sent yet.
  if (!addStyle(request.body, setting.style())) {
    QVLog::getInstance(0)->getErrorLogStream()
        << "mucCreate:: no such style: " << static_cast<int>(setting.style());
    error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
    return;
  }
  request.body.insert({KEY_INVITE_NEED_CONFIRM, QVAttributeValue(setting.inviteNeedConfirm())});
  // The extension is left out when empty, while an empty description or welcome text is still
  // sent.
  const std::string extension = setting.extension();
  if (!extension.empty()) request.body.insert({KEY_CUSTOM, QVAttributeValue(extension)});
  request.body.insert({KEY_OWNER, QVAttributeValue(mConfigManager->userName())});
  request.body.insert({KEY_MEMBERS, QVAttributeValue(members)});
  performRequest(
      request,
      {"processMucCreateOrDestroyResponse",
       [&](const std::string& answer) { return processMucCreateOrDestroyResponse(answer, id); }},
      error);
}

void QVMucManager::mucDestroy(QVMucPrivate* muc, QVError& error) {
  Request request;
  request.operation = "mucDestroy";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kDelete;
  // Copied out of the request so that the comparison below does not depend on what performRequest
  // does with it.
  const std::string target = request.mucId;
  performRequest(request,
                 {"processMucCreateOrDestroyResponse",
                  [&](const std::string& answer) {
                    // The id in the answer goes into a local string, because an answer that names
                    // another group must not pass as success. The state behind muc is not changed
                    // here.
                    std::string destroyed;
                    const int code = processMucCreateOrDestroyResponse(answer, destroyed);
                    if (code != QVError::NO_ERROR) return code;
                    // The casts give both branches the type int, matching the return above; a
                    // lambda with differing return types would not compile.
                    return destroyed == target ? static_cast<int>(QVError::NO_ERROR)
                                               : static_cast<int>(QVError::SERVER_UNKNOWN_ERROR);
                  }},
                 error);
}

// Serves both requests, as both answers name the group under KEY_ID in "data". It accepts whatever
// id it finds; only mucDestroy knows which one to expect and compares it afterwards.
int QVMucManager::processMucCreateOrDestroyResponse(const std::string& response, std::string& id) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  if (!data || !data->IsObject()) return QVError::SERVER_UNKNOWN_ERROR;
  return QVMucJson::takeString(*data, KEY_ID, id) ? QVError::NO_ERROR
                                                  : QVError::SERVER_UNKNOWN_ERROR;
}

}  // namespace quorvex

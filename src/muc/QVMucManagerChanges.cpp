// QVMucManager: changes to one group or chat room: its name, description and extension,
// members added, removed, muted, blocked and white-listed, everybody muted, and the owner and
// admin roles.
#include <algorithm>
#include <limits>
#include <mutex>

#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVLog.h"
#include "QVMucJson.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"
#include "QVMucRestWords.h"

namespace quorvex {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

using Words = QVMucRestWords;

// The answer of a removed admin.
const std::string kSuccess = "success";

QVLog* mainLog() { return QVLog::getInstance(0); }

// The body key of an attribute; null for a value outside the enumeration.
const std::string* attributeKey(QVMucManager::MucAttributeType type) {
  // The request and the reader of its answer both look the key up here, because the service
  // confirms a change under the same key that was sent.
  switch (type) {
    case QVMucManager::NAME:
      return &KEY_NAME;
    case QVMucManager::DESCRIPTION:
      return &KEY_DESCRIPTION;
    case QVMucManager::EXTENSION:
      return &KEY_CUSTOM;
  }
  return nullptr;
}

// The user leaves the admins when it is one, else the members. The caller holds the lock.
void removeFromAdminsOrMembers(QVMucPrivate* muc, const std::string& user) {
  // Admins and members are kept as separate lists, so the user is looked up among the admins first
  // and just one of the two lists is changed.
  if (muc->isAdmin(user)) {
    muc->removeAdmin(user);
  } else {
    muc->removeMember(user);
  }
}

// The search runs inside the synchronize call and just the flag leaves it, so no iterator into the
// list is used once that call is over.
bool isMember(QVMucPrivate* muc, const std::string& user) {
  bool found = false;
  synchronize(muc->mMembers, [&] { found = muc->mMembers.find(user) != muc->mMembers.end(); });
  return found;
}

// Ends an operation whose type has no request: the number of the type goes to the error log and
// the caller's error becomes ILLEGAL_ARGUMENT. It returns void like its callers, which can
// therefore leave with "return refuse(...)" before anything is sent.
void refuse(const std::string& operation, int type, QVError& error) {
  mainLog()->getErrorLogStream() << operation << ":: type " << type << " is not performed here";
  error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
}

}  // namespace

// Appends to url in place, so what the caller has already put there stays in front of the list.
void QVMucManager::addUrlMemeberList(std::string& url, const std::vector<std::string>& members) {
  url += QVMucRequestPath::joinedList(members);
}

// --- Attributes ---

void QVMucManager::changeMucAttribute(QVMucPrivate* muc, MucAttributeType type,
                                      const std::string& value, QVError& error) {
  // Sends one key with its new value by PUT to the group's own path. The local state is not
  // touched here; processChangeAttributeResponse writes the value once the service has confirmed
  // it.
  Request request;
  request.operation = "changeMucAttribute";
  const std::string* key = attributeKey(type);
  // Tested before the path is started, so a type without a key ends with ILLEGAL_ARGUMENT and no
  // request is made.
  if (!key) return refuse(request.operation, type, error);
  if (!startMucPath(muc, request, error)) return;
  request.details = typeDetails(type);
  request.method = Words::kPut;
  request.body.insert({*key, QVAttributeValue(value)});
  // The reader captures muc, type and value by reference, as the readers of the other requests do
  // with their arguments. It must therefore run before this method returns; a performRequest that
  // kept it for later would leave it with dangling references.
  performRequest(request,
                 {"processChangeAttributeResponse",
                  [&](const std::string& answer) {
                    return processChangeAttributeResponse(muc, answer, type, value);
                  }},
                 error);
}

// The answer does not repeat the new value but holds a flag under the attribute's key. For NAME, a
// "data" with true under KEY_NAME stores value as mSubject; false, or a flag that cannot be read,
// gives SERVER_UNKNOWN_ERROR and leaves the old subject in place.
int QVMucManager::processChangeAttributeResponse(QVMucPrivate* muc, const std::string& answer,
                                                 MucAttributeType type,
                                                 const std::string& value) {
  // The document owns the parsed values and data points into it, so the document must live for as
  // long as data is read. The other readers depend on the same order.
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  const std::string* key = attributeKey(type);
  bool changed = false;
  if (!data || !key || !QVMucJson::takeBool(*data, *key, changed) || !changed) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  // Taken after the answer has been parsed and accepted, so nobody waits on the lock during
  // parsing and a refused answer changes nothing.
  Lock lock(muc->mMutex);
  switch (type) {
    case NAME:
      muc->mSubject = value;
      break;
    case DESCRIPTION:
      muc->mDescription = value;
      break;
    case EXTENSION:
      // A state without a setting has nowhere to keep it until its specification is read.
      if (muc->mSetting) muc->mSetting->setExtension(value);
      break;
  }
  return QVError::NO_ERROR;
}

// --- Members ---

void QVMucManager::mucProcessOccupants(QVMucPrivate* muc, const std::vector<std::string>& members,
                                       MucListOperationType type, QVError& error,
                                       const std::string& welcome) {
  Request request;
  request.operation = "mucProcessOccupants";
  request.details = typeDetails(type);
  // This first switch only sorts out which types are served. MUTE and ADD_WHITE_LIST have methods
  // of their own and are refused here, before a path is started, which also leaves a single type
  // for the default of the second switch.
  switch (type) {
    case ADD:
    case REMOVE:
    case UNMUTE:
    case BLOCK:
    case UNBLOCK:
    case REMOVE_WHITE_LIST:
      break;
    default:
      return refuse(request.operation, type, error);
  }
  if (!startMucPath(muc, request, error)) return;
  QVMucRequestPath& path = request.path;
  // The POST requests name the users in the body under kUserNames, while the DELETE requests carry
  // them in the path as a list segment.
  switch (type) {
    case ADD:
      request.method = Words::kPost;
      path.segment(Words::kInvite);
      request.body.insert({Words::kUserNames, QVAttributeValue(members)});
      // The welcome text goes out with ADD alone; for the other types the argument is ignored.
      request.body.insert({KEY_WELCOME, QVAttributeValue(welcome)});
      break;
    case REMOVE:
      request.method = Words::kDelete;
      path.segment(Words::kUsers).listSegment(members);
      break;
    case UNMUTE:
      request.method = Words::kDelete;
      path.segment(Words::kMute).listSegment(members);
      break;
    case BLOCK:
      request.method = Words::kPost;
      path.segment(Words::kBlocks).segment(Words::kUsers);
      request.body.insert({Words::kUserNames, QVAttributeValue(members)});
      break;
    case UNBLOCK:
      request.method = Words::kDelete;
      path.segment(Words::kBlocks).segment(Words::kUsers).listSegment(members);
      break;
    // A type newly let through by the first switch needs its own case here, or it would be sent as
    // a removal from the white list.
    default:  // REMOVE_WHITE_LIST
      request.method = Words::kDelete;
      path.segment(Words::kWhite).segment(Words::kUsers).listSegment(members);
      break;
  }
  performRequest(request,
                 {"processMucOccupantsResponse",
                  [&](const std::string& answer) {
                    return processMucOccupantsResponse(muc, answer, type);
                  }},
                 error);
}

void QVMucManager::muteOccupants(QVMucPrivate* muc, const std::vector<std::string>& members,
                                 long long muteDuration, QVError& error) {
  // Kept apart from mucProcessOccupants because a mute needs a duration besides the users. The
  // answer has the same form, so it goes to the same reader with MUTE as the fixed type.
  Request request;
  request.operation = "muteOccupants";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kPost;
  request.path.segment(Words::kMute);
  request.body.insert({Words::kUserNames, QVAttributeValue(members)});
  // The duration is only sent. What the state keeps is the expiry that the answer gives for each
  // user, not a time worked out from this value.
  request.body.insert({Words::kMuteDuration, QVAttributeValue(muteDuration)});
  performRequest(request,
                 {"processMucOccupantsResponse",
                  [&](const std::string& answer) {
                    return processMucOccupantsResponse(muc, answer, MUTE);
                  }},
                 error);
}

void QVMucManager::addWhiteList(QVMucPrivate* muc, const std::vector<std::string>& members,
                                QVError& error) {
  Request request;
  request.operation = "addWhiteList";
  if (!startMucPath(muc, request, error)) return;
  request.method = Words::kPost;
  // Like the two white-list fetches, this path is marked withoutResource.
  request.path.segment(Words::kWhite).segment(Words::kUsers).withoutResource();
  request.body.insert({Words::kUserNames, QVAttributeValue(members)});
  performRequest(request,
                 {"processMucOccupantsResponse",
                  [&](const std::string& answer) {
                    return processMucOccupantsResponse(muc, answer, ADD_WHITE_LIST);
                  }},
                 error);
}

// Reads the answers of mucProcessOccupants, muteOccupants and addWhiteList, which hold one entry
// per user. Each entry that the service reports as handled is applied on its own, so the state
// follows what was done and not what was asked. Users that were not handled are passed over
// without an error: an answer in which no entry succeeded still returns NO_ERROR.
int QVMucManager::processMucOccupantsResponse(QVMucPrivate* muc, const std::string& answer,
                                              MucListOperationType type) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  // An empty array counts as a failure here, unlike in the list fetches, where an empty page is a
  // valid answer.
  if (!data || !data->IsArray() || data->Empty()) return QVError::SERVER_UNKNOWN_ERROR;
  // One hold of the lock: a reader sees the lists and the count of one answer together.
  Lock lock(muc->mMutex);
  // Without a setting nothing says that invitees must consent first: they are members.
  const bool inviteesConsentFirst = muc->mSetting && muc->mSetting->inviteNeedConfirm();
  // The changes are counted in the loop and settled once after it. With mMembersCount at 10 and a
  // REMOVE answer in which three of four entries are handled, removed ends at 3 and the count
  // becomes 7.
  int added = 0;
  int removed = 0;
  for (const rapidjson::Value& entry : data->GetArray()) {
    bool handled = false;
    std::string user;
    // A false result, or a result or user that cannot be read, skips this entry alone; the ones
    // after it are still applied.
    if (!QVMucJson::takeBool(entry, KEY_RESULT, handled) || !handled ||
        !QVMucJson::takeString(entry, KEY_USER, user)) {
      continue;
    }
    uint64_t expire = 0;
    switch (type) {
      case ADD:
        // Leaves the switch before the user is listed or counted, so a pending invitation does not
        // change the members.
        if (inviteesConsentFirst) break;
        muc->addMember(user, true);
        ++added;
        break;
      case REMOVE:
        removeFromAdminsOrMembers(muc, user);
        ++removed;
        break;
      case MUTE:
        // The mute is entered only with an expiry from the answer; without one the entry changes
        // nothing.
        if (QVMucJson::takeUint64(entry, KEY_EXPIRE, expire)) muc->addMute({user, expire});
        break;
      case UNMUTE:
        muc->removeMute(user);
        break;
      case BLOCK:
        // A blocked user also leaves the group and so counts as removed. UNBLOCK is not the
        // reverse of this: it lifts the ban but puts nobody back among the members.
        muc->addBan(user);
        removeFromAdminsOrMembers(muc, user);
        ++removed;
        break;
      case UNBLOCK:
        muc->removeBan(user);
        break;
      case ADD_WHITE_LIST:
        muc->addWhiteListMember(user);
        break;
      case REMOVE_WHITE_LIST:
        muc->removeWhiteList(user);
        break;
    }
  }
  // The count is the service's own and may stand at either end of int
  // ("affiliations_count"); the new one stays within it.
  const long long count = static_cast<long long>(muc->mMembersCount) - removed + added;
  // The sum was made in long long, so it cannot overflow before it is limited. A count of
  // 2147483647 with two users added gives 2147483649, which is stored as 2147483647.
  muc->mMembersCount = static_cast<int>(std::clamp<long long>(
      count, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  return QVError::NO_ERROR;
}

// --- Everybody muted ---

void QVMucManager::muteAllMembers(QVMucPrivate* muc, QVError& error) {
  requestAllMembersMuted(muc, "muteAllMembers", Words::kPost, error);
}

void QVMucManager::unmuteAllMembers(QVMucPrivate* muc, QVError& error) {
  requestAllMembersMuted(muc, "unmuteAllMembers", Words::kDelete, error);
}

// Muting and unmuting everybody use the same path and the same reader and differ in the HTTP
// method alone: POST sets the mute and DELETE lifts it. The operation name is handed in so that
// each request keeps its own.
void QVMucManager::requestAllMembersMuted(QVMucPrivate* muc, const std::string& operation,
                                          const std::string& method, QVError& error) {
  Request request;
  request.operation = operation;
  if (!startMucPath(muc, request, error)) return;
  request.method = method;
  request.path.segment(Words::kBan).withoutResource();
  performRequest(request,
                 {"processMuteAllMembersResponse",
                  [&](const std::string& answer) {
                    return processMuteAllMembersResponse(muc, answer);
                  }},
                 error);
}

// Needs a readable KEY_MUTE flag in "data"; without it the stored flag stays as it was. The reader
// is not told which request was made, so a mute that is answered with false is recorded as not
// muted and still returns NO_ERROR.
int QVMucManager::processMuteAllMembersResponse(QVMucPrivate* muc, const std::string& answer) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  bool muted = false;
  if (!data || !QVMucJson::takeBool(*data, KEY_MUTE, muted)) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  // The service's word, whichever way the request went.
  muc->setIsAllMemberMuted(muted);
  return QVError::NO_ERROR;
}

// --- Roles ---

void QVMucManager::mucRoleOperation(QVMucPrivate* muc, MucRoleOperationType type,
                                    const std::string& user, QVError& error) {
  Request request;
  request.operation = "mucRoleOperation";
  request.details = typeDetails(type);
  // Tested before the path is started, so the switches on the type, here and in the reader, need
  // no default.
  if (type != TRANSFER_OWNER && type != ADD_ADMIN && type != REMOVE_ADMIN) {
    return refuse(request.operation, type, error);
  }
  if (!startMucPath(muc, request, error)) return;
  // A transfer goes to the group's own path, as an attribute change does, with the new owner in
  // the body. Both admin changes go to the admin path, with the user in the body when added and in
  // the path when removed.
  switch (type) {
    case TRANSFER_OWNER:
      request.method = Words::kPut;
      request.body.insert({KEY_NEWOWNER, QVAttributeValue(user)});
      break;
    case ADD_ADMIN:
      request.method = Words::kPost;
      request.path.segment(Words::kAdmin);
      request.body.insert({KEY_NEWADMIN, QVAttributeValue(user)});
      break;
    case REMOVE_ADMIN:
      request.method = Words::kDelete;
      request.path.segment(Words::kAdmin).segment(user);
      break;
  }
  performRequest(request,
                 {"processRoleOperationResponse",
                  [&](const std::string& answer) {
                    return processRoleOperationResponse(muc, answer, type, user);
                  }},
                 error);
}

// Works in two steps: the first switch decides whether the answer confirms the change, the second
// applies it. The proof differs by type: a flag for a transfer, the user's name for a new admin, a
// result word and the name for a removed one. A name must match exactly, so an answer naming "bob"
// to a request for "ann" is an error and changes nothing.
int QVMucManager::processRoleOperationResponse(QVMucPrivate* muc, const std::string& answer,
                                               MucRoleOperationType type,
                                               const std::string& user) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, answer);
  if (!data || !data->IsObject()) return QVError::SERVER_UNKNOWN_ERROR;
  bool confirmed = false;
  std::string named;
  std::string result;
  switch (type) {
    case TRANSFER_OWNER:
      // takeBool writes the flag before the right side of && reads it, so the result is true only
      // for a key that was readable and held true.
      confirmed = QVMucJson::takeBool(*data, KEY_NEWOWNER, confirmed) && confirmed;
      break;
    case ADD_ADMIN:
      confirmed = QVMucJson::takeString(*data, KEY_NEWADMIN, named) && named == user;
      break;
    case REMOVE_ADMIN:
      confirmed = QVMucJson::takeString(*data, KEY_RESULT, result) && result == kSuccess &&
                  QVMucJson::takeString(*data, KEY_OLDADMIN, named) && named == user;
      break;
  }
  if (!confirmed) return QVError::SERVER_UNKNOWN_ERROR;
  // The login user is read before the state's lock is taken.
  const std::string loginUser = type == TRANSFER_OWNER ? mConfigManager->userName() : "";
  // One hold covers the whole change, since a role change touches several lists; a reader that
  // takes the same lock does not meet a user halfway between two roles.
  Lock lock(muc->mMutex);
  // The branches move users between roles and do not write mMembersCount, as nobody enters or
  // leaves the group.
  switch (type) {
    case TRANSFER_OWNER:
      // The login user handed the ownership over.
      if (user != loginUser) muc->mMemberType = QVMucMemberType::MEMBER;
      // An owner never read is no member to keep.
      if (!muc->mOwner.empty()) muc->addMember(muc->mOwner, true);
      // Must follow the step above, which still reads the old name from mOwner. When "ann" hands
      // over to "bob", ann is first added to the members; only then is bob set as owner and taken
      // off the list he was on.
      muc->setOwner(user);
      if (muc->isAdmin(user)) {
        muc->removeAdmin(user);
        if (mIsChatroom) muc->removeOnlineAdmin(user);
      } else {
        muc->removeMember(user);
      }
      break;
    case ADD_ADMIN: {
      // Asked before removeMember below takes the user off the list. Asked later it would be
      // false, and a chat room would never enter the new admin among its online admins.
      const bool wasMember = isMember(muc, user);
      muc->addAdmin(user, true);
      muc->removeMember(user);
      if (mIsChatroom && wasMember) muc->addOnlineAdmin(user, true);
      break;
    }
    case REMOVE_ADMIN:
      // Moves the user the other way from ADD_ADMIN. A chat room also drops it from the online
      // admins, without first asking whether it was listed there.
      muc->removeAdmin(user);
      muc->addMember(user, true);
      if (mIsChatroom) muc->removeOnlineAdmin(user);
      break;
  }
  return QVError::NO_ERROR;
}

}  // namespace quorvex

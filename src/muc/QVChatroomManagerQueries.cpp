// QVChatroomManager: the specification and members of a room, its administration (one
// request of the REST worker after the joined-room check each), creation and destruction,
// and the room lists of the service.
#include <unordered_set>

#include "QVChatroomManager.h"
#include "QVMucPrivate.h"
#include "QVSessionManager.h"

namespace quorvex {

namespace {

// The first page of members a specification fetch asks for.
constexpr int kSpecificationMembersPage = 200;

}  // namespace

// The login is taken here, before any request, so that an answer arriving after a logout can be
// told from one that belongs to the present user. createChatroom comes through here as well, once
// the service has made the room.
std::shared_ptr<QVChatroom> QVChatroomManager::fetchChatroomSpecification(
    const std::string& chatroomId, QVError& error, bool fetchMembers) {
  return fetchChatroomSpecification(chatroomId, error, fetchMembers, currentLogin());
}

// Works for a room the user is not in, since the object comes from chatroomWithId and not from the
// joined list. This method gives up with null only for an empty id; after any other failure it
// returns the room with whatever state it has by then, so a caller has to read the error and not
// the pointer.
std::shared_ptr<QVChatroom> QVChatroomManager::fetchChatroomSpecification(
    const std::string& chatroomId, QVError& error, bool fetchMembers, Login login) {
  if (chatroomId.empty()) {
    error.setErrorCode(QVError::CHATROOM_ID_INVALID, "");
    return nullptr;
  }
  std::shared_ptr<QVChatroom> chatroom = chatroomWithId(chatroomId);
  if (!mSessionManager->checkSessionStatusValid(error)) return chatroom;
  mMucManager->fetchMucSpecification(chatroom->mPrivate, error);
  if (error.mErrorCode != QVError::NO_ERROR) return chatroom;
  // The request blocks, and the user may log out or change meanwhile. Stopping here keeps the room
  // out of the next user's joined list and skips the requests that follow.
  if (!isCurrentLogin(login)) {
    QVMucLogin::reportEnded("fetchChatroomSpecification", chatroomId, error);
    return chatroom;
  }
  // A specification that shows the user in the room makes it joined.
  if (chatroom->chatroomMemberType() > QVMucMemberType::NONE) insertMyChatroom(chatroom, login);
  // By now the room may already have been entered as joined. A failure of this second request does
  // not undo that; it only keeps the member page from being asked for.
  mMucManager->mucFetchRoleStatus(chatroom->mPrivate, error);
  if (error.mErrorCode != QVError::NO_ERROR) return chatroom;
  // The request keeps the first page in the room's state; 702 for a room not joined.
  if (fetchMembers) fetchChatroomMembers(chatroomId, "", kSpecificationMembersPage, error);
  return chatroom;
}

// The cursor returned by one call is the one to pass to the next. When the check fails, a joined
// room yields the members it already holds, whatever page was asked for, and a room not found
// yields no members; the error tells either from a real page.
QVCursorResultRaw<std::string> QVChatroomManager::fetchChatroomMembers(
    const std::string& chatroomId, const std::string& cursor, int pageSize, QVError& error) {
  const std::shared_ptr<QVChatroom> chatroom = getValidJoinedChatroomById(chatroomId, error);
  if (error.mErrorCode != QVError::NO_ERROR || !chatroom) {
    if (!chatroom) return QVCursorResultRaw<std::string>({}, "");
    return QVCursorResultRaw<std::string>(chatroom->chatroomMembers(), "");
  }
  // The request reads the cursor and writes the following one into the same variable, so it works
  // on a copy of the caller's constant string.
  std::string nextCursor = cursor;
  std::vector<std::string> members;
  mMucManager->fetchMucMembersWithCursor(chatroom->mPrivate, nextCursor, pageSize, members,
                                         error);
  return QVCursorResultRaw<std::string>(members, nextCursor);
}

// --- Administration ---

std::shared_ptr<QVChatroom> QVChatroomManager::requestOnJoinedChatroom(
    const std::string& chatroomId, QVError& error, const JoinedRequest& request) {
  // The request runs before this method returns, so callers may capture their arguments and the
  // error by reference; a request kept for later would be left with dangling references. The local
  // pointer holds the room while the request works on its state. A failure of the service reaches
  // the caller through the captured error: the returned room is the same either way.
  std::shared_ptr<QVChatroom> chatroom = getValidJoinedChatroomById(chatroomId, error);
  if (error.mErrorCode != QVError::NO_ERROR || !chatroom) return chatroom;
  request(chatroom->mPrivate);
  return chatroom;
}

// Asks the service only for a real change, judged against the value in the room's local state.
// With the subject "Lobby" held, a call with "Lobby" returns the room without a request, while
// "lobby" differs and is sent.
std::shared_ptr<QVChatroom> QVChatroomManager::changeChatroomAttribute(
    const std::string& chatroomId, QVMucManager::MucAttributeType type,
    const std::string& value, QVError& error) {
  std::shared_ptr<QVChatroom> chatroom = getValidJoinedChatroomById(chatroomId, error);
  if (error.mErrorCode != QVError::NO_ERROR || !chatroom) return chatroom;
  std::string current;
  bool currentKnown = true;
  switch (type) {
    case QVMucManager::NAME:
      current = chatroom->chatroomSubject();
      break;
    case QVMucManager::DESCRIPTION:
      current = chatroom->chatroomDescription();
      break;
    case QVMucManager::EXTENSION: {
      // A room never specified has no setting: its extension is unknown, so ask.
      const std::shared_ptr<QVMucSetting> setting = chatroom->chatroomSetting();
      // Without this flag, clearing the extension of a room that has no setting would match the
      // still empty current value, and the request would not be sent.
      currentKnown = setting != nullptr;
      if (setting) current = setting->extension();
      break;
    }
    default:
      // Only the three attributes above can be changed this way; another type is refused before
      // any request.
      error.setErrorCode(QVError::ILLEGAL_ARGUMENT, "");
      return chatroom;
  }
  if (currentKnown && value == current) return chatroom;
  mMucManager->changeMucAttribute(chatroom->mPrivate, type, value, error);
  return chatroom;
}

// The joined check comes first, so an empty list for a room the user is not in still reports the
// check's error. For a joined room that passes the check, an empty list returns the room
// unchanged.
std::shared_ptr<QVChatroom> QVChatroomManager::chatroomListOperation(
    const std::string& chatroomId, QVMucManager::MucListOperationType type,
    const std::vector<std::string>& members, QVError& error) {
  return requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    // Nobody named: nothing to ask.
    if (members.empty()) return;
    mMucManager->mucProcessOccupants(state, members, type, error, "");
  });
}

// An operation that names the login user ends after the check: no request goes out and no error is
// set. Transferring a room to oneself is such a case, so a clear error here does not by itself
// mean that the service was asked.
std::shared_ptr<QVChatroom> QVChatroomManager::chatroomRoleOperation(
    const std::string& chatroomId, QVMucManager::MucRoleOperationType type,
    const std::string& user, QVError& error) {
  return requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    if (user == loginUser()) return;
    mMucManager->mucRoleOperation(state, type, user, error);
  });
}

std::shared_ptr<QVChatroom> QVChatroomManager::changeChatroomSubject(
    const std::string& chatroomId, const std::string& subject, QVError& error) {
  return changeChatroomAttribute(chatroomId, QVMucManager::NAME, subject, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::changeChatroomDescription(
    const std::string& chatroomId, const std::string& description, QVError& error) {
  return changeChatroomAttribute(chatroomId, QVMucManager::DESCRIPTION, description, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::changeChatroomExtension(
    const std::string& chatroomId, const std::string& extension, QVError& error) {
  return changeChatroomAttribute(chatroomId, QVMucManager::EXTENSION, extension, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::transferChatroomOwner(
    const std::string& chatroomId, const std::string& newOwner, QVError& error) {
  return chatroomRoleOperation(chatroomId, QVMucManager::TRANSFER_OWNER, newOwner, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::addChatroomAdmin(const std::string& chatroomId,
                                                                const std::string& admin,
                                                                QVError& error) {
  return chatroomRoleOperation(chatroomId, QVMucManager::ADD_ADMIN, admin, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::removeChatroomAdmin(
    const std::string& chatroomId, const std::string& admin, QVError& error) {
  return chatroomRoleOperation(chatroomId, QVMucManager::REMOVE_ADMIN, admin, error);
}

// Goes to muteOccupants directly, because the shared list operation has no place for a duration.
// Both the list and the duration are handed on as given, an empty list included.
std::shared_ptr<QVChatroom> QVChatroomManager::muteChatroomMembers(
    const std::string& chatroomId, const std::vector<std::string>& members,
    long long muteDuration, QVError& error) {
  return requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->muteOccupants(state, members, muteDuration, error);
  });
}

std::shared_ptr<QVChatroom> QVChatroomManager::unmuteChatroomMembers(
    const std::string& chatroomId, const std::vector<std::string>& members, QVError& error) {
  return chatroomListOperation(chatroomId, QVMucManager::UNMUTE, members, error);
}

// Adding has a request of its own, while removing goes through chatroomListOperation. An empty
// list therefore stops there before the request, but is handed on here.
std::shared_ptr<QVChatroom> QVChatroomManager::addWhiteListMembers(
    const std::string& chatroomId, const std::vector<std::string>& members, QVError& error) {
  return requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->addWhiteList(state, members, error);
  });
}

std::shared_ptr<QVChatroom> QVChatroomManager::removeWhiteListMembers(
    const std::string& chatroomId, const std::vector<std::string>& members, QVError& error) {
  return chatroomListOperation(chatroomId, QVMucManager::REMOVE_WHITE_LIST, members, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::muteAllChatroomMembers(
    const std::string& chatroomId, QVError& error) {
  return requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->muteAllMembers(state, error);
  });
}

std::shared_ptr<QVChatroom> QVChatroomManager::unmuteAllChatroomMembers(
    const std::string& chatroomId, QVError& error) {
  return requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->unmuteAllMembers(state, error);
  });
}

std::shared_ptr<QVChatroom> QVChatroomManager::removeChatroomMembers(
    const std::string& chatroomId, const std::vector<std::string>& members, QVError& error) {
  return chatroomListOperation(chatroomId, QVMucManager::REMOVE, members, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::blockChatroomMembers(
    const std::string& chatroomId, const std::vector<std::string>& members, QVError& error) {
  return chatroomListOperation(chatroomId, QVMucManager::BLOCK, members, error);
}

std::shared_ptr<QVChatroom> QVChatroomManager::unblockChatroomMembers(
    const std::string& chatroomId, const std::vector<std::string>& members, QVError& error) {
  return chatroomListOperation(chatroomId, QVMucManager::UNBLOCK, members, error);
}

// Unlike a subject or a description, the text is not compared with one already held: sending the
// same announcement twice makes two requests.
std::shared_ptr<QVChatroom> QVChatroomManager::updateChatroomAnnouncement(
    const std::string& chatroomId, const std::string& announcement, QVError& error) {
  return requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->updateMucAnnouncement(state, announcement, error);
  });
}

// --- Queries with an answer of their own ---
// When the check fails on a joined room (offline, logged out), the lists that the room
// already holds come back with the check's error.

const std::vector<std::pair<std::string, long long>> QVChatroomManager::fetchChatroomMutes(
    const std::string& chatroomId, int pageNum, int pageSize, QVError& error) {
  const std::shared_ptr<QVChatroom> chatroom = getValidJoinedChatroomById(chatroomId, error);
  // The held list is not cut to the page. Asking for page 3 of 50 while offline gives every mute
  // the room holds, not the fifty of that page, so a caller that collects pages must stop at the
  // error.
  if (error.mErrorCode != QVError::NO_ERROR || !chatroom) {
    if (!chatroom) return {};
    return chatroom->chatroomMutes();
  }
  // Filled by the request alone. After a failed request the list is returned as the request left
  // it, and the error decides whether it counts.
  std::vector<std::pair<std::string, long long>> mutes;
  mMucManager->fetchMucMutes(chatroom->mPrivate, pageNum, pageSize, mutes, error);
  return mutes;
}

std::vector<std::string> QVChatroomManager::fetchChatroomWhiteList(
    const std::string& chatroomId, QVError& error) {
  const std::shared_ptr<QVChatroom> chatroom = getValidJoinedChatroomById(chatroomId, error);
  if (error.mErrorCode != QVError::NO_ERROR || !chatroom) {
    if (!chatroom) return {};
    return chatroom->chatroomWhiteList();
  }
  std::vector<std::string> whiteList;
  mMucManager->fetchMucWhiteList(chatroom->mPrivate, whiteList, error);
  return whiteList;
}

const std::vector<std::string> QVChatroomManager::fetchChatroomBans(
    const std::string& chatroomId, int pageNum, int pageSize, QVError& error) {
  const std::shared_ptr<QVChatroom> chatroom = getValidJoinedChatroomById(chatroomId, error);
  // The two cases are kept apart because a missing room has no held list to fall back on, and
  // reading one through the null pointer would crash.
  if (error.mErrorCode != QVError::NO_ERROR || !chatroom) {
    if (!chatroom) return {};
    return chatroom->chatroomBans();
  }
  std::vector<std::string> bans;
  mMucManager->fetchMucBans(chatroom->mPrivate, pageNum, pageSize, bans, error);
  return bans;
}

bool QVChatroomManager::fetchIsMemberInWhiteList(const std::string& chatroomId,
                                                 QVError& error) {
  // Stays false when the joined check fails, as the request then does not run. A false result
  // means either that the user is not listed or that the answer is not known; only the error tells
  // which.
  bool isMember = false;
  requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->fetchMucIsMemberInWhiteList(state, isMember, error);
  });
  return error.mErrorCode == QVError::NO_ERROR && isMember;
}

std::string QVChatroomManager::fetchChatroomAnnouncement(const std::string& chatroomId,
                                                         QVError& error) {
  // No held text stands in for the answer as it does for the lists: when the check fails, the
  // string comes back empty with the check's error.
  std::string announcement;
  requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->fetchMucAnnouncement(state, announcement, error);
  });
  return announcement;
}

// --- Creation and destruction ---

std::vector<std::string> QVChatroomManager::removeLoginUserAndDuplicate(
    const std::vector<std::string>& members) const {
  // The first occurrence of each name is kept, in the order given, and names are compared exactly.
  // For the login user "ann", the list ann, bob, cy, bob becomes bob, cy. The set only remembers
  // what was seen; the vector is needed because the set has no order.
  const std::string user = loginUser();
  std::unordered_set<std::string> kept;
  std::vector<std::string> cleaned;
  for (const std::string& member : members) {
    // insert reports false for a name already present, so one call both tests and records it. The
    // login user is dropped first and does not enter the set.
    if (member == user || !kept.insert(member).second) continue;
    cleaned.push_back(member);
  }
  return cleaned;
}

// Needs a valid session but no joined room. If the creation succeeds and the specification then
// fails, the room exists on the service and its object comes back together with the error. A
// caller that repeats the call on every error would create a second room.
std::shared_ptr<QVChatroom> QVChatroomManager::createChatroom(
    const std::string& subject, const std::string& description,
    const std::string& welcomeMessage, const QVMucSetting& setting,
    const std::vector<std::string>& members, QVError& error) {
  if (!mSessionManager->checkSessionStatusValid(error)) return nullptr;
  std::string chatroomId;
  mMucManager->mucCreate(subject, description, setting, removeLoginUserAndDuplicate(members),
                         welcomeMessage, chatroomId, error);
  if (error.mErrorCode != QVError::NO_ERROR) return nullptr;
  // The creator owns the room, so the specification makes it joined and stored.
  return fetchChatroomSpecification(chatroomId, error, false);
}

void QVChatroomManager::destroyChatroom(const std::string& chatroomId, QVError& error) {
  // Taken before the request, so that the removal is made in the name of the login that asked,
  // even if that login ends while the request runs. A failed destroy leaves the room joined here
  // and its conversation in place.
  const Login login = currentLogin();
  requestOnJoinedChatroom(chatroomId, error, [&](QVMucPrivate* state) {
    mMucManager->mucDestroy(state, error);
    // The room is gone for everybody: its conversation goes whatever the setting says.
    if (error.mErrorCode == QVError::NO_ERROR) removeMyChatroom(chatroomId, true, login);
  });
}

// --- Room lists of the service ---

std::vector<std::shared_ptr<QVChatroom>> QVChatroomManager::chatroomsOf(
    const std::vector<std::shared_ptr<QVBaseObject>>& objects) {
  // The list requests deliver base objects. A null one, or one of another type, casts to null and
  // is skipped, so the result can be shorter than the input.
  std::vector<std::shared_ptr<QVChatroom>> chatrooms;
  for (const std::shared_ptr<QVBaseObject>& object : objects) {
    if (auto chatroom = std::dynamic_pointer_cast<QVChatroom>(object)) {
      chatrooms.push_back(std::move(chatroom));
    }
  }
  return chatrooms;
}

std::vector<std::shared_ptr<QVChatroom>> QVChatroomManager::fetchAllChatrooms(QVError& error) {
  // Only the login is tested here, not the session status that the requests on a single room ask
  // for.
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
    return {};
  }
  std::vector<std::shared_ptr<QVBaseObject>> objects;
  int count = 0;
  // Page number and size 0 ask for the whole list.
  mMucManager->fetchMucsByPage(0, 0, true, objects, count, error);
  // A list cut short by a failure is dropped, so what the caller gets is the whole answer or
  // nothing.
  if (error.mErrorCode != QVError::NO_ERROR) return {};
  // Runs while objects still holds the rooms just listed, so they are in use during the cleanup.
  clearReleasedChatrooms();
  return chatroomsOf(objects);
}

QVCursorResultRaw<std::shared_ptr<QVBaseObject>> QVChatroomManager::fetchChatroomsWithCursor(
    const std::string& cursor, int pageSize, QVError& error) {
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
    return QVCursorResultRaw<std::shared_ptr<QVBaseObject>>({}, "");
  }
  std::vector<std::shared_ptr<QVBaseObject>> objects;
  std::string nextCursor;
  // The objects are handed on as base objects, without the cast that fetchAllChatrooms makes.
  // After a failure the page and cursor are returned as the request left them, with the error.
  mMucManager->fetchMucsByCursor(cursor, pageSize, true, objects, nextCursor, error);
  if (error.mErrorCode == QVError::NO_ERROR) clearReleasedChatrooms();
  return QVCursorResultRaw<std::shared_ptr<QVBaseObject>>(objects, nextCursor);
}

QVPageResultRaw<std::shared_ptr<QVBaseObject>> QVChatroomManager::fetchChatroomsWithPage(
    int pageNum, int pageSize, QVError& error) {
  if (!mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN, "");
    return QVPageResultRaw<std::shared_ptr<QVBaseObject>>({}, 0);
  }
  std::vector<std::shared_ptr<QVBaseObject>> objects;
  // Set by the request and not derived from the objects, so it need not equal the size of the page
  // returned.
  int count = 0;
  mMucManager->fetchMucsByPage(pageNum, pageSize, true, objects, count, error);
  if (error.mErrorCode == QVError::NO_ERROR) clearReleasedChatrooms();
  return QVPageResultRaw<std::shared_ptr<QVBaseObject>>(objects, count);
}

}  // namespace quorvex

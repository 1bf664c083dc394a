// The posters of group events and the tasks they queue on the session's callback thread.
// A poster runs on the connection thread and only copies its arguments into a task; the
// task finds the group (asking the server for one not joined), changes it, writes its row
// where the event says so, and only then tells the listeners, so that every listener sees
// the group already changed. Every task is posted through the manager's lifetime guard and
// bound to the login it was queued under; one whose login ends while it waits for the
// group's description stops there: no change, no row, no notice.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVError.h"
#include "QVGroupManager.h"
#include "QVMucPrivate.h"

namespace quorvex {

// --- The common steps ---

std::shared_ptr<QVGroup> QVGroupManager::getGroupWithSpecification(const std::string& groupId,
                                                                   Login login) {
  // A group already joined is answered from what is held here; the server request below is made
  // just for the others. For most events the group is a joined one and the task does not wait.
  if (std::shared_ptr<QVGroup> joined = joinedGroupById(groupId)) return joined;
  // An empty id ends as null, and runGroupEvent then drops the event. Several posters rely on
  // this: handleOthersOperation passes PRESENCE, for example, on to callbackMemberJoin without
  // testing the id.
  if (groupId.empty()) return nullptr;
  // The lookup also adopts a group in which the server gives the user a role; a failed
  // request leaves the task with the object as the caches have it.
  QVError error;
  // The code left in error goes no further than this method. Callers judge by the returned pointer
  // and then by isCurrentLogin, since a logout during the request does not have to show in the
  // pointer.
  return fetchGroupSpecification(groupId, error, false, login);
}

// Listeners are called one after another inside the synchronize block over mListeners, so a slow
// one holds up those behind it. The pointers are not owned: a listener has to stay alive until it
// has been removed.
void QVGroupManager::notifyListeners(const ListenerCall& call) {
  synchronize(mListeners, [&] {
    for (QVGroupManagerListener* listener : mListeners) call(*listener);
  });
}

// For notices that need no more than ids and text. The task looks up no group, so an invitation to
// a group the user is not in reaches the listeners without a server request.
void QVGroupManager::postListenerCall(ListenerCall call) {
  postTask([this, call = std::move(call)] { notifyListeners(call); });
}

// Queues one event on one group. A null change stands for an event that alters nothing in the
// group; writeRow is false for the posters that leave it out, and their change stays in memory.
void QVGroupManager::postGroupEvent(const std::string& groupId, GroupChange change,
                                    GroupNotice notice, bool writeRow) {
  // The closure has to own all it uses, because the caller's references are gone when the task
  // runs. currentLogin() is evaluated here, at posting, so the task carries the login under which
  // the event came and not one that began while it was queued.
  postTask([this, groupId, change = std::move(change), notice = std::move(notice), writeRow,
            login = currentLogin()] { runGroupEvent(groupId, change, notice, writeRow, login); });
}

// Runs inside a task that is already on the queue. The login is a parameter and is not read here,
// because reading it now would bind the event to whoever is logged in at this moment.
void QVGroupManager::runGroupEvent(const std::string& groupId, const GroupChange& change,
                                   const GroupNotice& notice, bool writeRow, Login login) {
  const std::shared_ptr<QVGroup> group = getGroupWithSpecification(groupId, login);
  // The login is tested after the look-up because the look-up may wait for the server, and a
  // logout in that time has to stop the event. A test placed before it would miss that case.
  if (!group || !isCurrentLogin(login)) return;
  // Only the change may be empty. The notice is called without a test, so every poster has to
  // supply one.
  if (change) change(group);
  // Written after the change, so that the row gets the new state, and before the notice, so that a
  // listener reading the database comes after the write.
  if (writeRow) mDatabase->updateGroup(group, login);
  notifyListeners([&](QVGroupManagerListener& listener) { notice(listener, group); });
}

// --- Invitations and applications ---

void QVGroupManager::callbackInviteToJoinGroup(const std::string& groupId,
                                               const std::string& inviter,
                                               const std::string& message) {
  postListenerCall([groupId, inviter, message](QVGroupManagerListener& listener) {
    listener.onReceiveInviteFromGroup(groupId, inviter, message);
  });
}

void QVGroupManager::callbackAutoAcceptInvite(const std::string& groupId,
                                              const std::string& inviter,
                                              const std::string& message) {
  // The group comes from the acceptance itself, so this task does not go through runGroupEvent and
  // has to make its own login test before the notice.
  postTask([this, groupId, inviter, message, login = currentLogin()] {
    QVError error;
    // A returned group is no proof of success, since the group operations hand out the object
    // their look-up found also after a failure. That is why the code is tested along with the
    // pointer.
    const std::shared_ptr<QVGroup> group = acceptInvitationFromGroup(groupId, inviter, error);
    // A refused or failed acceptance is nobody's news: the invitation stays unanswered. Nor
    // is one answered after its user's logout: the group joined none of her groups.
    if (error.mErrorCode != QVError::NO_ERROR || !group || !isCurrentLogin(login)) return;
    notifyListeners([&](QVGroupManagerListener& listener) {
      listener.onAutoAcceptInvitationFromGroup(group, inviter, message);
    });
  });
}

void QVGroupManager::callbackDirectJoinedGroup(const std::string& groupId,
                                               const std::string& inviter,
                                               const std::string& message) {
  // No change is passed because the look-up does the work: it adopts a group in which the server
  // gives the user a role. Listeners hear this through the same method as an invitation accepted
  // by callbackAutoAcceptInvite.
  postGroupEvent(groupId, nullptr,
                 [inviter, message](QVGroupManagerListener& listener, const Group& group) {
                   listener.onAutoAcceptInvitationFromGroup(group, inviter, message);
                 });
}

void QVGroupManager::callbackInviteAcception(const std::string& groupId,
                                             const std::string& invitee) {
  // The same change as in callbackMemberJoin, but here the closing true also has the group's row
  // written.
  postGroupEvent(
      groupId, [invitee](const Group& group) { group->mPrivate->addMember(invitee, false); },
      [invitee](QVGroupManagerListener& listener, const Group& group) {
        listener.onReceiveInviteAcceptionFromGroup(group, invitee);
      },
      true);
}

void QVGroupManager::callbackInviteDecline(const std::string& groupId,
                                           const std::string& invitee,
                                           const std::string& reason) {
  // The invitee had not become a member, so there is nothing to undo; the group is looked up for
  // the listeners' sake.
  postGroupEvent(groupId, nullptr,
                 [invitee, reason](QVGroupManagerListener& listener, const Group& group) {
                   listener.onReceiveInviteDeclineFromGroup(group, invitee, reason);
                 });
}

void QVGroupManager::callbackApplyToJoinGroup(const std::string& groupId,
                                              const std::string& applicant,
                                              const std::string& message) {
  // An application by itself makes nobody a member, hence the null change.
  postGroupEvent(groupId, nullptr,
                 [applicant, message](QVGroupManagerListener& listener, const Group& group) {
                   listener.onReceiveJoinGroupApplication(group, applicant, message);
                 });
}

void QVGroupManager::callbackAcceptionFromGroup(const std::string& groupId) {
  // The accepted user normally does not have the group among the joined ones yet, so the look-up
  // asks the server and can adopt it before the listeners are told.
  postGroupEvent(groupId, nullptr, [](QVGroupManagerListener& listener, const Group& group) {
    listener.onReceiveAcceptionFromGroup(group);
  });
}

void QVGroupManager::callbackRejectionFromGroup(const std::string& groupId,
                                                const std::string& reason) {
  // A refused applicant is not in the group, so the listeners get the bare id and the server is
  // not asked for a description.
  postListenerCall([groupId, reason](QVGroupManagerListener& listener) {
    listener.onReceiveRejectionFromGroup(groupId, reason);
  });
}

// --- Members and roles ---

void QVGroupManager::callbackLeaveGroup(const std::string& groupId,
                                        QVMuc::QVMucLeaveReason reason) {
  // The group is found first and removed second. In the other order the look-up would miss it
  // among the joined groups and ask the server about a group that may no longer exist. The task's
  // shared pointer keeps the object alive for the notice after the removal.
  postGroupEvent(
      groupId,
      [this, login = currentLogin()](const Group& group) { removeMyGroup(group->groupId(), login); },
      [reason](QVGroupManagerListener& listener, const Group& group) {
        listener.onLeaveGroup(group, reason);
      });
}

void QVGroupManager::callbackMemberJoin(const std::string& groupId, const std::string& member) {
  postGroupEvent(
      groupId, [member](const Group& group) { group->mPrivate->addMember(member, false); },
      [member](QVGroupManagerListener& listener, const Group& group) {
        listener.onMemberJoinedGroup(group, member);
      });
}

void QVGroupManager::callbackMemberLeave(const std::string& groupId, const std::string& member) {
  postGroupEvent(
      groupId,
      [member](const Group& group) {
        // The lock covers the test and the removal together, so the user's role cannot change
        // between them for anyone who takes the same mutex. The mutex is recursive, so the state's
        // methods may lock it again on this thread.
        QVMucPrivate& state = *group->mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        // A user stands in one list, admins or members, as callbackAddAdmin and
        // callbackRemoveAdmin keep it, so the name is taken out of the list that holds it.
        if (state.isAdmin(member)) {
          state.removeAdmin(member);
        } else {
          state.removeMember(member);
        }
      },
      [member](QVGroupManagerListener& listener, const Group& group) {
        listener.onMemberLeftGroup(group, member);
      });
}

void QVGroupManager::callbackAssignOwner(const std::string& groupId, const std::string& newOwner,
                                         const std::string& previousOwner) {
  // Read at posting, like the login, so that the comparison in the task is made with the user to
  // whom the event was sent.
  const std::string loginUser = mConfigManager->userName();
  postGroupEvent(
      groupId,
      [newOwner, previousOwner, loginUser](const Group& group) {
        QVMucPrivate& state = *group->mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        // All steps run under one lock. With owner a, admin b and member c, a transfer to b gives
        // owner b, members c and a, and no admin; a transfer to c gives owner c, member a, and b
        // still admin.
        state.setOwner(newOwner);
        state.addMember(previousOwner, false);
        if (state.isAdmin(newOwner)) {
          state.removeAdmin(newOwner);
        } else {
          state.removeMember(newOwner);
        }
        // The user's own role changes only if she is one of the two parties; for anybody else in
        // the group it stays as it was.
        if (newOwner == loginUser) {
          state.setMemberType(QVMucMemberType::OWNER);
        } else if (previousOwner == loginUser) {
          state.setMemberType(QVMucMemberType::MEMBER);
        }
      },
      [newOwner, previousOwner](QVGroupManagerListener& listener, const Group& group) {
        listener.onAssignOwnerFromGroup(group, newOwner, previousOwner);
      },
      true);
}

void QVGroupManager::callbackAddAdmin(const std::string& groupId, const std::string& user) {
  // Compared at posting, so the task needs just the flag and does not ask for the user name again
  // at a later time.
  const bool isLoginUser = user == mConfigManager->userName();
  postGroupEvent(
      groupId,
      [user, isLoginUser](const Group& group) {
        QVMucPrivate& state = *group->mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        // Adding to one list goes with removing from the other, under the lock, so that
        // callbackMemberLeave later finds the name in a single list.
        state.addAdmin(user, false);
        state.removeMember(user);
        if (isLoginUser) state.setMemberType(QVMucMemberType::ADMIN);
      },
      [user](QVGroupManagerListener& listener, const Group& group) {
        listener.onAddAdminFromGroup(group, user);
      },
      true);
}

void QVGroupManager::callbackRemoveAdmin(const std::string& groupId, const std::string& user) {
  const bool isLoginUser = user == mConfigManager->userName();
  postGroupEvent(
      groupId,
      [user, isLoginUser](const Group& group) {
        QVMucPrivate& state = *group->mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        // The mirror of callbackAddAdmin: the user goes back to the members and does not leave the
        // group, and her own role follows if she is the login user.
        state.removeAdmin(user);
        state.addMember(user, false);
        if (isLoginUser) state.setMemberType(QVMucMemberType::MEMBER);
      },
      [user](QVGroupManagerListener& listener, const Group& group) {
        listener.onRemoveAdminFromGroup(group, user);
      },
      true);
}

// --- Mutes and the white list ---

void QVGroupManager::callbackAddMutes(const std::string& groupId,
                                      const std::vector<std::string>& users, long long expiry) {
  postGroupEvent(
      groupId,
      [users, expiry](const Group& group) {
        // Each user is paired with the same expiry: users a and b with expiry 5000 become (a,
        // 5000) and (b, 5000). The listeners get the plain names and the expiry once.
        std::vector<std::pair<std::string, long long>> mutes;
        for (const std::string& user : users) mutes.emplace_back(user, expiry);
        group->mPrivate->addMutes(mutes, false);
      },
      [users, expiry](QVGroupManagerListener& listener, const Group& group) {
        listener.onAddMutesFromGroup(group, users, expiry);
      });
}

void QVGroupManager::callbackRemoveMutes(const std::string& groupId,
                                         const std::vector<std::string>& users) {
  postEachUserEvent(groupId, users, &QVMucPrivate::removeMute,
                    &QVGroupManagerListener::onRemoveMutesFromGroup);
}

void QVGroupManager::callbackAddWhiteList(const std::string& groupId,
                                          const std::vector<std::string>& users) {
  postEachUserEvent(groupId, users, &QVMucPrivate::addWhiteListMember,
                    &QVGroupManagerListener::onAddWhiteListFromGroup);
}

void QVGroupManager::callbackRemoveWhiteList(const std::string& groupId,
                                             const std::vector<std::string>& users) {
  postEachUserEvent(groupId, users, &QVMucPrivate::removeWhiteList,
                    &QVGroupManagerListener::onRemoveWhiteListFromGroup);
}

// The change is called once for each user, the notice once per listener with the whole list: for
// three users, three calls of removeMute and one onRemoveMutesFromGroup. An empty list changes
// nothing but is still announced. Both are pointers to members, so their signatures must match
// EachUserChange and UsersNotice.
void QVGroupManager::postEachUserEvent(const std::string& groupId,
                                       const std::vector<std::string>& users,
                                       EachUserChange change, UsersNotice notice) {
  postGroupEvent(
      groupId,
      [users, change](const Group& group) {
        for (const std::string& user : users) (group->mPrivate->*change)(user);
      },
      [users, notice](QVGroupManagerListener& listener, const Group& group) {
        (listener.*notice)(group, users);
      });
}

void QVGroupManager::callbackAllMembersMuted(const std::string& groupId) {
  postAllMembersMuteChange(groupId, true);
}

void QVGroupManager::callbackAllMembersUnmuted(const std::string& groupId) {
  postAllMembersMuteChange(groupId, false);
}

// Both events reach the listeners through one method, which tells them apart by the flag.
void QVGroupManager::postAllMembersMuteChange(const std::string& groupId, bool muted) {
  postGroupEvent(
      groupId, [muted](const Group& group) { group->mPrivate->setIsAllMemberMuted(muted); },
      [muted](QVGroupManagerListener& listener, const Group& group) {
        listener.onAllMembersMuteChangedFromGroup(group, muted);
      });
}

// --- Announcement and shared files ---

void QVGroupManager::callbackUpdateAnnouncement(const std::string& groupId,
                                                const std::string& announcement) {
  // A deleted announcement comes this way too, as an empty text, so listeners get no separate call
  // for a deletion.
  postGroupEvent(
      groupId,
      [announcement](const Group& group) { group->mPrivate->setAnnouncement(announcement); },
      [announcement](QVGroupManagerListener& listener, const Group& group) {
        listener.onUpdateAnnouncementFromGroup(group, announcement);
      });
}

void QVGroupManager::callbackAddShareFile(const std::string& groupId, const std::string& json) {
  // The JSON is parsed in the task and not by the poster, which keeps that work off the connection
  // thread.
  postTask([this, groupId, json, login = currentLogin()] {
    const std::shared_ptr<QVMucSharedFile> file = sharedFileFromJsonString(json);
    // Text that yields no file ends the event before the look-up, so it costs no server request.
    if (!file) return;
    // Called directly and not through postGroupEvent: a second posting would put the upload behind
    // events queued meanwhile, such as the deletion of the same file. Capturing file by reference
    // is enough, because both closures are used before this call returns.
    runGroupEvent(
        groupId, [&file](const Group& group) { group->mPrivate->addSharedFile(file); },
        [&file](QVGroupManagerListener& listener, const Group& group) {
          listener.onUploadSharedFileFromGroup(group, file);
        },
        false, login);
  });
}

void QVGroupManager::callbackDeleteShareFile(const std::string& groupId,
                                             const std::string& fileId) {
  // The file is already out of the group when the listeners hear of it, so they are given its id
  // and not the object.
  postGroupEvent(
      groupId, [fileId](const Group& group) { group->mPrivate->removeSharedFile(fileId); },
      [fileId](QVGroupManagerListener& listener, const Group& group) {
        listener.onDeleteSharedFileFromGroup(group, fileId);
      });
}

}  // namespace quorvex

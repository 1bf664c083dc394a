// QVChatroomManager: the server's chat-room operations. On the connection thread they are
// filtered, the pending leaves they end are erased and the login user's own joins and leaves
// applied; every other event becomes a job on the session's callback thread that changes the
// room's state and then tells the listeners.
#include <functional>
#include <mutex>
#include <utility>

#include "MUCBody.h"
#include "QVChatroomManager.h"
#include "QVLog.h"
#include "QVMucPrivate.h"
#include "QVTaskQueueThread.h"

namespace quorvex {

namespace {

using Operation = protocol::MUCBody::Operation;

QVLog* mainLog() { return QVLog::getInstance(0); }

// Null targets are skipped, so the result can be shorter than tos() and can be empty: callers that
// need a target must check. The order is kept, which makes front() the first non-null target. The
// names are copies, so they can go into a job that runs after the body is gone.
std::vector<std::string> targetNames(const protocol::MUCBody& body) {
  std::vector<std::string> names;
  for (const protocol::JID* target : body.tos()) {
    if (target) names.push_back(target->userName());
  }
  return names;
}

// A change that applies `change` to each member, under one hold of the room's state lock.
std::function<void(QVChatroom&)> forEachMember(const std::vector<std::string>& members,
                                               void (QVMucPrivate::*change)(const std::string&)) {
  // Both captures are copies, because the function returned runs later on another thread, when the
  // caller's vector may no longer exist.
  return [members, change](QVChatroom& room) {
    QVMucPrivate& state = *room.mPrivate;
    // The mutex is recursive, so a change that takes it again on this thread does not deadlock.
    std::lock_guard<std::recursive_mutex> lock(state.mMutex);
    for (const std::string& member : members) (state.*change)(member);
  };
}

}  // namespace

// The order of the checks matters. A kick is handled before the sender is compared with the login
// user, because applyOwnOperation ignores every operation but joins and leaves and would drop a
// kick that carries the user's own name.
void QVChatroomManager::handleMUCOperation(const protocol::MUCBody& body) {
  // Group operations belong to the group manager.
  if (!body.isChatroom()) return;
  const std::string room = body.mucJid().userName();
  const int operation = body.operation();
  if (room.empty()) {
    mainLog()->getWarningLogStream() << "handleMUCOperation: chat-room operation " << operation
                                     << " without a room id";
    return;
  }
  const std::string user = loginUser();
  if (operation == Operation::KICK) {
    // The service tells a user only of its own removal from a room, and may name the user
    // in another form than the login name: the targets are not read.
    const QVMuc::QVMucLeaveReason reason =
        body.reason() == kKickOfflineReason ? QVMuc::KICKED_OFFLINE : QVMuc::KICKED;
    mainLog()->getLogStream() << "User be kicked out for reason: " << static_cast<int>(reason);
    // The server has already ended the membership, so a leave still waiting to be sent again has
    // nothing left to do. It is erased here at once, not in the posted job.
    erasePendingLeave(room);
    callbackLeaveChatroom(room, reason);
    return;
  }
  // What the login user did itself is not announced: an ADD_MUTE sent by the user, for example,
  // goes to applyOwnOperation, matches no case there and reaches no listener.
  if (body.from().userName() == user) {
    applyOwnOperation(operation, room);
    return;
  }
  dispatchEvent(body, room);
}

// Works directly on the calling thread, without postEvent, so the listeners are not told from
// here.
void QVChatroomManager::applyOwnOperation(int operation, const std::string& room) {
  switch (operation) {
    case Operation::JOIN:
    case Operation::DIRECT_JOINED:
      // A repeated join, such as JOIN followed by DIRECT_JOINED, finds the room already held and
      // changes nothing.
      if (joinedChatroomById(room)) return;
      // A pending leave is sent again at every connection. Left in place, it would take the user
      // out of the room just joined.
      erasePendingLeave(room);
      insertMyChatroom(chatroomWithId(room), currentLogin());
      return;
    case Operation::LEAVE:
      erasePendingLeave(room);
      removeMyChatroom(room, shouldDeleteConversation(), currentLogin());
      return;
    default:
      return;
  }
}

// Picks the job for an event from another user. The sender and the targets are read from the body
// now and travel by value, since the body is not kept for the callback thread. Operations without
// a case are dropped silently.
void QVChatroomManager::dispatchEvent(const protocol::MUCBody& body, const std::string& room) {
  const int operation = body.operation();
  const std::string from = body.from().userName();
  const std::vector<std::string> targets = targetNames(body);
  switch (operation) {
    case Operation::DESTROY:
      erasePendingLeave(room);
      callbackLeaveChatroom(room, QVMuc::DESTROYED);
      return;
    case Operation::PRESENCE:
      // For presence and absence the member concerned is the sender, not a target.
      callbackMemberJoin(room, from);
      return;
    case Operation::ABSENCE:
      callbackMemberLeave(room, from);
      return;
    case Operation::ADD_MUTE:
      // Each target gets the same constant expiry; none is read from the body.
      callbackAddMutes(room, targets, kEventMuteExpire);
      return;
    case Operation::REMOVE_MUTE:
      callbackRemoveMutes(room, targets);
      return;
    case Operation::ADD_USER_WHITE_LIST:
      callbackAddWhiteList(room, targets);
      return;
    case Operation::REMOVE_USER_WHITE_LIST:
      callbackRemoveWhiteList(room, targets);
      return;
    case Operation::BAN_GROUP:
      callbackAllMembersMuted(room);
      return;
    case Operation::REMOVE_BAN_GROUP:
      callbackAllMembersUnmuted(room);
      return;
    case Operation::UPDATE_ANNOUNCEMENT:
      // The text travels in the reason.
      callbackUpdateAnnouncement(room, body.reason());
      return;
    case Operation::DELETE_ANNOUNCEMENT:
      // A deletion takes the path of an update, so listeners hear of both through
      // onUpdateAnnouncementFromChatroom.
      callbackUpdateAnnouncement(room, "");
      return;
    // These three leave the switch for the shared check below, because each needs a target.
    case Operation::ADD_ADMIN:
    case Operation::REMOVE_ADMIN:
    case Operation::ASSIGN_OWNER:
      break;
    default:
      return;
  }
  // The role changes name their user in the first target.
  if (targets.empty()) {
    mainLog()->getWarningLogStream() << "handleMUCOperation: operation " << operation
                                     << " on chat room " << room << " without a target, dropped";
    return;
  }
  // front() on an empty vector is undefined, so this must stay behind the check above. Further
  // targets are ignored. With sender ann and targets [bob], ASSIGN_OWNER falls to the last branch
  // and calls callbackAssignOwner(room, bob, ann).
  if (operation == Operation::ADD_ADMIN) {
    callbackAddAdmin(room, targets.front());
  } else if (operation == Operation::REMOVE_ADMIN) {
    callbackRemoveAdmin(room, targets.front());
  } else {
    // The sender hands the room over: the old owner.
    callbackAssignOwner(room, targets.front(), from);
  }
}

// --- The event jobs ---

void QVChatroomManager::postEvent(const std::string& chatroomId, EventChange change,
                                  EventCall call) {
  // The login is captured while the event is being posted, not when the job runs, so runEvent can
  // tell whether the session has changed in between. The job owns its change and call, but holds a
  // bare this pointer and so must not run once the manager is gone.
  QVTaskQueue::Task job = [this, chatroomId, change = std::move(change), call = std::move(call),
                           login = currentLogin()] { runEvent(chatroomId, change, call, login); };
  mEventGuard.post(mCallbackThread, mLoginEpoch.bind(std::move(job)));
}

// Runs one event on the callback thread: finds the room, applies the change, then calls the
// listeners. An event whose room cannot be had is dropped whole, with neither change nor call.
void QVChatroomManager::runEvent(const std::string& chatroomId, const EventChange& change,
                                 const EventCall& call, Login login) {
  const std::shared_ptr<QVChatroom> chatroom = getChatroomWithSpecification(chatroomId, login);
  // The login is compared after the lookup, so a change of login during the lookup is noticed too.
  // An event of an earlier session must not touch the state of the present one.
  if (!chatroom || !isCurrentLogin(login)) return;
  // The change comes first so that a listener reading the room sees the new state. The room locks
  // taken in the changes are released when they return, so this job does not hold them while
  // listeners run.
  change(*chatroom);
  synchronize(mListeners, [&] {
    for (QVChatroomManagerListener* listener : mListeners) {
      // Null entries are skipped. The shared pointer held by runEvent keeps the room alive for
      // each listener, even when the change has just removed it from the joined rooms.
      if (listener) call(*listener, chatroom);
    }
  });
}

// Serves both removal by kick and destruction of the room; only the reason passed to the listeners
// differs.
void QVChatroomManager::callbackLeaveChatroom(const std::string& chatroomId,
                                              QVMuc::QVMucLeaveReason reason) {
  postEvent(
      chatroomId,
      [this, chatroomId, login = currentLogin()](QVChatroom&) {
        // The login is the one of the moment the event was posted, while
        // shouldDeleteConversation() is asked when the job runs.
        removeMyChatroom(chatroomId, shouldDeleteConversation(), login);
      },
      [reason](QVChatroomManagerListener& listener, const std::shared_ptr<QVChatroom>& room) {
        listener.onLeaveChatroom(room, reason);
      });
}

void QVChatroomManager::callbackMemberJoin(const std::string& chatroomId,
                                           const std::string& member) {
  postEvent(
      chatroomId,
      [member](QVChatroom& room) {
        QVMucPrivate& state = *room.mPrivate;
        // The role test and the update share one hold of the lock, so the member's role cannot
        // change between them.
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        if (state.isNormalMember(member)) {
          state.addMember(member, true);
        } else if (state.isAdmin(member)) {
          // An admin who joins goes to the online admins, not to the members. A name that passes
          // neither test changes no state, yet the listeners are still told of the join.
          state.addOnlineAdmin(member, true);
        }
      },
      [member](QVChatroomManagerListener& listener, const std::shared_ptr<QVChatroom>& room) {
        listener.onMemberJoinedChatroom(room, member);
      });
}

void QVChatroomManager::callbackMemberLeave(const std::string& chatroomId,
                                            const std::string& member) {
  postEvent(
      chatroomId,
      [member](QVChatroom& room) {
        QVMucPrivate& state = *room.mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        if (state.isNormalMember(member)) {
          state.removeMember(member);
        } else {
          // Only the online entry goes: leaving the room does not take away the admin role, so
          // removeAdmin is not called here.
          state.removeOnlineAdmin(member);
        }
      },
      [member](QVChatroomManagerListener& listener, const std::shared_ptr<QVChatroom>& room) {
        listener.onMemberLeftChatroom(room, member);
      });
}

void QVChatroomManager::callbackAddMutes(const std::string& chatroomId,
                                         const std::vector<std::string>& members,
                                         long long muteExpire) {
  postEvent(
      chatroomId,
      [members, muteExpire](QVChatroom& room) {
        // Pairs each name with the one expiry: members [ann, bob] and expiry E give (ann, E) and
        // (bob, E). An empty list is not filtered out, so listeners are then called with no names.
        std::vector<std::pair<std::string, long long>> mutes;
        for (const std::string& member : members) mutes.emplace_back(member, muteExpire);
        room.mPrivate->addMutes(mutes, true);
      },
      [members, muteExpire](QVChatroomManagerListener& listener,
                            const std::shared_ptr<QVChatroom>& room) {
        listener.onAddMutesFromChatroom(room, members, muteExpire);
      });
}

// The removal goes name by name, but the listeners get one call with the whole list as the event
// gave it, including names that had no mute.
void QVChatroomManager::callbackRemoveMutes(const std::string& chatroomId,
                                            const std::vector<std::string>& members) {
  postEvent(chatroomId, forEachMember(members, &QVMucPrivate::removeMute),
            [members](QVChatroomManagerListener& listener,
                      const std::shared_ptr<QVChatroom>& room) {
              listener.onRemoveMutesFromChatroom(room, members);
            });
}

void QVChatroomManager::callbackAddWhiteList(const std::string& chatroomId,
                                             const std::vector<std::string>& members) {
  postEvent(chatroomId, forEachMember(members, &QVMucPrivate::addWhiteListMember),
            [members](QVChatroomManagerListener& listener,
                      const std::shared_ptr<QVChatroom>& room) {
              listener.onAddWhiteListFromChatroom(room, members);
            });
}

void QVChatroomManager::callbackRemoveWhiteList(const std::string& chatroomId,
                                                const std::vector<std::string>& members) {
  postEvent(chatroomId, forEachMember(members, &QVMucPrivate::removeWhiteList),
            [members](QVChatroomManagerListener& listener,
                      const std::shared_ptr<QVChatroom>& room) {
              listener.onRemoveWhiteListFromChatroom(room, members);
            });
}

// Sets a flag of the room as a whole; the job adds no mute for single members. Listeners get the
// same method as for unmuting, told apart by the bool.
void QVChatroomManager::callbackAllMembersMuted(const std::string& chatroomId) {
  postEvent(
      chatroomId, [](QVChatroom& room) { room.mPrivate->setIsAllMemberMuted(true); },
      [](QVChatroomManagerListener& listener, const std::shared_ptr<QVChatroom>& room) {
        listener.onAllMembersMuteChangedFromChatroom(room, true);
      });
}

void QVChatroomManager::callbackAllMembersUnmuted(const std::string& chatroomId) {
  postEvent(
      chatroomId, [](QVChatroom& room) { room.mPrivate->setIsAllMemberMuted(false); },
      [](QVChatroomManagerListener& listener, const std::shared_ptr<QVChatroom>& room) {
        listener.onAllMembersMuteChangedFromChatroom(room, false);
      });
}

void QVChatroomManager::callbackAddAdmin(const std::string& chatroomId,
                                         const std::string& admin) {
  postEvent(
      chatroomId,
      [this, admin](QVChatroom& room) {
        // Asked before the room's lock is taken, so that the manager is not called while that lock
        // is held.
        const bool isLoginUser = admin == loginUser();
        QVMucPrivate& state = *room.mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        // Must be read before removeMember below, which would make the answer false. If bob is in
        // mMembers, he ends as an admin and an online admin. If he is not, he becomes an admin
        // only, and a later PRESENCE adds him to the online admins through callbackMemberJoin.
        const bool wasMember = state.mMembers.find(admin) != state.mMembers.end();
        state.addAdmin(admin, true);
        state.removeMember(admin);
        if (wasMember) state.addOnlineAdmin(admin, true);
        if (isLoginUser) state.setMemberType(QVMucMemberType::ADMIN);
      },
      [admin](QVChatroomManagerListener& listener, const std::shared_ptr<QVChatroom>& room) {
        listener.onAddAdminFromChatroom(room, admin);
      });
}

// The reverse of callbackAddAdmin: the name leaves both the admins and the online admins, so that
// no trace of the role stays, and goes to the members.
void QVChatroomManager::callbackRemoveAdmin(const std::string& chatroomId,
                                            const std::string& admin) {
  postEvent(
      chatroomId,
      [this, admin](QVChatroom& room) {
        const bool isLoginUser = admin == loginUser();
        QVMucPrivate& state = *room.mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        state.removeAdmin(admin);
        state.addMember(admin, true);
        state.removeOnlineAdmin(admin);
        if (isLoginUser) state.setMemberType(QVMucMemberType::MEMBER);
      },
      [admin](QVChatroomManagerListener& listener, const std::shared_ptr<QVChatroom>& room) {
        listener.onRemoveAdminFromChatroom(room, admin);
      });
}

void QVChatroomManager::callbackAssignOwner(const std::string& chatroomId,
                                            const std::string& newOwner,
                                            const std::string& oldOwner) {
  postEvent(
      chatroomId,
      [this, newOwner, oldOwner](QVChatroom& room) {
        const std::string user = loginUser();
        QVMucPrivate& state = *room.mPrivate;
        std::lock_guard<std::recursive_mutex> lock(state.mMutex);
        // The sender is the old owner when the owner hands the room over; when somebody else
        // moved it (an admin of the service), the owner the room had is out of that role too.
        const std::string previousOwner = state.mOwner;
        // Overwrites the owner, so the previous one has to be copied before this call.
        state.setOwner(newOwner);
        state.addMember(oldOwner, true);
        // If ann owns the room and an admin of the service, root, gives it to bob, oldOwner is
        // root and previousOwner is ann, and this adds ann to the members. Nothing is added when
        // no owner was known, or when the room already had the new owner.
        if (!previousOwner.empty() && previousOwner != newOwner) {
          state.addMember(previousOwner, true);
        }
        // An owner is kept in neither of the other roles, so the new one is taken out of the list
        // that held it. This comes after the additions above, so a name added there as a member
        // can still be removed.
        if (state.isAdmin(newOwner)) {
          state.removeAdmin(newOwner);
        } else {
          state.removeMember(newOwner);
        }
        // The new owner is tested first, so a user who is also the old or previous owner ends as
        // OWNER. When the user is none of the three, the member type stays as it was.
        if (newOwner == user) {
          state.setMemberType(QVMucMemberType::OWNER);
        } else if (oldOwner == user || previousOwner == user) {
          state.setMemberType(QVMucMemberType::MEMBER);
        }
      },
      [newOwner, oldOwner](QVChatroomManagerListener& listener,
                           const std::shared_ptr<QVChatroom>& room) {
        // Listeners are given the sender as the old owner, even when the room's state named
        // somebody else.
        listener.onAssignOwnerFromChatroom(room, newOwner, oldOwner);
      });
}

void QVChatroomManager::callbackUpdateAnnouncement(const std::string& chatroomId,
                                                   const std::string& announcement) {
  postEvent(
      chatroomId,
      [announcement](QVChatroom& room) {
        // The text is assigned straight to the field, so the lock has to be taken here.
        std::lock_guard<std::recursive_mutex> lock(room.mPrivate->mMutex);
        room.mPrivate->mAnnouncement = announcement;
      },
      [announcement](QVChatroomManagerListener& listener,
                     const std::shared_ptr<QVChatroom>& room) {
        // Listeners get the text of this event, not one read back from the room, which could have
        // changed again by then.
        listener.onUpdateAnnouncementFromChatroom(room, announcement);
      });
}

}  // namespace quorvex

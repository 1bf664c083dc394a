/*
 * Puts the core group manager's operations behind script methods. A call first asks manager() for
 * the core pointer and, when that is null, does nothing or answers undefined. Otherwise it wraps
 * the core operation in a lambda and hands it to an adapter, which reads the script arguments,
 * runs the operation and makes the result. Operations of the same shape share a member template
 * bound to the core method in Init. Listeners take another path, through the client's listener
 * store, which must hold them for as long as the core does. setGroupManager has to come before any
 * of this has an effect.
 */
#include "QVNGroupManager.h"

#include <utility>

#include "QVNAdapterKinds.h"
#include "QVNAdapters.h"
#include "QVNClient.h"
#include "QVNGroupManagerListener.h"

namespace quorvex {

using namespace adapter;

namespace {

// Optional trailing arguments count only when present and of their kind.
std::string optionalText(const Napi::CallbackInfo& info, size_t index) {
  // A value of another type counts as absent. With the arguments (id, members, error) and index 3,
  // the test 3 > 3 fails and the text is empty; a number at index 3 gives the empty text too.
  return info.Length() > index && info[index].IsString()
             ? info[index].As<Napi::String>().Utf8Value()
             : std::string();
}

bool optionalFlag(const Napi::CallbackInfo& info, size_t index) {
  // An absent flag and an explicit false give the same answer. Script's truthiness plays no part:
  // the number 1 is not a boolean, so it gives false.
  return info.Length() > index && info[index].IsBoolean() &&
         info[index].As<Napi::Boolean>().Value();
}

}  // namespace

Napi::Object QVNGroupManager::Init(Napi::Env env, Napi::Object exports) {
  using M = QVGroupManager;
  using W = QVNGroupManager;
  // A template entry pairs the script name with the core method on one line, and the compiler
  // rejects a core method whose signature does not fit the template. Entries without a template
  // argument belong to methods written out for their own argument list.
  return defineClass(
      env, exports,
      {InstanceMethod<&W::addListener>("addListener"),
       InstanceMethod<&W::removeListener>("removeListener"),
       InstanceMethod<&W::clearListeners>("clearListeners"),
       InstanceMethod<&W::groupWithId>("groupWithId"),
       InstanceMethod<&W::groupsWithError<&M::allMyGroups>>("allMyGroups"),
       InstanceMethod<&W::loadAllMyGroupsFromDB>("loadAllMyGroupsFromDB"),
       InstanceMethod<&W::groupsWithError<&M::fetchAllMyGroups>>("fetchAllMyGroups"),
       InstanceMethod<&W::fetchAllMyGroupsWithPage>("fetchAllMyGroupsWithPage"),
       InstanceMethod<&W::fetchPublicGroupsWithCursor>("fetchPublicGroupsWithCursor"),
       InstanceMethod<&W::fetchPublicGroupsWithPage>("fetchPublicGroupsWithPage"),
       InstanceMethod<&W::createGroup>("createGroup"),
       InstanceMethod<&W::groupOfId<&M::joinPublicGroup>>("joinPublicGroup"),
       InstanceMethod<&W::groupOfIdTwoTexts<&M::applyJoinPublicGroup>>("applyJoinPublicGroup"),
       InstanceMethod<&W::withId<&M::leaveGroup>>("leaveGroup"),
       InstanceMethod<&W::withId<&M::destroyGroup>>("destroyGroup"),
       InstanceMethod<&W::addGroupMembers>("addGroupMembers"),
       InstanceMethod<&W::groupOfIdMembers<&M::removeGroupMembers>>("removeGroupMembers"),
       InstanceMethod<&W::blockGroupMembers>("blockGroupMembers"),
       InstanceMethod<&W::groupOfIdMembers<&M::unblockGroupMembers>>("unblockGroupMembers"),
       InstanceMethod<&W::groupOfIdText<&M::changeGroupSubject>>("changeGroupSubject"),
       InstanceMethod<&W::groupOfIdText<&M::changeGroupDescription>>("changeGroupDescription"),
       InstanceMethod<&W::groupOfIdText<&M::changeGroupExtension>>("changeGroupExtension"),
       InstanceMethod<&W::fetchGroupSpecification>("fetchGroupSpecification"),
       InstanceMethod<&W::fetchGroupMembers>("fetchGroupMembers"),
       InstanceMethod<&W::fetchGroupBans>("fetchGroupBans"),
       InstanceMethod<&W::groupOfId<&M::searchPublicGroup>>("searchPublicGroup"),
       InstanceMethod<&W::groupOfId<&M::blockGroupMessage>>("blockGroupMessage"),
       InstanceMethod<&W::groupOfId<&M::unblockGroupMessage>>("unblockGroupMessage"),
       InstanceMethod<&W::groupOfIdText<&M::acceptJoinGroupApplication>>(
           "acceptJoinGroupApplication"),
       InstanceMethod<&W::groupOfIdTwoTexts<&M::declineJoinGroupApplication>>(
           "declineJoinGroupApplication"),
       InstanceMethod<&W::groupOfIdText<&M::acceptInvitationFromGroup>>(
           "acceptInvitationFromGroup"),
       InstanceMethod<&W::declineInvitationFromGroup>("declineInvitationFromGroup"),
       InstanceMethod<&W::groupOfIdText<&M::transferGroupOwner>>("transferGroupOwner"),
       InstanceMethod<&W::groupOfIdText<&M::addGroupAdmin>>("addGroupAdmin"),
       InstanceMethod<&W::groupOfIdText<&M::removeGroupAdmin>>("removeGroupAdmin"),
       InstanceMethod<&W::muteGroupMembers>("muteGroupMembers"),
       InstanceMethod<&W::groupOfIdMembers<&M::unmuteGroupMembers>>("unmuteGroupMembers"),
       InstanceMethod<&W::fetchGroupMutes>("fetchGroupMutes"),
       InstanceMethod<&W::uploadGroupSharedFile>("uploadGroupSharedFile"),
       InstanceMethod<&W::fetchGroupSharedFiles>("fetchGroupSharedFiles"),
       InstanceMethod<&W::downloadGroupSharedFile>("downloadGroupSharedFile"),
       InstanceMethod<&W::groupOfIdText<&M::deleteGroupSharedFile>>("deleteGroupSharedFile"),
       InstanceMethod<&W::fetchGroupAnnouncement>("fetchGroupAnnouncement"),
       InstanceMethod<&W::groupOfIdText<&M::updateGroupAnnouncement>>(
           "updateGroupAnnouncement")});
}

Napi::Object QVNGroupManager::NewInstance(Napi::Env env) { return newInstance(env); }

QVNGroupManager::QVNGroupManager(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNGroupManager>(info) {}

void QVNGroupManager::setGroupManager(QVGroupManagerInterface& manager, QVNClientHold client) {
  // The calls and member pointers of this class need the concrete manager, not the interface. A
  // manager of another class gives null here, and manager() then answers null whatever mClient
  // holds.
  mManager = dynamic_cast<QVGroupManager*>(&manager);
  // The hold on the client is taken only together with a usable manager; after a failed cast
  // mClient stays as it was.
  if (mManager) mClient = std::move(client);
}

// One test covers both conditions: the client's core must still be there and the cast must have
// succeeded. The pointer is borrowed, so each method asks for it anew at its start and none stores
// it between calls.
QVGroupManager* QVNGroupManager::manager() const { return mClient.core() ? mManager : nullptr; }

// --- Listeners ---

// The client's store keeps the native listener, and its script object alive, for as long as
// the core holds it; one the store cannot keep is not handed to the core.
void QVNGroupManager::addListener(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return;
  QVNGroupManagerListener* listener = QVNGroupManagerListener::Unwrap(info[0]);
  // Both tests come before the dereferences below: Unwrap may give null, and a wrapper may have no
  // native part.
  if (!listener || !listener->part()) return;
  // The store keeps the core's pointer, the one clearListeners hands back to the core.
  QVGroupManagerListener* core = listener->part().get();
  // Keeping comes before registering. Once the core has the pointer it may call the listener from
  // a thread of its own, so the store must already hold its share. The manager and the core
  // pointer together identify the entry, and removeListener releases it by the same pair.
  if (!mClient.client()->listeners().hold(manager, core, listener->Value(), listener->part())) {
    return;
  }
  manager->addListener(core);
}

void QVNGroupManager::removeListener(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return;
  QVNGroupManagerListener* listener = QVNGroupManagerListener::Unwrap(info[0]);
  if (!listener || !listener->part()) return;
  // Converted to the same base type as in addListener, so that the address matches the one the
  // core and the store were given.
  QVGroupManagerListener* core = listener->part().get();
  // The reverse order of addListener: the core lets go first, then the store. The other way round,
  // the core would for a moment hold a pointer the store no longer keeps alive.
  manager->removeListener(core);
  mClient.client()->listeners().release(manager, core);
}

// Only the listeners script registered leave: the client's own (the chat manager follows the
// joined groups as one) stay.
void QVNGroupManager::clearListeners(const Napi::CallbackInfo&) {
  QVGroupManager* manager = this->manager();
  if (!manager) return;
  QVNListenerStore& store = mClient.client()->listeners();
  for (const void* listener : store.listeners(manager)) {
    // The store hands out untyped const pointers. The cast back is valid because addListener
    // stored a QVGroupManagerListener pointer; a pointer to a derived class could have another
    // address, which a cast from void does not adjust.
    manager->removeListener(static_cast<QVGroupManagerListener*>(const_cast<void*>(listener)));
  }
  // Done after the loop, so that every listener stays held until the core has given it up and the
  // entries are not released while they are being walked.
  store.releaseAll(manager);
}

// --- Groups and lists ---

Napi::Value QVNGroupManager::groupWithId(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // No error argument exists here. A null group from the core still becomes a "QVGroup" object,
  // one whose reads answer undefined, so getting an object does not prove that the group was
  // found.
  std::function<QVGroupPtr(const std::string&)> find = [manager](const std::string& id) {
    return manager->groupWithId(id);
  };
  return runAdapter<GroupResult, StringArg>(info, find);
}

// For list operations whose one argument is the error object. Op is fixed at compile time, so the
// lambda has only the manager to capture.
template <QVGroupManager::Groups (QVGroupManager::*Op)(QVError&)>
Napi::Value QVNGroupManager::groupsWithError(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  std::function<QVGroupManager::Groups(QVError&)> list = [manager](QVError& error) {
    return (manager->*Op)(error);
  };
  return runAdapter<GroupListResult, ErrorArg>(info, list);
}

Napi::Value QVNGroupManager::loadAllMyGroupsFromDB(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Takes no arguments at all, so a failed load has no "QVError" through which to show.
  std::function<QVGroupManager::Groups()> load = [manager] {
    return manager->loadAllMyGroupsFromDB();
  };
  return runAdapter<GroupListResult>(info, load);
}

Napi::Value QVNGroupManager::fetchAllMyGroupsWithPage(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // The page number comes before the page size: (2, 20, error) asks the core for page 2 with 20
  // groups a page. Neither number is tested for its range here.
  std::function<QVGroupManager::Groups(int, int, QVError&)> page =
      [manager](int pageNum, int pageSize, QVError& error) {
        return manager->fetchAllMyGroupsWithPage(pageNum, pageSize, error);
      };
  return runAdapter<GroupListResult, IntArg, IntArg, ErrorArg>(info, page);
}

Napi::Value QVNGroupManager::fetchPublicGroupsWithCursor(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // GroupCursorResult::Core is the core type that the result kind converts; naming it through the
  // kind keeps the lambda's return type and the kind below in step.
  std::function<GroupCursorResult::Core(const std::string&, int, QVError&)> page =
      [manager](const std::string& cursor, int pageSize, QVError& error) {
        return manager->fetchPublicGroupsWithCursor(cursor, pageSize, error);
      };
  return runAdapter<GroupCursorResult, StringArg, IntArg, ErrorArg>(info, page);
}

Napi::Value QVNGroupManager::fetchPublicGroupsWithPage(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // The arguments are those of fetchAllMyGroupsWithPage, but the result kind makes a page result
  // where that method gives a list.
  std::function<GroupPageResult::Core(int, int, QVError&)> page =
      [manager](int pageNum, int pageSize, QVError& error) {
        return manager->fetchPublicGroupsWithPage(pageNum, pageSize, error);
      };
  return runAdapter<GroupPageResult, IntArg, IntArg, ErrorArg>(info, page);
}

// --- Membership and administration ---

Napi::Value QVNGroupManager::createGroup(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Subject, description and welcome text have the same type, so exchanging two of them would
  // still compile and put the texts in the wrong places.
  std::function<QVGroupPtr(const std::string&, const std::string&, const std::string&,
                           const QVMucSetting&, const QVGroupManager::Names&, QVError&)>
      create = [manager](const std::string& subject, const std::string& description,
                         const std::string& welcome, const QVMucSetting& setting,
                         const QVGroupManager::Names& members, QVError& error) {
        return manager->createGroup(subject, description, welcome, setting, members, error);
      };
  return runAdapter<GroupResult, StringArg, StringArg, StringArg, SettingArg, MemberListArg,
                    ErrorArg>(info, create);
}

// For operations that return nothing: a failure in the core shows only in the script's error
// object.
template <void (QVGroupManager::*Op)(const std::string&, QVError&)>
void QVNGroupManager::withId(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return;
  process_Void_Param_String_QVError_Func(
      info, [manager](const std::string& id, QVError& error) { (manager->*Op)(id, error); });
}

Napi::Value QVNGroupManager::addGroupMembers(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // The members come before the welcome text here, while createGroup takes its texts first. The
  // kinds given to runAdapter follow this order and must change with it.
  std::function<QVGroupPtr(const std::string&, const QVGroupManager::Names&, const std::string&,
                           QVError&)>
      add = [manager](const std::string& id, const QVGroupManager::Names& members,
                      const std::string& welcome, QVError& error) {
        return manager->addGroupMembers(id, members, welcome, error);
      };
  return runAdapter<GroupResult, StringArg, MemberListArg, StringArg, ErrorArg>(info, add);
}

// The error comes before the reason, as the core takes them.
Napi::Value QVNGroupManager::blockGroupMembers(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Index 3 follows id, members and error. The reason is read here because listing it as a kind
  // would make it obligatory: a mismatch in the argument count stops the call.
  const std::string reason = optionalText(info, 3);
  // The lambda refers to the local reason instead of copying it. This holds because the operation
  // runs before runAdapter returns; an operation that is to run later needs a copy.
  std::function<QVGroupPtr(const std::string&, const QVGroupManager::Names&, QVError&)> block =
      [manager, &reason](const std::string& id, const QVGroupManager::Names& members,
                         QVError& error) {
        return manager->blockGroupMembers(id, members, error, reason);
      };
  return runAdapter<GroupResult, StringArg, MemberListArg, ErrorArg>(info, block);
}

Napi::Value QVNGroupManager::fetchGroupSpecification(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Index 2 follows id and error. The call ("g1", error) leaves the flag false, and ("g1", error,
  // true) sets it.
  const bool fetchMembers = optionalFlag(info, 2);
  return process_QVGroupPtr_Param_String_Error_Func(
      info, [manager, fetchMembers](const std::string& id, QVError& error) {
        return manager->fetchGroupSpecification(id, error, fetchMembers);
      });
}

Napi::Value QVNGroupManager::fetchGroupMembers(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // The group id and the cursor are both texts, id first. The result kind carries strings, since
  // members are names and not objects with a wrapper of their own.
  std::function<StringCursorResult::Core(const std::string&, const std::string&, int, QVError&)>
      page = [manager](const std::string& id, const std::string& cursor, int pageSize,
                       QVError& error) {
        return manager->fetchGroupMembers(id, cursor, pageSize, error);
      };
  return runAdapter<StringCursorResult, StringArg, StringArg, IntArg, ErrorArg>(info, page);
}

void QVNGroupManager::declineInvitationFromGroup(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return;
  std::function<void(const std::string&, const std::string&, const std::string&, QVError&)>
      decline = [manager](const std::string& id, const std::string& inviter,
                          const std::string& reason, QVError& error) {
        manager->declineInvitationFromGroup(id, inviter, reason, error);
      };
  // Nothing is returned, so script sees undefined both after a completed call and when the
  // arguments do not fit.
  runAdapter<VoidResult, StringArg, StringArg, StringArg, ErrorArg>(info, decline);
}

// The one 64-bit argument of the class: a duration above 2**31 reaches the core unchanged.
Napi::Value QVNGroupManager::muteGroupMembers(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // The long long here and Int64Arg below belong together. A duration of 3000000000 would not fit
  // an int, which ends at 2147483647. The value is handed on without a range test.
  std::function<QVGroupPtr(const std::string&, const QVGroupManager::Names&, long long,
                           QVError&)>
      mute = [manager](const std::string& id, const QVGroupManager::Names& members,
                       long long duration, QVError& error) {
        return manager->muteGroupMembers(id, members, duration, error);
      };
  return runAdapter<GroupResult, StringArg, MemberListArg, Int64Arg, ErrorArg>(info, mute);
}

Napi::Value QVNGroupManager::fetchGroupBans(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Bans are plain names, so they use the member list adapter. The pages go by number, unlike the
  // cursor of fetchGroupMembers.
  return process_QVMucMemberList_Param_String_Int_Int_Error_Func(
      info, [manager](const std::string& id, int pageNum, int pageSize, QVError& error) {
        return manager->fetchGroupBans(id, pageNum, pageSize, error);
      });
}

Napi::Value QVNGroupManager::fetchGroupMutes(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Mutes need an adapter of their own because each entry is a pair of key and value, not a single
  // name.
  return process_QVMucMuteList_Param_String_Int_Int_Error_Func(
      info, [manager](const std::string& id, int pageNum, int pageSize, QVError& error) {
        return manager->fetchGroupMutes(id, pageNum, pageSize, error);
      });
}

Napi::Value QVNGroupManager::fetchGroupAnnouncement(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // The result is the text itself, whereas updateGroupAnnouncement answers with the group.
  return process_String_Param_String_Error_Func(
      info, [manager](const std::string& id, QVError& error) {
        return manager->fetchGroupAnnouncement(id, error);
      });
}

// For operations that need just the id and the error object. A null group from Op still gives
// script an object, so success has to be read from the error.
template <QVGroupPtr (QVGroupManager::*Op)(const std::string&, QVError&)>
Napi::Value QVNGroupManager::groupOfId(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVGroupPtr_Param_String_Error_Func(
      info, [manager](const std::string& id, QVError& error) { return (manager->*Op)(id, error); });
}

// What the second text means depends on Op, so it has a neutral name and is passed on without a
// test.
template <QVGroupPtr (QVGroupManager::*Op)(const std::string&, const std::string&, QVError&)>
Napi::Value QVNGroupManager::groupOfIdText(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVGroupPtr_Param_String_String_Error_Func(
      info, [manager](const std::string& id, const std::string& text, QVError& error) {
        return (manager->*Op)(id, text, error);
      });
}

// Both texts keep the order script gave them. declineInvitationFromGroup has the same arguments
// but returns no group, so it cannot use this template.
template <QVGroupPtr (QVGroupManager::*Op)(const std::string&, const std::string&,
                                           const std::string&, QVError&)>
Napi::Value QVNGroupManager::groupOfIdTwoTexts(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVGroupPtr_Param_String_String_String_Error_Func(
      info, [manager](const std::string& id, const std::string& first, const std::string& second,
                      QVError& error) { return (manager->*Op)(id, first, second, error); });
}

// Serves removing, unblocking and unmuting. Adding, blocking and muting take one value more each
// and have methods of their own.
template <QVGroupPtr (QVGroupManager::*Op)(const std::string&, const QVGroupManager::Names&,
                                           QVError&)>
Napi::Value QVNGroupManager::groupOfIdMembers(const Napi::CallbackInfo& info) {
  QVGroupManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVGroupPtr_Param_String_MenberList_Error_Func(
      info, [manager](const std::string& id, const QVGroupManager::Names& members,
                      QVError& error) { return (manager->*Op)(id, members, error); });
}

}  // namespace quorvex

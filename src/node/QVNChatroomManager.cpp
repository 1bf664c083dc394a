/*
 * Carries script calls to the core chat-room manager, and script listeners to both the core and
 * the client's store. Each script method first asks manager() for the core pointer and does
 * nothing, or answers undefined, when there is none. Queries and changes then wrap one core call
 * in a lambda and give it to an adapter, which converts the arguments and the result; templates
 * serve the core calls that share a signature. The listener methods instead keep the store and the
 * core in step, and the order of their two calls matters.
 */
#include "QVNChatroomManager.h"

#include <functional>
#include <utility>

#include "QVNAdapterKinds.h"
#include "QVNAdapters.h"
#include "QVNChatroomManagerListener.h"
#include "QVNClient.h"

namespace quorvex {

using namespace adapter;

namespace {

// The listener argument: an object, else nothing happens; an object of another class throws
// the unwrap's TypeError.
std::shared_ptr<QVNChatroomManagerListenerPart> listenerOf(const Napi::CallbackInfo& info) {
  if (info.Length() < 1 || !info[0].IsObject()) return nullptr;
  const QVNChatroomManagerListener* listener = QVNChatroomManagerListener::Unwrap(info[0]);
  // Callers treat a null from here as no listener and return before they touch the core or the
  // store.
  return listener ? listener->part() : nullptr;
}

}  // namespace

Napi::Object QVNChatroomManager::Init(Napi::Env env, Napi::Object exports) {
  using W = QVNChatroomManager;
  // The member pointer picks the core operation. For example, "changeChatroomSubject" and
  // "transferChatroomOwner" both run roomOfIdText, where the second string means whatever that
  // core call takes it for. Methods with a body of their own have a signature that none of the
  // templates covers.
  return defineClass(
      env, exports,
      {InstanceMethod<&W::addListener>("addListener"),
       InstanceMethod<&W::removeListener>("removeListener"),
       InstanceMethod<&W::clearListeners>("clearListeners"),
       InstanceMethod<&W::roomOfId<&M::chatroomWithId>>("chatroomWithId"),
       InstanceMethod<&W::fetchAllChatrooms>("fetchAllChatrooms"),
       InstanceMethod<&W::createChatroom>("createChatroom"),
       InstanceMethod<&W::withId<&M::destroyChatroom>>("destroyChatroom"),
       InstanceMethod<&W::roomOfIdText<&M::changeChatroomSubject>>("changeChatroomSubject"),
       InstanceMethod<&W::roomOfIdText<&M::changeChatroomDescription>>(
           "changeChatroomDescription"),
       InstanceMethod<&W::roomOfIdText<&M::changeChatroomExtension>>("changeChatroomExtension"),
       InstanceMethod<&W::fetchChatroomSpecification>("fetchChatroomSpecification"),
       InstanceMethod<&W::fetchChatroomMembers>("fetchChatroomMembers"),
       InstanceMethod<&W::roomOfIdError<&M::joinChatroom>>("joinChatroom"),
       InstanceMethod<&W::withId<&M::leaveChatroom>>("leaveChatroom"),
       InstanceMethod<&W::fetchChatroomsWithCursor>("fetchChatroomsWithCursor"),
       InstanceMethod<&W::fetchChatroomsWithPage>("fetchChatroomsWithPage"),
       InstanceMethod<&W::roomOfId<&M::joinedChatroomById>>("joinedChatroomById"),
       InstanceMethod<&W::roomOfIdText<&M::transferChatroomOwner>>("transferChatroomOwner"),
       InstanceMethod<&W::roomOfIdText<&M::addChatroomAdmin>>("addChatroomAdmin"),
       InstanceMethod<&W::roomOfIdText<&M::removeChatroomAdmin>>("removeChatroomAdmin"),
       InstanceMethod<&W::muteChatroomMembers>("muteChatroomMembers"),
       InstanceMethod<&W::roomOfIdMembers<&M::unmuteChatroomMembers>>("unmuteChatroomMembers"),
       InstanceMethod<&W::fetchChatroomMutes>("fetchChatroomMutes"),
       InstanceMethod<&W::roomOfIdMembers<&M::removeChatroomMembers>>("removeChatroomMembers"),
       InstanceMethod<&W::roomOfIdMembers<&M::blockChatroomMembers>>("blockChatroomMembers"),
       InstanceMethod<&W::roomOfIdMembers<&M::unblockChatroomMembers>>("unblockChatroomMembers"),
       InstanceMethod<&W::fetchChatroomBans>("fetchChatroomBans"),
       InstanceMethod<&W::fetchChatroomAnnouncement>("fetchChatroomAnnouncement"),
       InstanceMethod<&W::roomOfIdText<&M::updateChatroomAnnouncement>>(
           "updateChatroomAnnouncement")});
}

Napi::Object QVNChatroomManager::NewInstance(Napi::Env env) { return newInstance(env); }

// Takes no manager from script; native code supplies it afterwards through setChatroomManager.
QVNChatroomManager::QVNChatroomManager(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNChatroomManager>(info) {}

void QVNChatroomManager::setChatroomManager(QVChatroomManagerInterface& manager,
                                            QVNClientHold client) {
  // The operations are member pointers of the concrete class, so the interface has to be cast
  // down. For any other implementation the pointer cast gives null; the client hold is then not
  // taken over, and manager() answers null.
  mManager = dynamic_cast<QVChatroomManager*>(&manager);
  if (mManager) mClient = std::move(client);
}

QVChatroomManager* QVNChatroomManager::manager() const {
  // mManager is a plain pointer that keeps nothing alive, so it is handed out only while the
  // client hold still has its core. The test runs on each call, which is why methods fetch the
  // pointer anew and do not use mManager directly.
  return mClient.core() ? mManager : nullptr;
}

// --- Listeners ---

// The client's store keeps the native listener, and its script object alive, for as long as
// the core holds it; one the store cannot keep is not handed to the core.
void QVNChatroomManager::addListener(const Napi::CallbackInfo& info) {
  // The local variable hides the method of the same name even in its own initializer, so this-> is
  // required here and in the methods below.
  QVChatroomManager* manager = this->manager();
  if (!manager) return;
  const std::shared_ptr<QVNChatroomManagerListenerPart> part = listenerOf(info);
  if (!part) return;
  // The store keeps the core's pointer, the one clearListeners hands back to the core.
  QVChatroomManagerListener* core = part.get();
  // Holding comes before registering, so there is no moment at which the core has a listener that
  // the store does not keep. The manager and the base-class pointer together identify the entry,
  // and removeListener releases it by the same pair.
  if (!mClient.client()->listeners().hold(manager, core, info[0].As<Napi::Object>(), part)) {
    return;
  }
  manager->addListener(core);
}

void QVNChatroomManager::removeListener(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return;
  const std::shared_ptr<QVNChatroomManagerListenerPart> part = listenerOf(info);
  if (!part) return;
  // Converted to the base class as in addListener, because the address of a base part can differ
  // from that of the whole object and the store would then find no match.
  QVChatroomManagerListener* core = part.get();
  // The reverse of the order in addListener: the core drops the pointer first, so it never holds
  // one that the store has been told to release.
  manager->removeListener(core);
  mClient.client()->listeners().release(manager, core);
}

// Only the listeners script registered leave; anything the client itself registered stays.
void QVNChatroomManager::clearListeners(const Napi::CallbackInfo&) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return;
  QVNListenerStore& store = mClient.client()->listeners();
  // The loop changes only the core. The store's entries stay in place until the walk is over.
  for (const void* listener : store.listeners(manager)) {
    // The entries are untyped addresses that began as QVChatroomManagerListener pointers in
    // addListener, and only a cast back to that exact type is valid. The const_cast is needed
    // because static_cast cannot remove const.
    manager->removeListener(
        static_cast<QVChatroomManagerListener*>(const_cast<void*>(listener)));
  }
  // Follows the loop for the same reason as in removeListener: the core has to let go of each
  // listener first.
  store.releaseAll(manager);
}

// --- Rooms, lists and queries ---

Napi::Value QVNChatroomManager::fetchAllChatrooms(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  std::function<std::vector<QVChatroomPtr>(QVError&)> fetch = [manager](QVError& error) {
    return manager->fetchAllChatrooms(error);
  };
  // The error object is the only script argument, and the rooms come back as a list through
  // ChatroomListResult.
  return runAdapter<ChatroomListResult, ErrorArg>(info, fetch);
}

// A "QVMucSetting" holding no setting gives undefined, with no core call.
Napi::Value QVNChatroomManager::createChatroom(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Three of the six arguments are plain strings, so the compiler cannot notice a swap; subject,
  // description and welcome must keep this order here and in the core call.
  std::function<QVChatroomPtr(const std::string&, const std::string&, const std::string&,
                              const QVMucSetting&, const Names&, QVError&)>
      create = [manager](const std::string& subject, const std::string& description,
                         const std::string& welcome, const QVMucSetting& setting,
                         const Names& members, QVError& error) {
        return manager->createChatroom(subject, description, welcome, setting, members, error);
      };
  // Kinds match create's parameters by position: SettingArg, the fourth, supplies the QVMucSetting
  // reference, and MemberListArg the names after it.
  return runAdapter<ChatroomResult, StringArg, StringArg, StringArg, SettingArg, MemberListArg,
                    ErrorArg>(info, create);
}

// fetchMembers is the third argument only when that is a boolean.
Napi::Value QVNChatroomManager::fetchChatroomSpecification(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Read here because the adapter below passes on only the id and the error. The length is tested
  // before the element is looked at, and nothing is coerced: a third argument of true gives true,
  // while 1, "true" or no third argument gives false.
  const bool fetchMembers =
      info.Length() > 2 && info[2].IsBoolean() && info[2].As<Napi::Boolean>().Value();
  return process_QVChatroomPtr_Param_String_Error_Func(
      info, [manager, fetchMembers](const std::string& id, QVError& error) {
        return manager->fetchChatroomSpecification(id, error, fetchMembers);
      });
}

Napi::Value QVNChatroomManager::fetchChatroomMembers(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // The return type is taken from the result kind, so the operation returns exactly what that kind
  // wraps.
  std::function<StringCursorResult::Core(const std::string&, const std::string&, int, QVError&)>
      page = [manager](const std::string& id, const std::string& cursor, int pageSize,
                       QVError& error) {
        return manager->fetchChatroomMembers(id, cursor, pageSize, error);
      };
  // The two strings are the room id and then the cursor, told apart by position alone.
  return runAdapter<StringCursorResult, StringArg, StringArg, IntArg, ErrorArg>(info, page);
}

Napi::Value QVNChatroomManager::fetchChatroomsWithCursor(const Napi::CallbackInfo& info) {
  using Result = MucCursorResult<QVNCursorResult::CHATROOM>;
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // No room id is taken, since the page lists rooms themselves; the result kind is therefore the
  // one for CHATROOM and not the string one that fetchChatroomMembers uses.
  std::function<Result::Core(const std::string&, int, QVError&)> page =
      [manager](const std::string& cursor, int pageSize, QVError& error) {
        return manager->fetchChatroomsWithCursor(cursor, pageSize, error);
      };
  return runAdapter<Result, StringArg, IntArg, ErrorArg>(info, page);
}

Napi::Value QVNChatroomManager::fetchChatroomsWithPage(const Napi::CallbackInfo& info) {
  using Result = MucPageResult<QVNPageResult::CHATROOM>;
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Both numbers are int and differ only by position: a script call with 2, 20 and an error
  // reaches the core as pageNum 2 and pageSize 20.
  std::function<Result::Core(int, int, QVError&)> page =
      [manager](int pageNum, int pageSize, QVError& error) {
        return manager->fetchChatroomsWithPage(pageNum, pageSize, error);
      };
  return runAdapter<Result, IntArg, IntArg, ErrorArg>(info, page);
}

// The one 64-bit argument of the class: a duration above 2**31 reaches the core unchanged.
Napi::Value QVNChatroomManager::muteChatroomMembers(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // A duration of 3000000000 does not fit a 32-bit int, whose highest value is 2147483647. The
  // long long here and Int64Arg below therefore have to stay together. The number is passed on
  // without any change of unit.
  std::function<QVChatroomPtr(const std::string&, const Names&, long long, QVError&)> mute =
      [manager](const std::string& id, const Names& members, long long duration,
                QVError& error) {
        return manager->muteChatroomMembers(id, members, duration, error);
      };
  return runAdapter<ChatroomResult, StringArg, MemberListArg, Int64Arg, ErrorArg>(info, mute);
}

Napi::Value QVNChatroomManager::fetchChatroomMutes(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Pages are chosen by number, as in fetchChatroomsWithPage, but the answer is the mute list
  // itself and not a page object.
  return process_QVMucMuteList_Param_String_Int_Int_Error_Func(
      info, [manager](const std::string& id, int pageNum, int pageSize, QVError& error) {
        return manager->fetchChatroomMutes(id, pageNum, pageSize, error);
      });
}

Napi::Value QVNChatroomManager::fetchChatroomBans(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Takes the same arguments as fetchChatroomMutes but needs the member-list adapter, because bans
  // are plain names without a value.
  return process_QVMucMemberList_Param_String_Int_Int_Error_Func(
      info, [manager](const std::string& id, int pageNum, int pageSize, QVError& error) {
        return manager->fetchChatroomBans(id, pageNum, pageSize, error);
      });
}

Napi::Value QVNChatroomManager::fetchChatroomAnnouncement(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  // Answers the text itself, whereas "updateChatroomAnnouncement" goes through roomOfIdText and
  // answers a room.
  return process_String_Param_String_Error_Func(
      info, [manager](const std::string& id, QVError& error) {
        return manager->fetchChatroomAnnouncement(id, error);
      });
}

// Serves the two lookups, "chatroomWithId" and "joinedChatroomById", whose core calls take no
// error. When the core returns no room, script still gets an object, one that holds none, so an
// empty object is the only sign of a miss.
template <QVChatroomPtr (QVChatroomManager::*Op)(const std::string&)>
Napi::Value QVNChatroomManager::roomOfId(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVChatroomPtr_Param_String_Func(
      info, [manager](const std::string& id) { return (manager->*Op)(id); });
}

// Used by "joinChatroom". Leaving returns no room and so goes through withId.
template <QVChatroomPtr (QVChatroomManager::*Op)(const std::string&, QVError&)>
Napi::Value QVNChatroomManager::roomOfIdError(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVChatroomPtr_Param_String_Error_Func(
      info, [manager](const std::string& id, QVError& error) { return (manager->*Op)(id, error); });
}

// Op is a template argument, so the lambda captures only the manager, and a core method with
// another signature fails to compile.
template <QVChatroomPtr (QVChatroomManager::*Op)(const std::string&, const std::string&,
                                                 QVError&)>
Napi::Value QVNChatroomManager::roomOfIdText(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVChatroomPtr_Param_String_String_Error_Func(
      info, [manager](const std::string& id, const std::string& text, QVError& error) {
        return (manager->*Op)(id, text, error);
      });
}

// Serves unmuting, removing, blocking and unblocking. Muting cannot use it, because its duration
// stands between the members and the error.
template <QVChatroomPtr (QVChatroomManager::*Op)(const std::string&,
                                                 const std::vector<std::string>&, QVError&)>
Napi::Value QVNChatroomManager::roomOfIdMembers(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return info.Env().Undefined();
  return process_QVChatroomPtr_Param_String_MenberList_Error_Func(
      info, [manager](const std::string& id, const Names& members, QVError& error) {
        return (manager->*Op)(id, members, error);
      });
}

// Serves "destroyChatroom" and "leaveChatroom". Script gets undefined whether the core call
// succeeds or fails, so the error argument is what tells the outcome.
template <void (QVChatroomManager::*Op)(const std::string&, QVError&)>
void QVNChatroomManager::withId(const Napi::CallbackInfo& info) {
  QVChatroomManager* manager = this->manager();
  if (!manager) return;
  process_Void_Param_String_QVError_Func(
      info, [manager](const std::string& id, QVError& error) { (manager->*Op)(id, error); });
}

}  // namespace quorvex

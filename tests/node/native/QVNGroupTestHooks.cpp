/*
 * Builds core groups from plain script values and raises group and contact listener events with
 * them. Groups described by a spec are either wrapped for the script or inserted into a client's
 * database. For events, a parser picked by listener type turns each script array into a closure
 * over core values, and fireEvents collects these on the loop thread before runOnThread makes the
 * calls in order on one other thread. That split matters because Node-API values may not be used
 * off the loop thread. Both listener types share the same collecting and calling code, so they
 * differ only in their parser.
 */
#include "QVNGroupTestHooks.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QVChatClient.h"
#include "QVClient.h"
#include "QVDatabase.h"
#include "QVMucPrivate.h"
#include "QVNClient.h"
#include "QVNContactListener.h"
#include "QVNGroup.h"
#include "QVNGroupManagerListener.h"
#include "QVNHookRecords.h"

namespace quorvex {
namespace test {

namespace {

using Group = std::shared_ptr<QVGroup>;
using Names = std::vector<std::string>;

std::string text(const Napi::Value& value) { return QVNHookRecords::text(value); }
Names names(const Napi::Value& value) { return QVNHookRecords::texts(value); }

// Converts by script rules and then drops the fraction: 1.9 gives 1, and undefined becomes NaN,
// which gives 0.
long long number(const Napi::Value& value) { return value.ToNumber().Int64Value(); }

// Makes a new group on each call, so two events that name the same id carry two different objects.
// Null or undefined gives no group.
Group groupOf(const Napi::Value& value) {
  if (value.IsNull() || value.IsUndefined()) return nullptr;
  return std::make_shared<QVGroup>(text(value));
}

// The array holds three texts and then two numbers, in the order of the constructor's arguments. A
// value that isn't an array gives a null file; a number left out of the array becomes 0.
std::shared_ptr<QVMucSharedFile> sharedFileOf(const Napi::Value& value) {
  if (!value.IsArray()) return nullptr;
  const Napi::Array f = value.As<Napi::Array>();
  return std::make_shared<QVMucSharedFile>(text(f.Get(0u)), text(f.Get(1u)), text(f.Get(2u)),
                                           number(f.Get(3u)), number(f.Get(4u)));
}

// A key set to undefined counts as absent, so the group keeps its own default. Null counts as
// present and reaches the setter: "membersCount: null" sets 0.
template <class Setter>
void ifPresent(const Napi::Object& spec, const char* key, Setter set) {
  if (spec.Has(key) && !spec.Get(key).IsUndefined()) set(spec.Get(key));
}

// A core group filled from spec (the fields of makeGroup).
Group groupFromSpec(const Napi::Value& value) {
  // A spec that isn't an object is treated as an empty one, giving a group with the id "" and no
  // setter called.
  const Napi::Object spec = value.IsObject() ? value.As<Napi::Object>()
                                             : Napi::Object::New(value.Env());
  const Group group = std::make_shared<QVGroup>(spec.Has("id") ? text(spec.Get("id")) : "");
  // The fields are written straight into the group's private state, so no manager or server takes
  // part.
  QVMucPrivate& state = *group->mPrivate;
  ifPresent(spec, "subject", [&](Napi::Value v) { state.setSubject(text(v)); });
  ifPresent(spec, "description", [&](Napi::Value v) { state.setDescription(text(v)); });
  ifPresent(spec, "owner", [&](Napi::Value v) { state.setOwner(text(v)); });
  ifPresent(spec, "announcement", [&](Napi::Value v) { state.setAnnouncement(text(v)); });
  ifPresent(spec, "membersCount",
            [&](Napi::Value v) { state.setMembersCount(v.ToNumber().Int32Value()); });
  ifPresent(spec, "memberType",
            [&](Napi::Value v) { state.setMemberType(v.ToNumber().Int32Value()); });
  ifPresent(spec, "messageBlocked",
            [&](Napi::Value v) { state.setIsMessageBlocked(v.ToBoolean().Value()); });
  ifPresent(spec, "members", [&](Napi::Value v) { state.setMembers(names(v)); });
  ifPresent(spec, "bans", [&](Napi::Value v) { state.setBans(names(v)); });
  ifPresent(spec, "admins", [&](Napi::Value v) { state.setAdmins(names(v)); });
  // Each entry is a [name, time] pair: [["bob", 5000]] becomes one pair of "bob" and 5000. As only
  // casts and converts nothing, so the value and its entries must really be arrays.
  ifPresent(spec, "mutes", [&](Napi::Value v) {
    std::vector<std::pair<std::string, long long>> mutes;
    const Napi::Array array = v.As<Napi::Array>();
    for (uint32_t i = 0; i < array.Length(); ++i) {
      const Napi::Array pair = array.Get(i).As<Napi::Array>();
      mutes.emplace_back(text(pair.Get(0u)), number(pair.Get(1u)));
    }
    state.setMutes(std::move(mutes));
  });
  // An entry that isn't an array is kept in the list as a null pointer, so the list stays as long
  // as the script's array.
  ifPresent(spec, "sharedFiles", [&](Napi::Value v) {
    std::vector<std::shared_ptr<QVMucSharedFile>> files;
    const Napi::Array array = v.As<Napi::Array>();
    for (uint32_t i = 0; i < array.Length(); ++i) files.push_back(sharedFileOf(array.Get(i)));
    state.setSharedFiles(std::move(files));
  });
  // The four places are read by position: the style as its enum number, a number, a boolean and a
  // text.
  ifPresent(spec, "setting", [&](Napi::Value v) {
    const Napi::Array s = v.As<Napi::Array>();
    state.setSetting(std::make_shared<QVMucSetting>(
        static_cast<QVMucSetting::QVMucStyle>(s.Get(0u).ToNumber().Int32Value()),
        s.Get(1u).ToNumber().Int32Value(), s.Get(2u).ToBoolean().Value(), text(s.Get(3u))));
  });
  return group;
}

Napi::Value makeGroup(const Napi::CallbackInfo& info) {
  Napi::Object object = QVNGroup::NewInstance(info.Env());
  // An empty object means that the construction failed, so there is no wrapper to put a group
  // into.
  if (object.IsEmpty()) return Napi::Value();
  QVNGroup::Unwrap(object)->setGroup(groupFromSpec(info[0]));
  return object;
}

// (client, spec): the group's row written into the client's store, and nowhere else.
Napi::Value storeGroup(const Napi::CallbackInfo& info) {
  const QVNClient* client = QVNClient::Unwrap(info[0]);
  if (!client || !client->core()) return Napi::Value();
  const std::shared_ptr<QVDatabase> database = client->core()->chatClient()->getDatabase();
  // False stands both for a client without a database and for a failed insert. Without a database
  // the spec isn't even read, because && stops first.
  return Napi::Boolean::New(info.Env(), database && database->insertGroup(groupFromSpec(info[1])));
}

template <class Listener>
using Call = std::function<void(Listener&)>;

// Reads every event on the loop thread, then makes the calls on one std::thread.
template <class Listener>
void runOnThread(Listener* listener, std::vector<Call<Listener>> calls) {
  // The calls are moved into the thread's closure, while the listener is only borrowed; the join
  // ensures that the thread is done with it before the caller goes on.
  std::thread thread([listener, calls = std::move(calls)] {
    for (const Call<Listener>& call : calls) call(*listener);
  });
  thread.join();
}

// Events with a signature of their own get a branch, the others a row in one of the two tables by
// number of texts. The result is an empty function when no name matches, which fireEvents turns
// into an error. Each closure captures converted copies, never a script value, because it runs on
// the other thread.
Call<QVGroupManagerListener> groupCall(const Napi::Array& e) {
  using L = QVGroupManagerListener;
  const std::string name = text(e.Get(0u));
  const Napi::Value a1 = e.Get(1u);
  const Napi::Value a2 = e.Get(2u);
  const Napi::Value a3 = e.Get(3u);
  const Group group = groupOf(a1);
  // This operation takes the group's id as text rather than a group object, so a1 is read again as
  // text.
  if (name == "onReceiveInviteFromGroup") {
    return [id = text(a1), t2 = text(a2), t3 = text(a3)](L& l) {
      l.onReceiveInviteFromGroup(id, t2, t3);
    };
  }
  if (name == "onReceiveRejectionFromGroup") {
    return [id = text(a1), t2 = text(a2)](L& l) { l.onReceiveRejectionFromGroup(id, t2); };
  }
  // Here a1 is a list of ids, and each becomes a group of its own: ["g1", "g2"] gives a list of
  // two.
  if (name == "onUpdateMyGroupList") {
    std::vector<Group> groups;
    for (const std::string& id : names(a1)) groups.push_back(std::make_shared<QVGroup>(id));
    return [groups](L& l) { l.onUpdateMyGroupList(groups); };
  }
  if (name == "onLeaveGroup") {
    // The number is cast to the enum without a range check, so the script must pass a value that
    // the enum has.
    const auto reason = static_cast<QVMuc::QVMucLeaveReason>(a2.ToNumber().Int32Value());
    return [group, reason](L& l) { l.onLeaveGroup(group, reason); };
  }
  if (name == "onReceiveAcceptionFromGroup") {
    return [group](L& l) { l.onReceiveAcceptionFromGroup(group); };
  }
  if (name == "onAddMutesFromGroup") {
    return [group, m = names(a2), t = number(a3)](L& l) { l.onAddMutesFromGroup(group, m, t); };
  }
  if (name == "onRemoveMutesFromGroup") {
    return [group, m = names(a2)](L& l) { l.onRemoveMutesFromGroup(group, m); };
  }
  if (name == "onAddWhiteListFromGroup") {
    return [group, m = names(a2)](L& l) { l.onAddWhiteListFromGroup(group, m); };
  }
  if (name == "onRemoveWhiteListFromGroup") {
    return [group, m = names(a2)](L& l) { l.onRemoveWhiteListFromGroup(group, m); };
  }
  if (name == "onAllMembersMuteChangedFromGroup") {
    return [group, muted = a2.ToBoolean().Value()](L& l) {
      l.onAllMembersMuteChangedFromGroup(group, muted);
    };
  }
  if (name == "onUploadSharedFileFromGroup") {
    return [group, file = sharedFileOf(a2)](L& l) { l.onUploadSharedFileFromGroup(group, file); };
  }
  using One = void (L::*)(Group, const std::string&);
  // The member pointer is picked while parsing and called later through (l.*op), which still
  // dispatches virtually if the operation is virtual. For ["onMemberJoinedGroup", "g1", "bob"] the
  // closure holds group "g1", that operation and "bob".
  const std::pair<const char*, One> withOne[] = {
      {"onReceiveInviteAcceptionFromGroup", &L::onReceiveInviteAcceptionFromGroup},
      {"onAddAdminFromGroup", &L::onAddAdminFromGroup},
      {"onRemoveAdminFromGroup", &L::onRemoveAdminFromGroup},
      {"onMemberJoinedGroup", &L::onMemberJoinedGroup},
      {"onMemberLeftGroup", &L::onMemberLeftGroup},
      {"onUpdateAnnouncementFromGroup", &L::onUpdateAnnouncementFromGroup},
      {"onDeleteSharedFileFromGroup", &L::onDeleteSharedFileFromGroup},
  };
  for (const auto& [known, op] : withOne) {
    if (name == known) return [group, op, t2 = text(a2)](L& l) { (l.*op)(group, t2); };
  }
  using Two = void (L::*)(Group, const std::string&, const std::string&);
  // The texts are passed on in the event's order, a2 before a3, so a script must list them as the
  // listener operation declares them.
  const std::pair<const char*, Two> withTwo[] = {
      {"onReceiveInviteDeclineFromGroup", &L::onReceiveInviteDeclineFromGroup},
      {"onAutoAcceptInvitationFromGroup", &L::onAutoAcceptInvitationFromGroup},
      {"onReceiveJoinGroupApplication", &L::onReceiveJoinGroupApplication},
      {"onAssignOwnerFromGroup", &L::onAssignOwnerFromGroup},
  };
  for (const auto& [known, op] : withTwo) {
    if (name == known) {
      return [group, op, t2 = text(a2), t3 = text(a3)](L& l) { (l.*op)(group, t2, t3); };
    }
  }
  return nullptr;
}

// Works as groupCall does, but with a user name in place of the group. Only the invitation carries
// a second text; an extra place in the other events is ignored.
Call<QVContactListener> contactCall(const Napi::Array& e) {
  using L = QVContactListener;
  const std::string name = text(e.Get(0u));
  const std::string user = text(e.Get(1u));
  if (name == "onContactInvited") {
    return [user, reason = text(e.Get(2u))](L& l) { l.onContactInvited(user, reason); };
  }
  using One = void (L::*)(const std::string&);
  const std::pair<const char*, One> withOne[] = {
      {"onContactAdded", &L::onContactAdded},
      {"onContactDeleted", &L::onContactDeleted},
      {"onContactAgreed", &L::onContactAgreed},
      {"onContactRefused", &L::onContactRefused},
  };
  for (const auto& [known, op] : withOne) {
    if (name == known) return [user, op](L& l) { (l.*op)(user); };
  }
  return nullptr;
}

// Events of an unknown name throw before any call is made.
template <class Listener, class Parse>
Napi::Value fireEvents(const Napi::CallbackInfo& info, Listener* listener, Parse parse) {
  const Napi::Env env = info.Env();
  if (!listener || !info[1].IsArray()) return Napi::Value();
  const Napi::Array events = info[1].As<Napi::Array>();
  std::vector<Call<Listener>> calls;
  for (uint32_t i = 0; i < events.Length(); ++i) {
    Call<Listener> call = parse(events.Get(i).As<Napi::Array>());
    // A std::function made from nullptr tests false, which is how a parser reports a name it
    // doesn't know. The calls collected so far are dropped with the vector: if the third of five
    // events is unknown, the first two aren't made either.
    if (!call) {
      Napi::Error::New(env, "unknown event " + text(events.Get(i))).ThrowAsJavaScriptException();
      return Napi::Value();
    }
    calls.push_back(std::move(call));
  }
  runOnThread(listener, std::move(calls));
  return env.Undefined();
}

Napi::Value fireGroupEvents(const Napi::CallbackInfo& info) {
  const QVNGroupManagerListener* wrapper = QVNGroupManagerListener::Unwrap(info[0]);
  // After a failed unwrap the null listener is handed on, and fireEvents returns before it parses
  // anything.
  QVGroupManagerListener* listener = wrapper ? wrapper->part().get() : nullptr;
  return fireEvents(info, listener, groupCall);
}

Napi::Value fireContactEvents(const Napi::CallbackInfo& info) {
  const QVNContactListener* wrapper = QVNContactListener::Unwrap(info[0]);
  QVContactListener* listener = wrapper ? wrapper->part().get() : nullptr;
  return fireEvents(info, listener, contactCall);
}

}  // namespace

void QVNGroupTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"makeGroup", makeGroup},
      {"storeGroup", storeGroup},
      {"fireGroupEvents", fireGroupEvents},
      {"fireContactEvents", fireContactEvents},
  };
  // The name serves both as the property on hooks and as the function's own name, which shows in
  // script stack traces.
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name));
  }
}

}  // namespace test
}  // namespace quorvex

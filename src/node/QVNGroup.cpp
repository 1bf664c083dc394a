/*
 * Answers script's reads of one group by asking the core group in mGroup at each call. Plain
 * values go through get, name lists and mutes through the shared adapters, and the setting and the
 * shared files through QVNWrapperList, which puts core objects into script objects. The share of
 * the group is the one thing kept here, so no answer is cached between calls. Until setGroup
 * supplies a group, the reads answer undefined.
 */
#include "QVNGroup.h"

#include "QVNAdapters.h"
#include "QVNMucSetting.h"
#include "QVNMucSharedFile.h"
#include "QVNValue.h"
#include "QVNWrapperList.h"

namespace quorvex {

Napi::Object QVNGroup::Init(Napi::Env env, Napi::Object exports) {
  using G = QVGroup;
  using W = QVNGroup;
  return defineClass(env, exports,
                     {InstanceMethod<&W::get<&G::groupId>>("groupId"),
                      InstanceMethod<&W::get<&G::groupSubject>>("groupSubject"),
                      InstanceMethod<&W::get<&G::groupDescription>>("groupDescription"),
                      InstanceMethod<&W::get<&G::groupOwner>>("groupOwner"),
                      InstanceMethod<&W::groupSetting>("groupSetting"),
                      InstanceMethod<&W::get<&G::groupMembersCount>>("groupMembersCount"),
                      InstanceMethod<&W::get<&G::groupMemberType>>("groupMemberType"),
                      InstanceMethod<&W::get<&G::isPushEnabled>>("isPushEnabled"),
                      InstanceMethod<&W::get<&G::isMessageBlocked>>("isMessageBlocked"),
                      InstanceMethod<&W::names<&G::groupMembers>>("groupMembers"),
                      InstanceMethod<&W::names<&G::groupBans>>("groupBans"),
                      InstanceMethod<&W::names<&G::groupAdmins>>("groupAdmins"),
                      InstanceMethod<&W::groupMutes>("groupMutes"),
                      InstanceMethod<&W::groupSharedFiles>("groupSharedFiles"),
                      InstanceMethod<&W::get<&G::groupAnnouncement>>("groupAnnouncement")});
}

Napi::Object QVNGroup::NewInstance(Napi::Env env) { return newInstance(env); }

QVNGroup::QVNGroup(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNGroup>(info) {}

// The core getter is a template argument, so each entry of the table in Init gets a function of
// its own. A null group is passed on to QVNValue::read, since no test is made here.
template <auto Get>
Napi::Value QVNGroup::get(const Napi::CallbackInfo& info) {
  return QVNValue::read<Get>(info.Env(), mGroup);
}

// The operation keeps a share of the group of its own, as the adapter's operations do.
template <std::vector<std::string> (QVGroup::*Get)() const>
Napi::Value QVNGroup::names(const Napi::CallbackInfo& info) {
  if (!mGroup) return info.Env().Undefined();
  return process_QVMucMemberList_Param_Func(info, [group = mGroup] { return (*group.*Get)(); });
}

Napi::Value QVNGroup::groupMutes(const Napi::CallbackInfo& info) {
  // Tested before the adapter is reached, because the lambda dereferences the group without a test
  // of its own.
  if (!mGroup) return info.Env().Undefined();
  return process_QVMucMuteList_Param_Func(info, [group = mGroup] { return group->groupMutes(); });
}

Napi::Value QVNGroup::groupSetting(const Napi::CallbackInfo& info) {
  if (!mGroup) return info.Env().Undefined();
  return QVNWrapperList::wrap<&QVNMucSetting::setSetting>(info.Env(), mGroup->groupSetting());
}

Napi::Value QVNGroup::groupSharedFiles(const Napi::CallbackInfo& info) {
  if (!mGroup) return info.Env().Undefined();
  // setSharedFile is the step that fills each new wrapper.
  return QVNWrapperList::array<&QVNMucSharedFile::setSharedFile>(info.Env(),
                                                                 mGroup->groupSharedFiles());
}

}  // namespace quorvex

#include "QVNGroup.h"

#include <cstdint>

#include "QVNMucSetting.h"
#include "QVNMucSharedFile.h"
#include "QVNValue.h"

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
                      InstanceMethod<&W::get<&G::groupMembers>>("groupMembers"),
                      InstanceMethod<&W::get<&G::groupBans>>("groupBans"),
                      InstanceMethod<&W::get<&G::groupAdmins>>("groupAdmins"),
                      InstanceMethod<&W::get<&G::groupMutes>>("groupMutes"),
                      InstanceMethod<&W::groupSharedFiles>("groupSharedFiles"),
                      InstanceMethod<&W::get<&G::groupAnnouncement>>("groupAnnouncement")});
}

Napi::Object QVNGroup::NewInstance(Napi::Env env) { return newInstance(env); }

QVNGroup::QVNGroup(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNGroup>(info) {}

template <auto Get>
Napi::Value QVNGroup::get(const Napi::CallbackInfo& info) {
  return QVNValue::read<Get>(info.Env(), mGroup);
}

Napi::Value QVNGroup::groupSetting(const Napi::CallbackInfo& info) {
  if (!mGroup) return info.Env().Undefined();
  Napi::Object object = QVNMucSetting::NewInstance(info.Env());
  if (object.IsEmpty()) return Napi::Value();
  QVNMucSetting::Unwrap(object)->setSetting(mGroup->groupSetting());
  return object;
}

Napi::Value QVNGroup::groupSharedFiles(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!mGroup) return env.Undefined();
  const auto files = mGroup->groupSharedFiles();
  Napi::Array array = Napi::Array::New(env, files.size());
  for (uint32_t i = 0; i < files.size(); ++i) {
    Napi::Object object = QVNMucSharedFile::NewInstance(env);
    if (object.IsEmpty()) return Napi::Value();
    QVNMucSharedFile::Unwrap(object)->setSharedFile(files[i]);
    array.Set(i, object);
  }
  return array;
}

}  // namespace quorvex

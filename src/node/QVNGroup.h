// The script class "QVGroup": a read-only view of one group of the group manager, made by
// native code whenever a group goes to script (the manager's answers, cursor and page
// results). Every read goes to the group at the moment of the call, so a change the core
// makes later shows through an object script already holds.
//
// Methods, in order (none takes arguments): "groupId", "groupSubject", "groupDescription",
// "groupOwner", "groupSetting", "groupMembersCount", "groupMemberType", "isPushEnabled",
// "isMessageBlocked", "groupMembers", "groupBans", "groupAdmins", "groupMutes" (an array of
// {key, value}), "groupSharedFiles" (newest first, as the core keeps them) and
// "groupAnnouncement". Each answers undefined while the object holds no group, as one made by
// script does. "groupSetting" answers a new "QVMucSetting" over the group's own setting
// record, not a copy (one holding none when the group has none yet): its setters change the
// group in memory.
//
// Ownership: a share of the core group, which therefore outlives the user's membership and
// the manager's caches while the object lives.
//
// Thread safety: loop thread only; the group locks its own state against the core's threads.
#ifndef QUORVEX_QVNGROUP_H
#define QUORVEX_QVNGROUP_H

#include <napi.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVGroup.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNGroup : public QVNObjectWrap<QVNGroup> {
 public:
  static constexpr const char* kClassName = "QVGroup";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setGroup to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNGroup(const Napi::CallbackInfo& info);

  // Replaces the held group; null empties the object again.
  void setGroup(std::shared_ptr<QVGroup> group) { mGroup = std::move(group); }

 private:
  template <auto Get>
  Napi::Value get(const Napi::CallbackInfo& info);
  template <std::vector<std::string> (QVGroup::*Get)() const>
  Napi::Value names(const Napi::CallbackInfo& info);
  Napi::Value groupMutes(const Napi::CallbackInfo& info);
  Napi::Value groupSetting(const Napi::CallbackInfo& info);
  Napi::Value groupSharedFiles(const Napi::CallbackInfo& info);

  std::shared_ptr<QVGroup> mGroup;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNGROUP_H

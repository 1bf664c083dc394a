// A group: a QVMuc handle whose state is a group's (QVMucPrivate::mIsChatroom false), with
// the group-named accessors that script wrappers and listeners use. Each accessor forwards
// to one QVMuc getter and is safe from any thread; see QVMuc.h.
#ifndef QUORVEX_QVGROUP_H
#define QUORVEX_QVGROUP_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVMuc.h"

namespace quorvex {

class QVGroup : public QVMuc {
 public:
  explicit QVGroup(const std::string& id);
  // A copy of the other's state (see QVMuc's copy constructor).
  explicit QVGroup(const QVMuc& other);
  ~QVGroup() override;

  std::string groupId() const { return mucId(); }
  std::string groupSubject() const { return mucSubject(); }
  std::string groupDescription() const { return mucDescription(); }
  std::string groupOwner() const { return mucOwner(); }
  std::shared_ptr<QVMucSetting> groupSetting() const { return mucSetting(); }
  int groupMembersCount() const { return mucMembersCount(); }
  bool isPushEnabled() const { return isMucPushEnabled(); }
  bool isMessageBlocked() const { return isMucMessageBlocked(); }
  std::vector<std::string> groupMembers() const { return mucMembers(); }
  std::vector<std::string> groupBans() const { return mucBans(); }
  std::vector<std::string> groupAdmins() const { return mucAdmins(); }
  std::vector<std::pair<std::string, long long>> groupMutes() const { return mucMutes(); }
  std::vector<std::string> groupWhiteList() const { return mucWhiteList(); }
  int groupMemberType() const { return mucMemberType(); }
  std::vector<std::shared_ptr<QVMucSharedFile>> groupSharedFiles() const {
    return mucSharedFiles();
  }
  std::string groupAnnouncement() const { return mucAnnouncement(); }
  bool groupAllMembersMuted() const { return isMucAllMembersMuted(); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVGROUP_H

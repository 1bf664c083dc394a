// A chat room: a QVMuc handle whose state is a room's (QVMucPrivate::mIsChatroom true), with
// the room-named accessors that script wrappers and listeners use. Each accessor forwards
// to one QVMuc getter and is safe from any thread; see QVMuc.h.
#ifndef QUORVEX_QVCHATROOM_H
#define QUORVEX_QVCHATROOM_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVMuc.h"

namespace quorvex {

class QVChatroom : public QVMuc {
 public:
  explicit QVChatroom(const std::string& id);
  // A copy of the other's state (see QVMuc's copy constructor).
  explicit QVChatroom(const QVMuc& other);
  ~QVChatroom() override;

  std::string chatroomId() const { return mucId(); }
  std::string chatroomSubject() const { return mucSubject(); }
  std::string chatroomDescription() const { return mucDescription(); }
  std::string owner() const { return mucOwner(); }
  std::shared_ptr<QVMucSetting> chatroomSetting() const { return mucSetting(); }
  int chatroomMemberCount() const { return mucMembersCount(); }
  int chatroomMemberMaxCount() const { return mucMemberMaxCount(); }
  std::vector<std::string> chatroomMembers() const { return mucMembers(); }
  std::vector<std::string> chatroomBans() const { return mucBans(); }
  // The administrators present in the room (mucOnlineAdmins), not every administrator.
  std::vector<std::string> chatroomAdmins() const { return mucOnlineAdmins(); }
  std::vector<std::pair<std::string, long long>> chatroomMutes() const { return mucMutes(); }
  std::vector<std::string> chatroomWhiteList() const { return mucWhiteList(); }
  int chatroomMemberType() const { return mucMemberType(); }
  std::string chatroomAnnouncement() const { return mucAnnouncement(); }
  bool chatroomAllMembersMuted() const { return isMucAllMembersMuted(); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVCHATROOM_H

// The settings of one group or chat room: its style (who may invite, who may join), the
// largest number of members, whether an invitation waits for the invitee's consent, and the
// application's own extension text.
//
// A setting is shared by pointer, never copied, between a group's state (QVMucPrivate), the
// copies of that state and whoever fetched it with QVMuc::mucSetting(): a change made
// through one holder shows in all of them. Readers of the service's records install a new
// object rather than changing the shared one; the only in-place change of the system itself
// is the extension after a successful change of it.
//
// Thread safety: none. The getters and setters take no lock; the owner of a change (the
// script's thread, or the request that changed the extension) is the only writer.
#ifndef QUORVEX_QVMUCSETTING_H
#define QUORVEX_QVMUCSETTING_H

#include <string>

#include "QVBaseObject.h"

namespace quorvex {

class QVMucSetting : public QVBaseObject {
 public:
  enum QVMucStyle {
    PRIVATE_OWNER_INVITE = 0,   // private, only the owner invites
    PRIVATE_MEMBER_INVITE = 1,  // private, members may invite
    PUBLIC_JOIN_APPROVAL = 2,   // public, joining needs the approval of an owner or admin
    PUBLIC_OPEN_JOIN = 3,       // public, anyone may join
  };

  QVMucSetting(QVMucStyle style, int maxUserCount, bool inviteNeedConfirm,
               const std::string& extension);
  ~QVMucSetting() override;

  QVMucStyle style() const { return mStyle; }
  int maxUserCount() const { return mMaxUserCount; }
  bool inviteNeedConfirm() const { return mInviteNeedConfirm; }
  std::string extension() const { return mExtension; }

  void setStyle(QVMucStyle style) { mStyle = style; }
  void setMaxUserCount(int maxUserCount) { mMaxUserCount = maxUserCount; }
  void setInviteNeedConfirm(bool inviteNeedConfirm) { mInviteNeedConfirm = inviteNeedConfirm; }
  void setExtension(const std::string& extension) { mExtension = extension; }

 private:
  QVMucStyle mStyle;
  int mMaxUserCount;
  bool mInviteNeedConfirm;
  std::string mExtension;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCSETTING_H

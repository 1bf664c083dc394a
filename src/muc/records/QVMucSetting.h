// The settings of one group or chat room: its style (who may invite, who may join), the
// largest number of members, whether an invitation waits for the invitee's consent, and the
// application's own extension text.
//
// A setting is shared by pointer between a group's state (QVMucPrivate), the copies of that
// state, whoever fetched it with QVMuc::mucSetting() and script wrappers: a change made
// through one holder shows in all of them. Readers of the service's records install a new
// object rather than changing the shared one; the system's own in-place changes are the
// extension after a successful change of it, and whatever script sets through its wrapper.
// A copy (a request body built from a script's setting) is an independent value.
//
// Thread safety: every member may be called from any thread. Each setting has one lock of
// its own, held by every getter and setter and by the copy, so a queue thread reading a
// group's setting while script changes it sees each field whole and a copy is one state.
#ifndef QUORVEX_QVMUCSETTING_H
#define QUORVEX_QVMUCSETTING_H

#include <cstdint>
#include <string>

#include "QVBaseObject.h"
#include "QVFieldLock.h"

namespace quorvex {

class QVMucSetting : public QVBaseObject {
 public:
  // A fixed underlying type: script may store any 32-bit number as a style.
  enum QVMucStyle : int32_t {
    PRIVATE_OWNER_INVITE = 0,   // private, only the owner invites
    PRIVATE_MEMBER_INVITE = 1,  // private, members may invite
    PUBLIC_JOIN_APPROVAL = 2,   // public, joining needs the approval of an owner or admin
    PUBLIC_OPEN_JOIN = 3,       // public, anyone may join
  };

  QVMucSetting(QVMucStyle style, int maxUserCount, bool inviteNeedConfirm,
               const std::string& extension);
  // The four fields of source, read under its lock; the copy has a lock of its own.
  QVMucSetting(const QVMucSetting& source);
  QVMucSetting& operator=(const QVMucSetting& source);
  ~QVMucSetting() override;

  QVMucStyle style() const;
  int maxUserCount() const;
  bool inviteNeedConfirm() const;
  std::string extension() const;

  void setStyle(QVMucStyle style);
  void setMaxUserCount(int maxUserCount);
  void setInviteNeedConfirm(bool inviteNeedConfirm);
  void setExtension(const std::string& extension);

 private:
  using Lock = QVFieldLock::Guard;

  QVFieldLock mLock;
  QVMucStyle mStyle;
  int mMaxUserCount;
  bool mInviteNeedConfirm;
  std::string mExtension;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCSETTING_H

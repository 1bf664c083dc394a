// The common handle of a group (QVGroup) and a chat room (QVChatroom): one object per group
// or room the client knows, shared by pointer between the managers' caches, listener events
// and script wrappers.
//
// The handle owns its state, a QVMucPrivate created by each constructor and deleted by the
// destructor; mPrivate never changes and is never null. The public getters only read: each
// takes the state's lock and returns a copy. The components that fill and change the state
// (the managers, the REST worker, the database) use mPrivate directly, under the rules of
// QVMucPrivate.h.
//
// A copy (the copy constructor) is a new, independent state: a change through one handle
// does not show in the other, except inside the QVMucSetting object, which both share.
//
// Thread safety: every getter may be called from any thread at any time.
#ifndef QUORVEX_QVMUC_H
#define QUORVEX_QVMUC_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVBaseObject.h"
#include "QVMucMemberType.h"
#include "QVMucSetting.h"
#include "QVMucSharedFile.h"

namespace quorvex {

class QVMucPrivate;

class QVMuc : public QVBaseObject {
 public:
  // Why the logged-in user left a group or room, as the leave events report it.
  enum QVMucLeaveReason {
    KICKED = 0,          // removed by an owner or admin
    DESTROYED = 1,       // the group or room was destroyed
    KICKED_OFFLINE = 2,  // removed from a chat room as an offline user
  };

  QVMuc(const std::string& id, bool isChatroom);
  QVMuc(const QVMuc& other);
  QVMuc& operator=(const QVMuc&) = delete;
  ~QVMuc() override;

  std::string mucId() const;
  std::string mucSubject() const;
  std::string mucDescription() const;
  std::string mucOwner() const;
  std::string mucAnnouncement() const;
  // The shared setting object; empty until one is installed.
  std::shared_ptr<QVMucSetting> mucSetting() const;
  // The count the server reported; 0 when that is below 1.
  int mucMembersCount() const;
  // The setting's largest member count; 0 without a setting.
  int mucMemberMaxCount() const;
  // A QVMucMemberType.
  int mucMemberType() const;
  bool isMucPushEnabled() const;
  bool isMucMessageBlocked() const;
  bool isMucAllMembersMuted() const;
  // The lists in ascending byte order.
  std::vector<std::string> mucMembers() const;
  std::vector<std::string> mucBans() const;
  std::vector<std::string> mucAdmins() const;
  std::vector<std::string> mucOnlineAdmins() const;
  std::vector<std::string> mucWhiteList() const;
  // User and mute expiry, in user order.
  std::vector<std::pair<std::string, long long>> mucMutes() const;
  // Newest first; files created at the same time come in no defined order.
  std::vector<std::shared_ptr<QVMucSharedFile>> mucSharedFiles() const;

  QVMucPrivate* const mPrivate;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUC_H

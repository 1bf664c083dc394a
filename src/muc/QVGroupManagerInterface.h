// The group API of the client: the object the script binding's group-manager wrapper holds
// and calls, and nothing else of the group manager. QVGroupManager implements it.
//
// Every operation runs synchronously on the calling thread and fills the caller's QVError:
// code 0 is success, and the codes the manager sets itself carry an empty description, so
// that they read as the code table's message. Operations that return a group return the
// object their look-up found also after a failure: callers tell success by the code. The
// groups handed out are the manager's live objects (one per id while somebody holds it).
//
// Threads: any thread, but the operations that talk to the service block for their REST
// request (up to two attempts of 60 s plus a token fetch): not on the session's connection
// or callback thread. Listeners are registered by plain pointer and never owned.
#ifndef QUORVEX_QVGROUPMANAGERINTERFACE_H
#define QUORVEX_QVGROUPMANAGERINTERFACE_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVBaseObject.h"
#include "QVCursorResultRaw.h"
#include "QVError.h"
#include "QVGroup.h"
#include "QVGroupManagerListener.h"
#include "QVMucSetting.h"
#include "QVMucSharedFile.h"
#include "QVPageResultRaw.h"

namespace quorvex {

class QVCallback;

class QVGroupManagerInterface {
 public:
  using Groups = std::vector<std::shared_ptr<QVGroup>>;
  using Names = std::vector<std::string>;
  using Mutes = std::vector<std::pair<std::string, long long>>;
  using SharedFiles = std::vector<std::shared_ptr<QVMucSharedFile>>;

  virtual ~QVGroupManagerInterface() = default;

  // --- Listeners ---
  // A listener added twice is held once.
  virtual void addListener(QVGroupManagerListener* listener) = 0;
  virtual void removeListener(QVGroupManagerListener* listener) = 0;
  virtual void clearListeners() = 0;

  // --- Groups known here ---
  // The one live object of the id, made when nobody holds one; an empty id is no exception.
  virtual std::shared_ptr<QVGroup> groupWithId(const std::string& groupId) = 0;
  // The joined groups: from the database on the first call after login (in stored order),
  // then from the cache (in id order); 201 and none when nobody is logged in.
  virtual Groups allMyGroups(QVError& error) = 0;
  // Reads the joined groups from the database into the cache, in stored order; none, and
  // the cache as it was, when nobody is logged in or the user's database is closed.
  virtual Groups loadAllMyGroupsFromDB() = 0;

  // --- Lists of groups ---
  // Every group of the user's, page by page from the service, until a page that is not full
  // or that names only groups read already; on success they become the joined groups, in the
  // cache and the database, and listeners hear the new list. After a failure (also a list
  // still going after the page limit): the groups of the pages read before it, nothing
  // changed.
  virtual Groups fetchAllMyGroups(QVError& error) = 0;
  // One page of the user's groups, added to the joined groups in memory only (page 1 with a
  // size replaces them); 201 without a login.
  virtual Groups fetchAllMyGroupsWithPage(int pageNum, int pageSize, QVError& error) = 0;
  // Pages of the public groups; 201 without a login. The joined groups stay as they are.
  virtual QVCursorResultRaw<std::shared_ptr<QVBaseObject>> fetchPublicGroupsWithCursor(
      const std::string& cursor, int pageSize, QVError& error) = 0;
  virtual QVPageResultRaw<std::shared_ptr<QVBaseObject>> fetchPublicGroupsWithPage(
      int pageNum, int pageSize, QVError& error) = 0;

  // --- Becoming a member, and ending it ---
  // A new group owned by the user, with the members given (the user and repeated names left
  // out); it joins the joined groups. Null after a failed creation.
  virtual std::shared_ptr<QVGroup> createGroup(const std::string& subject,
                                               const std::string& description,
                                               const std::string& welcomeMessage,
                                               const QVMucSetting& setting,
                                               const Names& members, QVError& error) = 0;
  // Joins a public group anyone may join: 604 when it is full, 603 when it is not open.
  virtual std::shared_ptr<QVGroup> joinPublicGroup(const std::string& groupId,
                                                   QVError& error) = 0;
  // Applies to a public group (603 when it is private, then 604 when it is full): an open
  // group is joined at once, one that needs approval joins when the service reports it.
  virtual std::shared_ptr<QVGroup> applyJoinPublicGroup(const std::string& groupId,
                                                        const std::string& nickname,
                                                        const std::string& message,
                                                        QVError& error) = 0;
  // Leaves a joined group (603 for its owner); it leaves the joined groups and the database.
  virtual void leaveGroup(const std::string& groupId, QVError& error) = 0;
  virtual void destroyGroup(const std::string& groupId, QVError& error) = 0;

  // --- Administration of a joined group ---
  // Each looks the group up among the joined ones first (600 for an empty id, 602 for a
  // group the user is not in, the session's code without a usable session) and returns the
  // looked-up group also after a failure. The member lists of adding, removing, blocking
  // and unblocking leave out the user and repeated names; an empty list sends nothing.
  virtual std::shared_ptr<QVGroup> addGroupMembers(const std::string& groupId,
                                                   const Names& members,
                                                   const std::string& welcomeMessage,
                                                   QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> removeGroupMembers(const std::string& groupId,
                                                      const Names& members, QVError& error) = 0;
  // The reason is not sent: the service's block takes none.
  virtual std::shared_ptr<QVGroup> blockGroupMembers(const std::string& groupId,
                                                     const Names& members, QVError& error,
                                                     const std::string& reason) = 0;
  virtual std::shared_ptr<QVGroup> unblockGroupMembers(const std::string& groupId,
                                                       const Names& members, QVError& error) = 0;
  // A value equal to the current one sends nothing.
  virtual std::shared_ptr<QVGroup> changeGroupSubject(const std::string& groupId,
                                                      const std::string& subject,
                                                      QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> changeGroupDescription(const std::string& groupId,
                                                          const std::string& description,
                                                          QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> changeGroupExtension(const std::string& groupId,
                                                        const std::string& extension,
                                                        QVError& error) = 0;

  // --- Queries ---
  // Refreshes the group from the service (600 for an empty id, the session's code without
  // a session); a group that names the user a member joins the joined groups. With
  // fetchMembers also its first 200 members (602 when the user is not a member), else the
  // refreshed group is written to the database. 201, with nothing joined or written, when
  // the user logged out while the request ran.
  virtual std::shared_ptr<QVGroup> fetchGroupSpecification(const std::string& groupId,
                                                           QVError& error, bool fetchMembers) = 0;
  // One page of the group's members from the service, after the joined look-up; the
  // cursor of the next page comes with it. A failed look-up answers the cached members.
  virtual QVCursorResultRaw<std::string> fetchGroupMembers(const std::string& groupId,
                                                           const std::string& cursor, int pageSize,
                                                           QVError& error) = 0;
  // A page of the blocked users; a failed look-up answers the cached ones.
  virtual Names fetchGroupBans(const std::string& groupId, int pageNum, int pageSize,
                               QVError& error) = 0;
  // The public group of the id (605 for one that is not public, null then); a group known
  // with its setting is answered without a request.
  virtual std::shared_ptr<QVGroup> searchPublicGroup(const std::string& groupId,
                                                     QVError& error) = 0;

  // --- More administration ---
  // Whether the user receives the group's messages.
  virtual std::shared_ptr<QVGroup> blockGroupMessage(const std::string& groupId,
                                                     QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> unblockGroupMessage(const std::string& groupId,
                                                       QVError& error) = 0;
  // 101 for an empty applicant.
  virtual std::shared_ptr<QVGroup> acceptJoinGroupApplication(const std::string& groupId,
                                                              const std::string& applicant,
                                                              QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> declineJoinGroupApplication(const std::string& groupId,
                                                               const std::string& applicant,
                                                               const std::string& reason,
                                                               QVError& error) = 0;
  // Answers an invitation of a group not joined (601 for a joined one). An accepted group
  // joins the joined groups, also when its specification cannot be read afterwards (that
  // code is reported). The inviter is not sent: the answer names the user.
  virtual std::shared_ptr<QVGroup> acceptInvitationFromGroup(const std::string& groupId,
                                                             const std::string& inviter,
                                                             QVError& error) = 0;
  virtual void declineInvitationFromGroup(const std::string& groupId, const std::string& inviter,
                                          const std::string& reason, QVError& error) = 0;
  // Naming the user sends nothing.
  virtual std::shared_ptr<QVGroup> transferGroupOwner(const std::string& groupId,
                                                      const std::string& newOwner,
                                                      QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> addGroupAdmin(const std::string& groupId,
                                                 const std::string& admin, QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> removeGroupAdmin(const std::string& groupId,
                                                    const std::string& admin,
                                                    QVError& error) = 0;
  // Mutes, unmutes and the white list name the members as given. Muting sends also an
  // empty list; unmuting and removing from the white list send none.
  virtual std::shared_ptr<QVGroup> muteGroupMembers(const std::string& groupId,
                                                    const Names& members, long long muteDuration,
                                                    QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> unmuteGroupMembers(const std::string& groupId,
                                                      const Names& members, QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> addWhiteListMembers(const std::string& groupId,
                                                       const Names& members, QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> removeWhiteListMembers(const std::string& groupId,
                                                          const Names& members,
                                                          QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> muteAllGroupMembers(const std::string& groupId,
                                                       QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> unmuteAllGroupMembers(const std::string& groupId,
                                                         QVError& error) = 0;

  // --- More queries ---
  // A page of the muted users with their mute expiries; a failed look-up answers the
  // cached ones.
  virtual Mutes fetchGroupMutes(const std::string& groupId, int pageNum, int pageSize,
                                QVError& error) = 0;
  virtual Names fetchGroupWhiteList(const std::string& groupId, QVError& error) = 0;
  // Whether the user is on the group's white list; false after any failure.
  virtual bool fetchIsMemberInWhiteList(const std::string& groupId, QVError& error) = 0;

  // --- Shared files ---
  // The transfers block the caller until they end; their progress, success or failure
  // reaches the callback on the session's callback thread. After a failed look-up the
  // callback is never called.
  // The new file; null after any failure.
  virtual std::shared_ptr<QVMucSharedFile> uploadGroupSharedFile(
      const std::string& groupId, const std::string& filePath,
      std::shared_ptr<QVCallback> callback, QVError& error) = 0;
  // A page of the files, newest first; a failed look-up answers the cached ones.
  virtual SharedFiles fetchGroupSharedFiles(const std::string& groupId, int pageNum,
                                            int pageSize, QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> downloadGroupSharedFile(const std::string& groupId,
                                                           const std::string& filePath,
                                                           const std::string& fileId,
                                                           std::shared_ptr<QVCallback> callback,
                                                           QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> deleteGroupSharedFile(const std::string& groupId,
                                                         const std::string& fileId,
                                                         QVError& error) = 0;

  // --- The announcement ---
  // The service's text; "" after any failure, whatever the group last held.
  virtual std::string fetchGroupAnnouncement(const std::string& groupId, QVError& error) = 0;
  virtual std::shared_ptr<QVGroup> updateGroupAnnouncement(const std::string& groupId,
                                                           const std::string& announcement,
                                                           QVError& error) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVGROUPMANAGERINTERFACE_H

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
#include <vector>

#include "QVCursorResultRaw.h"
#include "QVError.h"
#include "QVGroup.h"
#include "QVGroupManagerListener.h"

namespace quorvex {

class QVGroupManagerInterface {
 public:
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
  virtual std::vector<std::shared_ptr<QVGroup>> allMyGroups(QVError& error) = 0;
  // Reads the joined groups from the database into the cache, in stored order.
  virtual std::vector<std::shared_ptr<QVGroup>> loadAllMyGroupsFromDB() = 0;

  // --- Queries ---
  // Refreshes the group from the service (600 for an empty id, the session's code without
  // a session); a group that names the user a member joins the joined groups. With
  // fetchMembers also its first 200 members (602 when the user is not a member), else the
  // refreshed group is written to the database.
  virtual std::shared_ptr<QVGroup> fetchGroupSpecification(const std::string& groupId,
                                                           QVError& error, bool fetchMembers) = 0;
  // One page of the group's members from the service, after the joined look-up; the
  // cursor of the next page comes with it. A failed look-up answers the cached members.
  virtual QVCursorResultRaw<std::string> fetchGroupMembers(const std::string& groupId,
                                                           const std::string& cursor, int pageSize,
                                                           QVError& error) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVGROUPMANAGERINTERFACE_H

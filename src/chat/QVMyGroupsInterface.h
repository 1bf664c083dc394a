// What the chat manager asks of the group manager: the groups the login user has joined, a
// group's description from the service, and the adoption of a group the user turned out to
// be a member of. The group manager implements it; the chat manager holds it by plain
// pointer (QVChatManager::setGroupManager) and owns nothing.
//
// Threads: called from the session's connection and callback threads while messages are
// received; each call may block for one REST request.
#ifndef QUORVEX_QVMYGROUPSINTERFACE_H
#define QUORVEX_QVMYGROUPSINTERFACE_H

#include <memory>
#include <string>
#include <vector>

#include "QVError.h"
#include "QVGroup.h"

namespace quorvex {

class QVMyGroupsInterface {
 public:
  // Every group the login user has joined; 201 in the error when not logged in.
  virtual std::vector<std::shared_ptr<QVGroup>> allMyGroups(QVError& error) = 0;
  // The group's description from the service, with its member list when fetchMembers; an
  // empty pointer or an error code on failure.
  virtual std::shared_ptr<QVGroup> fetchGroupSpecification(const std::string& groupId,
                                                           QVError& error,
                                                           bool fetchMembers) = 0;
  // Adds the group to the joined groups unless its id is there already; the group listeners
  // then hear the whole list again.
  virtual void insertMyGroup(std::shared_ptr<QVGroup> group) = 0;

 protected:
  // Never deleted through this interface.
  ~QVMyGroupsInterface() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMYGROUPSINTERFACE_H

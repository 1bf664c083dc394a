// One contact operation as it travels in the payload of a ROSTER meta: what is done
// (asking for the contact or block list, adding, removing, accepting, declining, blocking,
// unblocking, or the server's word that an invited user answered), by whom, to which
// users, with which text, and the server's result.
//
// The node owns one wire pb::RosterBody and keeps beside it the users of the wire `to`
// list as JIDs, in wire order, and the result as a Status once a body carrying one is
// read. addTo writes both; parseFromString replaces both.
//
// Absent fields read as -1 (operation), an empty JID or text, false and a null status.
//
// No lock. A body belongs to one thread at a time: the caller of the contact operation
// while it is built, the connection thread while a received one is dispatched.
#ifndef QUORVEX_PROTOCOL_ROSTERBODY_H
#define QUORVEX_PROTOCOL_ROSTERBODY_H

#include <memory>
#include <string>
#include <vector>

#include "BaseNode.h"
#include "JID.h"
#include "ResultStatus.h"
#include "rosterbody.pb.h"

namespace quorvex {
namespace protocol {

class RosterBody : public BaseNode {
 public:
  // The wire enumeration's numbers, as protocol::RosterOperation.
  enum Operation : int {
    GET_ROSTER = 0,
    GET_BLACKLIST = 1,
    ADD = 2,
    REMOVE = 3,
    ACCEPT = 4,
    DECLINE = 5,
    BAN = 6,
    ALLOW = 7,
    REMOTE_ACCEPT = 8,
    REMOTE_DECLINE = 9
  };

  // The server's result of an operation: statusCode() -1 without a code, 0 for success.
  using Status = ResultStatus<pb::RosterBody_Status>;

  // An empty body, ready to be filled or parsed.
  RosterBody();
  // Wraps a copy of `body` and reads its users and status.
  explicit RosterBody(const pb::RosterBody& body);
  RosterBody(const RosterBody&) = delete;
  RosterBody& operator=(const RosterBody&) = delete;
  ~RosterBody() override;

  // Replaces everything the body held by what the bytes hold. False, with the body left
  // as it was, when they are not a wire body.
  bool parseFromString(const std::string& bytes);
  std::string serialize2String() const;

  int operation() const;
  // A number outside the enumeration is ignored.
  void setOperation(Operation operation);
  // A new JID built from the wire sender.
  JID from() const;
  void setFrom(const JID& from);
  // The users the operation applies to, in wire order.
  const std::vector<JID>& to() const;
  void addTo(const JID& user);
  const std::string& reason() const;
  void setReasone(std::string reason);
  const std::string& rosterVersion() const;
  void setRosterVersion(std::string version);
  bool biDirection() const;
  void setBiDirection(bool biDirection);
  // Owned by the body; null unless a body carrying a status was read.
  Status* status() const;

  // "{ operation : ADD, status : { error_code : 1, description : d }, from : u, tos : [ v ],
  // reason : r, roster_ver : 3, bi_direction : 1 }", present parts only.
  std::string toString() override;

  // A new copy of the wire body, owned by the caller.
  pb::RosterBody* clone() const;
  // The wire body itself, borrowed for the life of this node. Changing its users or status
  // through it leaves to() and status() as they were.
  pb::RosterBody* pb() const;

 private:
  // Builds the user list and the status afresh from the wire body.
  void readDerived();

  std::unique_ptr<pb::RosterBody> mBody;
  std::vector<JID> mTo;
  std::unique_ptr<Status> mStatus;  // null when the wire body has none
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_ROSTERBODY_H

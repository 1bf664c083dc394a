// One group or chat-room operation as it travels in the payload of a MUC meta: the group
// or room, what happened or is asked, who acted, on whom, with which text and settings,
// whether it is a chat room, and the server's result.
//
// The body owns one wire pb::MUCBody and keeps beside it a JID node for every entry of the
// wire `to` list (the same addresses in the same order: addTo and clearTo change both) and
// a Status once a body carrying one is read. The system's own group and chat-room changes
// go over REST, so received bodies are the common case; the building side is there for
// completeness.
//
// Absent fields read as -1 (operation), JIDs with every part empty, "", false and a null
// status.
//
// No lock: a received body is built, read and deleted on the connection thread within one
// dispatch; handlers must not keep pointers into it.
#ifndef QUORVEX_PROTOCOL_MUCBODY_H
#define QUORVEX_PROTOCOL_MUCBODY_H

#include <memory>
#include <string>
#include <vector>

#include "BaseNode.h"
#include "JID.h"
#include "NodeList.h"
#include "ResultStatus.h"
#include "mucbody.pb.h"

namespace quorvex {
namespace protocol {

class MUCBody : public BaseNode {
 public:
  // The wire enumeration's numbers.
  enum Operation : int {
    CREATE = 0,
    DESTROY = 1,
    JOIN = 2,
    LEAVE = 3,
    APPLY = 4,
    APPLY_ACCEPT = 5,
    APPLY_DECLINE = 6,
    INVITE = 7,
    INVITE_ACCEPT = 8,
    INVITE_DECLINE = 9,
    KICK = 10,
    GET_BLACKLIST = 11,
    BAN = 12,
    ALLOW = 13,
    UPDATE = 14,
    BLOCK = 15,
    UNBLOCK = 16,
    PRESENCE = 17,
    ABSENCE = 18,
    DIRECT_JOINED = 19,
    ASSIGN_OWNER = 20,
    ADD_ADMIN = 21,
    REMOVE_ADMIN = 22,
    ADD_MUTE = 23,
    REMOVE_MUTE = 24,
    UPDATE_ANNOUNCEMENT = 25,
    DELETE_ANNOUNCEMENT = 26,
    UPLOAD_FILE = 27,
    DELETE_FILE = 28,
    ADD_USER_WHITE_LIST = 29,
    REMOVE_USER_WHITE_LIST = 30,
    BAN_GROUP = 31,
    REMOVE_BAN_GROUP = 32
  };

  // The settings of a group, for an outgoing body.
  class Setting {
   public:
    // Carried and shown as a number; the values have no meaning of their own here.
    enum Type : int { TYPE_0 = 0, TYPE_1 = 1, TYPE_2 = 2, TYPE_3 = 3, TYPE_4 = 4 };

    Setting();
    explicit Setting(const pb::MUCBody_Setting& setting);
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;
    virtual ~Setting();

    void setName(const std::string& name);
    void setDesc(const std::string& desc);
    void setOwner(const std::string& owner);
    // A number outside the enumeration is ignored.
    void setType(Type type);
    // At least 1: a smaller number stores 1.
    void setMaxUsers(int maxUsers);

    // A new copy of the wire setting, owned by the caller.
    pb::MUCBody_Setting* clone() const;

   private:
    std::unique_ptr<pb::MUCBody_Setting> mSetting;
  };

  // The server's result: statusCode() -1 without a code, 0 for success.
  using Status = ResultStatus<pb::MUCBody_Status>;

  // An empty body, ready to be filled or parsed.
  MUCBody();
  // Wraps a copy of `body` and reads its targets and status.
  explicit MUCBody(const pb::MUCBody& body);
  explicit MUCBody(const JID& muc);
  // Each of `tos` (when not null) becomes a target in order; `reason` is set only when not
  // empty; `setting` (when not null) is copied.
  MUCBody(const JID& muc, Operation op, const JID& from, const std::vector<JID>* tos,
          const std::string& reason, const Setting* setting);
  MUCBody(const JID& muc, Operation op, const JID& from, const JID* to, const std::string& reason);
  MUCBody(const MUCBody&) = delete;
  MUCBody& operator=(const MUCBody&) = delete;
  ~MUCBody() override;

  // Replaces everything the body held by what the bytes hold. False, with the body left
  // as it was, when they are not a wire body.
  bool parseFromString(const std::string& bytes);
  std::string serialize2String() const;

  // New JIDs built from the wire fields; the group or room id is mucJid().userName().
  JID mucJid() const;
  int operation() const;
  JID from() const;
  // Owned by the body, in wire order.
  const std::vector<JID*>& tos() const;
  const std::string& reason() const;
  bool isChatroom() const;
  // Owned by the body; null unless a body carrying a status was read.
  Status* status() const;

  void setMucJid(const JID& muc);
  // A number outside the enumeration is ignored.
  void setOperation(Operation op);
  void setFrom(const JID& from);
  void addTo(const JID& to);
  void clearTo();
  // The empty text removes the reason from the wire body.
  void setReason(const std::string& reason);
  void setIsChatroom();
  void setSeting(const Setting& setting);

  // "{ muc_id : g1, operation : KICK, from : u1, tos : [ u2 ], setting : { ... },
  // reason : r, is_chatroom : true, status : { error_code : 2, description : d } }",
  // present parts only.
  std::string toString() override;

  // A new copy of the wire body, owned by the caller.
  pb::MUCBody* clone() const;
  // The wire body itself, borrowed for the life of this node. Changing its targets or
  // status through it leaves tos() and status() as they were.
  pb::MUCBody* pb() const;

 private:
  void setAddresses(const JID& muc, Operation op, const JID& from);
  // Builds the target nodes and the status afresh from the wire body.
  void readDerived();
  void writeSetting();

  std::unique_ptr<pb::MUCBody> mBody;
  NodeList<JID> mTos;
  std::unique_ptr<Status> mStatus;  // null when the wire body has none
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MUCBODY_H

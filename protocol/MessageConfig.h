// The per-message settings of a chat message body: today only whether the sender asks the
// members of a group for read acknowledgements (on a READ_ACK: that this is a group read
// acknowledgement).
//
// Owns one wire pb::MessageBody_MessageConfig for its whole life. A MessageBody keeps one
// of these beside its wire body and copies its wire form into the body whenever the
// setting changes.
//
// No lock: it belongs to the thread of the body that holds it.
#ifndef QUORVEX_PROTOCOL_MESSAGECONFIG_H
#define QUORVEX_PROTOCOL_MESSAGECONFIG_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "messagebody.pb.h"

namespace quorvex {
namespace protocol {

class MessageConfig : public BaseNode {
 public:
  MessageConfig();
  explicit MessageConfig(const pb::MessageBody_MessageConfig& config);
  MessageConfig(const MessageConfig&) = delete;
  MessageConfig& operator=(const MessageConfig&) = delete;
  ~MessageConfig() override;

  // Replaces the setting by what the bytes hold; false, with the setting unchanged, when
  // they are not a wire configuration.
  bool parseFromString(const std::string& bytes);
  std::string serialize2String() const;

  // Marks the field present, also for false.
  void setAllowGroupAck(bool allow);
  // False when absent.
  bool allowGroupAck() const;

  // "{ allow_group_ack : true }", or "{  }" when the field is absent.
  std::string toString() override;

  // A new copy of the wire configuration, owned by the caller.
  pb::MessageBody_MessageConfig* clone() const;
  // The wire configuration itself, borrowed for the life of this node.
  pb::MessageBody_MessageConfig* pb() const;

 private:
  std::unique_ptr<pb::MessageBody_MessageConfig> mConfig;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MESSAGECONFIG_H

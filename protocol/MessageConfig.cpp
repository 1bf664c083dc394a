/*
 * Wraps the one wire message that holds the group acknowledgement flag. Reads, writes, parsing and
 * the dump all work on that message, so there is no second copy to keep in step.
 */
#include "MessageConfig.h"

#include "WireParse.h"

namespace quorvex {
namespace protocol {

MessageConfig::MessageConfig() : mConfig(new pb::MessageBody_MessageConfig) {}

MessageConfig::MessageConfig(const pb::MessageBody_MessageConfig& config)
    : mConfig(new pb::MessageBody_MessageConfig(config)) {}

MessageConfig::~MessageConfig() = default;

bool MessageConfig::parseFromString(const std::string& bytes) {
  return parseReplacing(*mConfig, bytes);
}

std::string MessageConfig::serialize2String() const {
  std::string bytes;
  mConfig->SerializeToString(&bytes);
  return bytes;
}

void MessageConfig::setAllowGroupAck(bool allow) { mConfig->set_allow_group_ack(allow); }

bool MessageConfig::allowGroupAck() const { return mConfig->allow_group_ack(); }

std::string MessageConfig::toString() {
  startObj();
  // Tests presence, not value: a flag set to false is still printed, while an absent one leaves
  // the object empty.
  if (mConfig->has_allow_group_ack()) writeProperty("allow_group_ack", mConfig->allow_group_ack());
  endObj();
  return BaseNode::toString();
}

pb::MessageBody_MessageConfig* MessageConfig::clone() const {
  return new pb::MessageBody_MessageConfig(*mConfig);
}

pb::MessageBody_MessageConfig* MessageConfig::pb() const { return mConfig.get(); }

}  // namespace protocol
}  // namespace quorvex

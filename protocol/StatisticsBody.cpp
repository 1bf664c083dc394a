#include "StatisticsBody.h"

#include <cstdint>

#include "WireParse.h"

namespace quorvex {
namespace protocol {

StatisticsBody::StatisticsBody() : mBody(new pb::StatisticsBody) {}

StatisticsBody::StatisticsBody(const pb::StatisticsBody& body)
    : mBody(new pb::StatisticsBody(body)) {}

StatisticsBody::StatisticsBody(const std::string& bytes) : StatisticsBody() {
  parseFromString(bytes);
}

StatisticsBody::~StatisticsBody() = default;

bool StatisticsBody::parseFromString(const std::string& bytes) {
  // A half-read order from the server must not be acted on: parse aside, then take all.
  return parseReplacing(*mBody, bytes);
}

std::string StatisticsBody::serialize2String() const { return mBody->SerializeAsString(); }

int StatisticsBody::operation() const { return mBody->has_operation() ? mBody->operation() : -1; }

void StatisticsBody::setOperation(Operation operation) {
  if (!pb::StatisticsBody_Operation_IsValid(operation)) return;
  mBody->set_operation(static_cast<pb::StatisticsBody_Operation>(operation));
}

unsigned int StatisticsBody::imTime() const { return mBody->im_time(); }

void StatisticsBody::setImTime(long milliseconds) {
  mBody->set_im_time(static_cast<std::uint32_t>(milliseconds));
}

unsigned int StatisticsBody::chatTime() const { return mBody->chat_time(); }

void StatisticsBody::setChatTime(long milliseconds) {
  mBody->set_chat_time(static_cast<std::uint32_t>(milliseconds));
}

void StatisticsBody::setLocation(const std::string& location) { mBody->set_location(location); }

std::string StatisticsBody::getLocation() const { return mBody->location(); }

std::string StatisticsBody::toString() {
  startObj();
  if (mBody->has_operation()) writeProperty("operation", static_cast<int>(mBody->operation()));
  if (mBody->has_os()) writeProperty("os", static_cast<int>(mBody->os()));
  if (mBody->has_version()) writeProperty("version", mBody->version());
  if (mBody->has_network()) writeProperty("network", static_cast<int>(mBody->network()));
  if (mBody->has_im_time()) writeProperty("im_time", mBody->im_time());
  if (mBody->has_chat_time()) writeProperty("chat_time", mBody->chat_time());
  endObj();
  return BaseNode::toString();
}

pb::StatisticsBody* StatisticsBody::clone() const { return new pb::StatisticsBody(*mBody); }

pb::StatisticsBody* StatisticsBody::pb() const { return mBody.get(); }

}  // namespace protocol
}  // namespace quorvex

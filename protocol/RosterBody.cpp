#include "RosterBody.h"

#include <utility>

namespace quorvex {
namespace protocol {

namespace {

const char* const kOperationNames[] = {"GET_ROSTER", "GET_BLACKLIST", "ADD",    "REMOVE",
                                       "ACCEPT",     "DECLINE",       "BAN",    "ALLOW",
                                       "REMOTE_ACCEPT", "REMOTE_DECLINE"};

}  // namespace

RosterBody::Status::Status(const pb::RosterBody_Status& status)
    : mStatus(new pb::RosterBody_Status(status)) {}

RosterBody::Status::~Status() = default;

int RosterBody::Status::statusCode() const {
  return mStatus->has_error_code() ? mStatus->error_code() : -1;
}

const std::string& RosterBody::Status::description() const { return mStatus->description(); }

RosterBody::RosterBody() : mBody(new pb::RosterBody) {}

RosterBody::RosterBody(const pb::RosterBody& body) : mBody(new pb::RosterBody(body)) {
  readDerived();
}

RosterBody::~RosterBody() = default;

bool RosterBody::parseFromString(const std::string& bytes) {
  // Parse aside: a failed parse must not leave a half-read wire body beside users and a
  // status that describe the old one.
  pb::RosterBody parsed;
  if (!parsed.ParseFromString(bytes)) return false;
  mBody->Swap(&parsed);
  readDerived();
  return true;
}

void RosterBody::readDerived() {
  mTo.clear();
  mTo.reserve(mBody->to_size());
  for (const pb::JID& user : mBody->to()) mTo.emplace_back(user);
  mStatus.reset(mBody->has_status() ? new Status(mBody->status()) : nullptr);
}

std::string RosterBody::serialize2String() const {
  std::string bytes;
  mBody->SerializeToString(&bytes);
  return bytes;
}

int RosterBody::operation() const { return mBody->has_operation() ? mBody->operation() : -1; }

void RosterBody::setOperation(Operation operation) {
  if (!pb::RosterBody_Operation_IsValid(operation)) return;
  mBody->set_operation(static_cast<pb::RosterBody_Operation>(operation));
}

JID RosterBody::from() const { return JID(mBody->from()); }

void RosterBody::setFrom(const JID& from) { mBody->set_allocated_from(from.clone()); }

const std::vector<JID>& RosterBody::to() const { return mTo; }

void RosterBody::addTo(const JID& user) {
  mBody->add_to()->CopyFrom(*user.pb());
  mTo.push_back(user);
}

const std::string& RosterBody::reason() const { return mBody->reason(); }

void RosterBody::setReasone(std::string reason) { mBody->set_reason(std::move(reason)); }

const std::string& RosterBody::rosterVersion() const { return mBody->roster_ver(); }

void RosterBody::setRosterVersion(std::string version) {
  mBody->set_roster_ver(std::move(version));
}

bool RosterBody::biDirection() const { return mBody->bi_direction(); }

void RosterBody::setBiDirection(bool biDirection) { mBody->set_bi_direction(biDirection); }

RosterBody::Status* RosterBody::status() const { return mStatus.get(); }

std::string RosterBody::toString() {
  startObj();
  if (mBody->has_operation()) {
    setProperty("operation");
    setValue(kOperationNames[mBody->operation()]);
  }
  if (mBody->has_status()) {
    const pb::RosterBody_Status& status = mBody->status();
    setProperty("status");
    startObj();
    if (status.has_error_code()) {
      setProperty("error_code");
      setValue(static_cast<int>(status.error_code()));
    }
    if (status.has_description()) {
      setProperty("description");
      setValue(status.description());
    }
    endObj();
  }
  if (mBody->has_from()) {
    setProperty("from");
    setValue(from().toString());
  }
  if (!mTo.empty()) {
    setProperty("tos");
    startArray();
    for (JID& user : mTo) setValue(user.toString());
    endArray();
  }
  if (mBody->has_reason()) {
    setProperty("reason");
    setValue(mBody->reason());
  }
  if (mBody->has_roster_ver()) {
    setProperty("roster_ver");
    setValue(mBody->roster_ver());
  }
  if (mBody->has_bi_direction()) {
    setProperty("bi_direction");
    setValue(mBody->bi_direction() ? 1 : 0);
  }
  endObj();
  return BaseNode::toString();
}

pb::RosterBody* RosterBody::clone() const { return new pb::RosterBody(*mBody); }

pb::RosterBody* RosterBody::pb() const { return mBody.get(); }

}  // namespace protocol
}  // namespace quorvex

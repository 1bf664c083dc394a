/*
 * Wraps one wire body and keeps a decoded copy of its users and status beside it. Whenever a whole
 * body comes in, by copy or by parsing, readDerived rebuilds that copy; addTo is the one setter
 * that has to write both sides. The other accessors go straight to the wire body, and serialising
 * uses the wire body alone.
 */
#include "RosterBody.h"

#include <utility>

#include "WireParse.h"

namespace quorvex {
namespace protocol {

RosterBody::RosterBody() : mBody(new pb::RosterBody) {}

RosterBody::RosterBody(const pb::RosterBody& body) : mBody(new pb::RosterBody(body)) {
  readDerived();
}

RosterBody::~RosterBody() = default;

bool RosterBody::parseFromString(const std::string& bytes) {
  // Parse aside: a failed parse must not leave a half-read wire body beside users and a
  // status that describe the old one.
  if (!parseReplacing(*mBody, bytes)) return false;
  readDerived();
  return true;
}

// Destroys the previous users and status, so pointers from status() and references to elements of
// to() do not survive a successful parse.
void RosterBody::readDerived() {
  mTo.clear();
  mTo.reserve(mBody->to_size());
  for (const pb::JID& user : mBody->to()) mTo.emplace_back(user);
  mStatus.reset(mBody->has_status() ? new Status(mBody->status()) : nullptr);
}

std::string RosterBody::serialize2String() const { return mBody->SerializeAsString(); }

// An unset protobuf enum reads as its default, which is itself a real operation; the has_ test
// keeps a missing one distinct as -1.
int RosterBody::operation() const { return mBody->has_operation() ? mBody->operation() : -1; }

void RosterBody::setOperation(Operation operation) {
  // An enum variable can hold a number outside its enumerators, so the value is checked before the
  // cast to the wire type.
  if (!pb::RosterBody_Operation_IsValid(operation)) return;
  mBody->set_operation(static_cast<pb::RosterBody_Operation>(operation));
}

JID RosterBody::from() const { return JID(mBody->from()); }

// set_allocated_from takes ownership of the clone and frees the sender held before.
void RosterBody::setFrom(const JID& from) { mBody->set_allocated_from(from.clone()); }

const std::vector<JID>& RosterBody::to() const { return mTo; }

// The wire list feeds serialize2String while mTo feeds to() and the dump, so both must grow
// together and in the same order.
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

// The presence tests let the dump tell an absent field from one set to false or empty, which the
// getters do not.
std::string RosterBody::toString() {
  startObj();
  if (mBody->has_operation())
    writeProperty("operation", pb::RosterBody_Operation_Name(mBody->operation()));
  if (mBody->has_status()) writeResultStatus("status", mBody->status());
  if (mBody->has_from()) writeProperty("from", from().toString());
  if (!mTo.empty()) {
    setProperty("tos");
    startArray();
    for (JID& user : mTo) setValue(user.toString());
    endArray();
  }
  if (mBody->has_reason()) writeProperty("reason", mBody->reason());
  if (mBody->has_roster_ver()) writeProperty("roster_ver", mBody->roster_ver());
  if (mBody->has_bi_direction()) writeProperty("bi_direction", mBody->bi_direction() ? 1 : 0);
  endObj();
  return BaseNode::toString();
}

pb::RosterBody* RosterBody::clone() const { return new pb::RosterBody(*mBody); }

pb::RosterBody* RosterBody::pb() const { return mBody.get(); }

}  // namespace protocol
}  // namespace quorvex

/*
 * Wraps one wire message and keeps no second copy of its values, so whatever a setter or a parse
 * changes shows at once in the getters, the serialized bytes, the text form and a clone. Absent
 * fields are handled on reading: some getters test presence and substitute a value, the others
 * pass on the wire's default. Enumeration setters check the number before casting it and drop a
 * bad one without telling the caller.
 */
#include "ConferenceBody.h"

#include "WireParse.h"

namespace quorvex {
namespace protocol {

namespace {

// What a body built by this node carries unless told otherwise, and what an absent field
// reads as.
constexpr int kDefaultRouteFlag = 1;

}  // namespace

// Writes the flag as a real field, so it is serialized and printed. The fallback in routeFlag()
// only affects what a reader sees.
ConferenceBody::ConferenceBody() : mBody(new pb::ConferenceBody) {
  mBody->set_route_flag(kDefaultRouteFlag);
}

// Delegating first puts route_flag in place. An operation outside the enumeration is dropped by
// the setter, leaving a body whose operation() reads -1.
ConferenceBody::ConferenceBody(Operation operation) : ConferenceBody() { setOperation(operation); }

ConferenceBody::~ConferenceBody() = default;

// After parsing bytes without a route_flag, routeFlag() still answers 1, but serializing again
// writes no such field.
bool ConferenceBody::parseFromString(const std::string& bytes) {
  return parseReplacing(*mBody, bytes);
}

std::string ConferenceBody::serialize2String() const { return mBody->SerializeAsString(); }

// The reference points into the wire message, as with the other string getters that return one:
// copy the text if it must outlive a later setter, a parse or this node.
const std::string& ConferenceBody::sessionId() const { return mBody->session_id(); }

void ConferenceBody::setSessionId(const std::string& sessionId) {
  mBody->set_session_id(sessionId);
}

// -1 keeps an absent operation apart from JOIN, which is 0.
int ConferenceBody::operation() const { return mBody->has_operation() ? mBody->operation() : -1; }

void ConferenceBody::setOperation(Operation operation) {
  if (!pb::ConferenceBody_Operation_IsValid(operation)) return;
  mBody->set_operation(static_cast<pb::ConferenceBody_Operation>(operation));
}

const std::string& ConferenceBody::conferenceId() const { return mBody->conference_id(); }

void ConferenceBody::setConferenceId(const std::string& conferenceId) {
  mBody->set_conference_id(conferenceId);
}

int ConferenceBody::type() const { return mBody->has_type() ? mBody->type() : -1; }

// Once video is stored this setter cannot take it back: after setType(1), setType(0) returns early
// and type() still reads 1.
void ConferenceBody::setType(int type) {
  // Voice is what an absent type means; only video is ever written.
  if (type <= 0 || !pb::ConferenceBody_Type_IsValid(type)) return;
  mBody->set_type(static_cast<pb::ConferenceBody_Type>(type));
}

const std::string& ConferenceBody::peerName() const { return mBody->peer_name(); }

void ConferenceBody::setPeerName(const std::string& peerName) { mBody->set_peer_name(peerName); }

const std::string& ConferenceBody::content() const { return mBody->content(); }

void ConferenceBody::setContent(const std::string& content) { mBody->set_content(content); }

const std::string& ConferenceBody::network() const { return mBody->network(); }

void ConferenceBody::setNetwork(const std::string& network) { mBody->set_network(network); }

const std::string& ConferenceBody::version() const { return mBody->version(); }

void ConferenceBody::setVersion(const std::string& version) { mBody->set_version(version); }

// The cast relies on both enumerations sharing their numbers. An absent identity looks like CALLER
// (0); only the wire's has_identity() tells them apart.
ConferenceBody::Identity ConferenceBody::identity() const {
  return static_cast<Identity>(mBody->identity());
}

void ConferenceBody::setIdentity(Identity identity) {
  if (!pb::ConferenceBody_Identity_IsValid(identity)) return;
  mBody->set_identity(static_cast<pb::ConferenceBody_Identity>(identity));
}

const std::string& ConferenceBody::duration() const { return mBody->duration(); }

void ConferenceBody::setDuration(const std::string& duration) { mBody->set_duration(duration); }

// An absent reason reads as HANGUP, so check operation() or the field's presence before treating
// it as a real ending.
ConferenceBody::EndReason ConferenceBody::endReason() const {
  return static_cast<EndReason>(mBody->end_reason());
}

void ConferenceBody::setEndReason(EndReason endReason) {
  if (!pb::ConferenceBody_EndReason_IsValid(endReason)) return;
  mBody->set_end_reason(static_cast<pb::ConferenceBody_EndReason>(endReason));
}

// No setter fills the status: it comes from parsed bytes or from writes through pb().
int ConferenceBody::errorCode() const {
  return mBody->has_status() ? mBody->status().error_code() : 0;
}

bool ConferenceBody::isDirect() const { return mBody->has_is_direct() ? mBody->is_direct() : true; }

void ConferenceBody::setIsDirect(bool isDirect) { mBody->set_is_direct(isDirect); }

ConferenceBody::StreamControlType ConferenceBody::controlType() const {
  return static_cast<StreamControlType>(mBody->control_type());
}

void ConferenceBody::setControlType(StreamControlType controlType) {
  if (!pb::ConferenceBody_StreamControlType_IsValid(controlType)) return;
  mBody->set_control_type(static_cast<pb::ConferenceBody_StreamControlType>(controlType));
}

int ConferenceBody::routeFlag() const {
  return mBody->has_route_flag() ? mBody->route_flag() : kDefaultRouteFlag;
}

void ConferenceBody::setRouteFlag(int routeFlag) { mBody->set_route_flag(routeFlag); }

std::string ConferenceBody::routeKey() const { return mBody->route_key(); }

void ConferenceBody::setRouteKey(const std::string& routeKey) { mBody->set_route_key(routeKey); }

// Tests presence on the wire message instead of calling the getters, so substituted values such as
// type -1 or is_direct true are never printed as if they had been sent.
std::string ConferenceBody::toString() {
  const pb::ConferenceBody& wire = *mBody;
  startObj();
  if (wire.has_session_id()) writeProperty("session_id", wire.session_id());
  if (wire.has_operation()) {
    writeProperty("operation", pb::ConferenceBody_Operation_Name(wire.operation()));
  }
  if (wire.has_conference_id()) writeProperty("conference_id", wire.conference_id());
  if (wire.has_type()) writeProperty("type", pb::ConferenceBody_Type_Name(wire.type()));
  if (wire.has_peer_name()) writeProperty("peer_name", wire.peer_name());
  if (wire.has_network()) writeProperty("network", wire.network());
  if (wire.has_version()) writeProperty("version", wire.version());
  if (wire.has_route_flag()) writeProperty("route_flag", static_cast<int>(wire.route_flag()));
  if (wire.has_route_key()) writeProperty("route_key", wire.route_key());
  if (wire.has_identity()) {
    writeProperty("identity", pb::ConferenceBody_Identity_Name(wire.identity()));
  }
  if (wire.has_duration()) writeProperty("duration", wire.duration());
  if (wire.has_content()) writeProperty("content", wire.content());
  if (wire.has_end_reason()) {
    writeProperty("end_reason", pb::ConferenceBody_EndReason_Name(wire.end_reason()));
  }
  // The nested object needs its name set before it is opened, and its own endObj() before the next
  // field. A status without a code prints as an empty object.
  if (wire.has_status()) {
    setProperty("status");
    startObj();
    if (wire.status().has_error_code()) {
      writeProperty("error_code", static_cast<int>(wire.status().error_code()));
    }
    endObj();
  }
  if (wire.has_is_direct()) writeProperty("is_direct", wire.is_direct());
  if (wire.has_control_type()) {
    writeProperty("control_type", pb::ConferenceBody_StreamControlType_Name(wire.control_type()));
  }
  endObj();
  return BaseNode::toString();
}

pb::ConferenceBody* ConferenceBody::clone() const { return new pb::ConferenceBody(*mBody); }

// Const covers only the node: the caller can change the message, bypassing the setters' checks.
// Parsing refills the same message, so the pointer stays usable afterwards.
pb::ConferenceBody* ConferenceBody::pb() const { return mBody.get(); }

}  // namespace protocol
}  // namespace quorvex

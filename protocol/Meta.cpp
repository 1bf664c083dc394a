/*
 * Holds the envelope common to the typed items: identifier, addresses, namespace, route and an
 * opaque payload, all kept in one wire message. A new item draws its identifier from a
 * process-wide counter under a shared lock, while a wrapped one keeps what it arrived with. The
 * payload stays as bytes here; only the dump decodes it, choosing the body type by namespace.
 */
#include "Meta.h"

#include <cstdint>
#include <ctime>

#include "MUCBody.h"
#include "MessageBody.h"
#include "MutexGuard.h"
#include "RosterBody.h"
#include "StatisticsBody.h"

namespace quorvex {
namespace protocol {

namespace {

// Both guarded by Meta::lock.
unsigned long long gIdCounter = 1;
unsigned long long gIdTag = 0;  // 0: not made yet

// The counter restarts with every process, so identifiers of two runs overlap; the tag
// sets them apart in their low byte. Its high four bits come from where the counter sits
// in memory, its low four bits from the clock.
unsigned long long makeIdTag() {
  const auto address = reinterpret_cast<std::uintptr_t>(&gIdCounter);
  const auto seconds = static_cast<unsigned long long>(std::time(nullptr));
  // With an address ending in 0xA8 and a clock value ending in hex digit 5, the tag is 0xA0 | 0x05
  // = 0xA5.
  return (address & 0xF0) | (seconds & 0x0F);
}

// Works for a body type that has a default constructor, parseFromString and toString; the decoded
// body lives only for this call.
template <class Body>
std::string dumpOfBody(const std::string& bytes) {
  Body body;
  // Bytes that do not parse print as the empty body: the dump never fails.
  body.parseFromString(bytes);
  return body.toString();
}

}  // namespace

util::Mutex Meta::lock;

Meta::Meta(NameSpace ns) : mMeta(new pb::Meta) {
  // An unknown namespace is left off the wire, and nameSpace() then returns -1.
  if (pb::Meta_NameSpace_IsValid(ns)) mMeta->set_ns(static_cast<pb::Meta_NameSpace>(ns));
  mMeta->set_id(generateId());
}

Meta::Meta(const pb::Meta& meta) : mMeta(new pb::Meta(meta)) {}

Meta::~Meta() = default;

unsigned long long Meta::generateId() {
  // Covers the tag as well as the counter, so two threads can neither draw the same count nor both
  // make the tag.
  util::MutexGuard guard(lock);
  if (gIdTag == 0) gIdTag = makeIdTag();
  // The shift frees the low byte for the tag: counter 1 with tag 0xA5 gives 0x1A5, or 421, and the
  // next identifier is 0x2A5, or 677.
  const unsigned long long id = (gIdCounter << 8) | gIdTag;
  ++gIdCounter;
  return id;
}

int Meta::nameSpace() const { return mMeta->has_ns() ? mMeta->ns() : -1; }

unsigned long long Meta::metaId() const { return mMeta->id(); }

void Meta::setMetaId(unsigned long long id) { mMeta->set_id(id); }

JID Meta::from() const { return JID(mMeta->from()); }

// The meta takes ownership of the clone, so the caller's JID stays independent of it.
void Meta::setFrom(const JID& from) { mMeta->set_allocated_from(from.clone()); }

JID Meta::to() const { return JID(mMeta->to()); }

void Meta::setTo(const JID& to) { mMeta->set_allocated_to(to.clone()); }

unsigned long long Meta::timestamp() const { return mMeta->timestamp(); }

const std::string& Meta::payload() const { return mMeta->payload(); }

void Meta::setPayload(const std::string& payload) { mMeta->set_payload(payload); }

void Meta::clearPayload() { mMeta->clear_payload(); }

Meta::RouteType Meta::routeType() const {
  return mMeta->has_routetype() ? static_cast<RouteType>(mMeta->routetype()) : ROUTE_NORMAL;
}

void Meta::setRouteType(RouteType routeType) {
  // An unknown route is ignored and the earlier one stays in force.
  if (!pb::Meta_RouteType_IsValid(routeType)) return;
  mMeta->set_routetype(static_cast<pb::Meta_RouteType>(routeType));
}

std::string Meta::serialize2String() const { return mMeta->SerializeAsString(); }

pb::Meta* Meta::pb() const { return mMeta.get(); }

pb::Meta* Meta::clone() const { return new pb::Meta(*mMeta); }

std::string Meta::toString() {
  startObj();
  if (mMeta->has_id()) writeProperty("id", static_cast<unsigned long long>(mMeta->id()));
  if (mMeta->has_from()) writeProperty("from", from().toString());
  if (mMeta->has_to()) writeProperty("to", to().toString());
  if (mMeta->has_timestamp()) {
    writeProperty("timestamp", static_cast<long long>(mMeta->timestamp()));
  }
  if (mMeta->has_ns()) writeProperty("ns", pb::Meta_NameSpace_Name(mMeta->ns()));
  if (mMeta->has_payload()) writeProperty("payload", payloadToString());
  if (mMeta->has_routetype()) writeProperty("routeType", static_cast<int>(mMeta->routetype()));
  endObj();
  return BaseNode::toString();
}

std::string Meta::payloadToString() {
  if (!mMeta->has_payload()) return std::string();
  // Decodes the stored bytes afresh, so the dump shows what would be sent. Other namespaces, and
  // an absent one read as -1, give an empty text.
  switch (nameSpace()) {
    case STATISTIC:
      return dumpOfBody<StatisticsBody>(payload());
    case CHAT:
      return dumpOfBody<MessageBody>(payload());
    case MUC:
      return dumpOfBody<MUCBody>(payload());
    case ROSTER:
      return dumpOfBody<RosterBody>(payload());
    default:
      return std::string();
  }
}

}  // namespace protocol
}  // namespace quorvex

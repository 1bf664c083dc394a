/*
 * Builds the protobuf messages a test server sends, from the inside out: a body is filled first,
 * then serialised into the payload of a meta. The chat, roster, MUC and statistics builders all
 * end in meta(), which decides which envelope fields are present. Chat takes two calls, a body
 * builder and then chatMeta(), so a test can alter the body in between.
 */
#include "FakeWire.h"

#include <chrono>

namespace quorvex {
namespace test {
namespace wire {

unsigned long long serverTimeMs() {
  return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
}

pb::JID jid(const std::string& name, const std::string& domain, const std::string& resource,
            const std::string& appKey) {
  pb::JID address;
  if (!appKey.empty()) address.set_app_key(appKey);
  if (!name.empty()) address.set_name(name);
  if (!domain.empty()) address.set_domain(domain);
  if (!resource.empty()) address.set_client_resource(resource);
  return address;
}

pb::Meta meta(pb::Meta_NameSpace ns, const google::protobuf::MessageLite* body,
              unsigned long long id, const pb::JID& from, const pb::JID& to) {
  pb::Meta item;
  item.set_id(id);
  // A JID with no field set serialises to zero bytes, so the default arguments leave the address
  // absent. Assigning through mutable_from() regardless would mark it present, though empty.
  if (from.ByteSizeLong() > 0) *item.mutable_from() = from;
  if (to.ByteSizeLong() > 0) *item.mutable_to() = to;
  item.set_ns(ns);
  // The bytes are taken now: later changes to the body do not reach the meta.
  if (body) item.set_payload(body->SerializeAsString());
  return item;
}

namespace {

// Adds exactly one content entry with only its type set; the callers complete it through
// mutable_contents(0).
pb::MessageBody bodyWith(pb::MessageBody_Type type, const pb::JID& from, const pb::JID& to,
                         pb::MessageBody_Content_Type contentType) {
  pb::MessageBody body;
  body.set_type(type);
  *body.mutable_from() = from;
  *body.mutable_to() = to;
  body.add_contents()->set_type(contentType);
  return body;
}

}  // namespace

pb::MessageBody textBody(pb::MessageBody_Type type, const pb::JID& from, const pb::JID& to,
                         const std::string& text) {
  pb::MessageBody body = bodyWith(type, from, to, pb::MessageBody_Content_Type_TEXT);
  body.mutable_contents(0)->set_text(text);
  return body;
}

pb::MessageBody commandBody(pb::MessageBody_Type type, const pb::JID& from, const pb::JID& to,
                            const std::string& action) {
  pb::MessageBody body = bodyWith(type, from, to, pb::MessageBody_Content_Type_COMMAND);
  body.mutable_contents(0)->set_action(action);
  return body;
}

pb::MessageBody referenceBody(pb::MessageBody_Type type, const pb::JID& from, const pb::JID& to,
                              unsigned long long messageId) {
  // Unlike bodyWith(), this adds no content entry; the id alone carries the reference.
  pb::MessageBody body;
  body.set_type(type);
  *body.mutable_from() = from;
  *body.mutable_to() = to;
  body.set_ack_message_id(messageId);
  return body;
}

pb::Meta chatMeta(const pb::MessageBody& body, unsigned long long id) {
  // The envelope repeats the body's own addresses, so the two agree; an empty one is left out of
  // the envelope.
  return meta(pb::Meta_NameSpace_CHAT, &body, id, body.from(), body.to());
}

pb::Meta rosterMeta(pb::RosterBody_Operation operation, const pb::JID& from,
                    const std::vector<pb::JID>& to, unsigned long long id,
                    const std::string& rosterVersion) {
  pb::RosterBody body;
  body.set_operation(operation);
  *body.mutable_from() = from;
  for (const pb::JID& user : to) *body.add_to() = user;
  if (!rosterVersion.empty()) body.set_roster_ver(rosterVersion);
  // The users are listed only in the body; the envelope gets no recipient.
  return meta(pb::Meta_NameSpace_ROSTER, &body, id, from);
}

pb::Meta mucMeta(pb::MUCBody_Operation operation, const pb::JID& muc, const pb::JID& from,
                 const std::vector<pb::JID>& to, unsigned long long id) {
  pb::MUCBody body;
  *body.mutable_muc_id() = muc;
  body.set_operation(operation);
  *body.mutable_from() = from;
  for (const pb::JID& user : to) *body.add_to() = user;
  // The envelope is addressed to the MUC itself, while the users stay in the body's list.
  return meta(pb::Meta_NameSpace_MUC, &body, id, from, muc);
}

pb::Meta statisticsMeta(int operation, unsigned long long id, const std::string& location) {
  pb::StatisticsBody body;
  // 0 passes this test and is set; -1 leaves the field absent.
  if (operation >= 0) body.set_operation(static_cast<pb::StatisticsBody_Operation>(operation));
  if (!location.empty()) body.set_location(location);
  return meta(pb::Meta_NameSpace_STATISTIC, &body, id);
}

}  // namespace wire
}  // namespace test
}  // namespace quorvex

#include "RosterMeta.h"

#include "QVConstants.h"

namespace quorvex {
namespace protocol {

namespace {

// The receiver of every contact operation: the chat domain and nothing else.
JID rosterTarget() {
  JID target("");
  target.setDomain(DEFAULT_CHAT_DOMAIN);
  return target;
}

// The users go into the body before the meta serialises it into the payload.
RosterBody* withUsers(RosterBody* body, const std::vector<JID>& users) {
  if (body) {
    for (const JID& user : users) body->addTo(user);
  }
  return body;
}

}  // namespace

RosterMeta::RosterMeta(const pb::Meta& meta) : BodyMeta(meta) {}

RosterMeta::RosterMeta(const std::vector<JID>& users, RosterBody* body)
    : BodyMeta(rosterTarget(), withUsers(body, users)) {}

RosterMeta::~RosterMeta() = default;

void RosterMeta::setRosterId(unsigned long long id) { setMetaId(id); }

unsigned long long RosterMeta::rosterId() const { return metaId(); }

void RosterMeta::setRosterBody(RosterBody* body) { replaceBody(body); }

RosterBody* RosterMeta::rosterBody() const { return heldBody(); }

}  // namespace protocol
}  // namespace quorvex

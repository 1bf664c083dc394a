// The CONFERENCE item: one call-signalling step, the meta paired with its decoded
// ConferenceBody. It completes the set of typed metas, one per namespace; the chat client
// ignores received CONFERENCE items and nothing else builds them.
//
// Unlike a contact operation, a conference is addressed to the receiver its builder names.
// Ownership and payload as every typed meta (see BodyMeta); there is no way to replace the
// body once built. A received CONFERENCE item without a payload has a body with no fields;
// one whose payload does not parse has none.
//
// A copy has its own body, decoded afresh from the payload, exactly when the original has
// one: copying a conference without a body gives a copy without a body.
//
// No lock: one thread at a time.
#ifndef QUORVEX_PROTOCOL_CONFERENCE_H
#define QUORVEX_PROTOCOL_CONFERENCE_H

#include "BodyMeta.h"
#include "ConferenceBody.h"
#include "JID.h"

namespace quorvex {
namespace protocol {

class Conference : public BodyMeta<ConferenceBody, Meta::CONFERENCE> {
 public:
  // Wraps a copy of a received item; a body only for a CONFERENCE item whose payload parses.
  explicit Conference(const pb::Meta& meta);
  // A new outgoing item to `to`; takes over `body` (null: no payload).
  Conference(const JID& to, ConferenceBody* body);
  Conference(const Conference& other);
  Conference& operator=(const Conference&) = delete;
  ~Conference() override;

  // Borrowed; null when the item has none.
  ConferenceBody* conferenceBody() const;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONFERENCE_H

// The ROSTER item: one contact operation (asking for the contact or block list, adding,
// removing, accepting, declining, blocking, unblocking, or an invited user's answer), the
// meta paired with its decoded RosterBody.
//
// Contact operations are addressed to the chat domain itself: an outgoing item's receiver
// holds only the service's default chat domain, and the users concerned travel in the
// body's `to` list. No sender, timestamp or route type is set on an outgoing item.
//
// Ownership and payload as every typed meta (see BodyMeta). A received ROSTER item with an
// empty payload has a body with no fields; one whose payload does not parse has none, so
// readers test rosterBody() for null before reading the operation.
//
// No lock: one thread at a time (the caller of the contact operation, or the connection
// thread for a received item).
#ifndef QUORVEX_PROTOCOL_ROSTERMETA_H
#define QUORVEX_PROTOCOL_ROSTERMETA_H

#include <vector>

#include "BodyMeta.h"
#include "JID.h"
#include "RosterBody.h"

namespace quorvex {
namespace protocol {

class RosterMeta : public BodyMeta<RosterBody, Meta::ROSTER> {
 public:
  // Wraps a copy of a received item; a body only for a ROSTER item whose payload parses.
  explicit RosterMeta(const pb::Meta& meta);
  // A new outgoing operation on `users`, appended in order to `body`, which the meta takes
  // over. A null body gives an item without payload, whatever `users` holds.
  RosterMeta(const std::vector<JID>& users, RosterBody* body);
  ~RosterMeta() override;

  void setRosterId(unsigned long long id);
  unsigned long long rosterId() const;
  // Takes over `body`; null removes the body and the payload. Setting the body already held
  // rewrites the payload from it (users added to it since included).
  void setRosterBody(RosterBody* body);
  // Borrowed; null when the item has none.
  RosterBody* rosterBody() const;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_ROSTERMETA_H

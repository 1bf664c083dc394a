// The MUC item: one group or chat-room operation, the meta paired with its decoded MUCBody.
// The chat client builds one from every received MUC item and hands body() to the group
// and chat-room handlers; the building side exists for completeness, since the system's own
// group and chat-room changes go over REST.
//
// The meta tells groups and chat rooms apart no more than it picks a domain: the receiver
// is the JID its builder gives, and inside the body muc_id names the group or room and
// is_chatroom marks a room. No sender is set on an outgoing item.
//
// Ownership and payload as every typed meta (see BodyMeta). A received MUC item without a
// payload has a body with no fields (operation -1); one whose payload does not parse has
// none. Handlers must not keep the body past their call.
//
// No lock: built, read and destroyed on the connection thread within one dispatch.
#ifndef QUORVEX_PROTOCOL_MUCMETA_H
#define QUORVEX_PROTOCOL_MUCMETA_H

#include "BodyMeta.h"
#include "JID.h"
#include "MUCBody.h"

namespace quorvex {
namespace protocol {

class MUCMeta : public BodyMeta<MUCBody, Meta::MUC> {
 public:
  // Wraps a copy of a received item; a body only for a MUC item whose payload parses.
  explicit MUCMeta(const pb::Meta& meta);
  // A new outgoing item to `to`; takes over `body` (null: no payload).
  MUCMeta(const JID& to, MUCBody* body);
  ~MUCMeta() override;

  // Takes over `body`; null removes the body and the payload. Setting the body already held
  // rewrites the payload from it.
  void setBody(MUCBody* body);
  // Borrowed; null when the item has no usable body.
  MUCBody* body() const;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MUCMETA_H

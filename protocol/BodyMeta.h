// The common shape of the typed metas (chat message, group and chat-room operation, contact
// operation, call signalling): a Meta of one namespace that owns the decoded body of that
// namespace and keeps its payload equal to the body's serialisation whenever it is given a
// body.
//
// - A received item has a body exactly when its namespace is the meta's own and its payload
//   parses (an absent payload parses as the empty body); otherwise it has none and keeps
//   its payload untouched.
// - An outgoing item gets a generated identifier, the receiver it is given and, with a
//   body, that body's serialisation as payload.
// - The payload is the body as it was when it was set: later changes to the body reach it
//   only when the body is set again (replaceBody with the same body refreshes it).
//
// Body is a node class with a default constructor, a bool parseFromString, a
// serialize2String and a toString. The meta deletes its body with itself; holders of the
// pointer must not keep it past the meta.
//
// No lock: a meta belongs to one thread at a time, as every node.
#ifndef QUORVEX_PROTOCOL_BODYMETA_H
#define QUORVEX_PROTOCOL_BODYMETA_H

#include <memory>
#include <string>

#include "JID.h"
#include "Meta.h"

namespace quorvex {
namespace protocol {

template <class Body, Meta::NameSpace kNameSpace>
class BodyMeta : public Meta {
 public:
  // The body's dump; empty without a body.
  std::string payloadToString() override { return mBody ? mBody->toString() : std::string(); }

 protected:
  // Wraps a copy of a received item and, when `decode` is set, decodes its body.
  explicit BodyMeta(const pb::Meta& meta, bool decode = true) : Meta(meta) {
    if (decode) decodeBody();
  }

  // A new outgoing item to `to`; takes over `body`, which may be null (no payload then).
  BodyMeta(const JID& to, Body* body) : Meta(kNameSpace), mBody(body) {
    setTo(to);
    if (mBody) setPayload(mBody->serialize2String());
  }

  ~BodyMeta() override = default;

  // Owned here; null when the meta carries none.
  Body* heldBody() const { return mBody.get(); }

  // Takes over `body` (null allowed). Another body than the one held deletes the old one
  // and its payload first; the same body only refreshes the payload from it.
  void replaceBody(Body* body) {
    if (mBody.get() != body) {
      if (mBody) clearPayload();
      mBody.reset(body);
    }
    if (mBody) setPayload(mBody->serialize2String());
  }

 private:
  void decodeBody() {
    if (nameSpace() != kNameSpace) return;
    std::unique_ptr<Body> body(new Body);
    if (body->parseFromString(payload())) mBody = std::move(body);
  }

  std::unique_ptr<Body> mBody;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_BODYMETA_H

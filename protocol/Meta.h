// One synchronised item of the message-server protocol: what the client uploads inside a
// sync request and what the server delivers, in pages, inside a sync answer. It carries an
// identifier, a sender and a receiver, the server's timestamp, a namespace naming the kind
// of body in the payload, the payload itself (the serialised body) and a route type.
//
// A Meta owns one wire pb::Meta for its whole life and has no other state. The typed
// metas (chat message, group, contact, conference and statistics items) derive from it,
// build outgoing items through the protected Meta(NameSpace), own the decoded body of
// their namespace and override only payloadToString(); toString() is the same for all.
//
// Identifiers: generateId() hands out process-unique numbers, (counter << 8) | tag, where
// the counter starts at 1 and the tag (one byte, made at the first call) is the same for
// every identifier of the process. Identifiers rise by 256 and are not persisted.
//
// Absent fields read as 0, an empty JID or text, ROUTE_NORMAL, and the namespace as -1; a
// namespace or route number the wire schema does not know reads as absent.
//
// Thread safety: generateId() may be called from any thread at once. A Meta object belongs
// to one thread at a time (its builder, or the connection thread for received items).
#ifndef QUORVEX_PROTOCOL_META_H
#define QUORVEX_PROTOCOL_META_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "JID.h"
#include "Mutex.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class Meta : public BaseNode {
 public:
  // The wire enumeration's numbers; each names the body its payload holds.
  enum NameSpace : int {
    STATISTIC = 0,  // StatisticsBody
    CHAT = 1,       // MessageBody
    MUC = 2,        // MUCBody
    ROSTER = 3,     // RosterBody
    CONFERENCE = 4  // the conference body
  };

  enum RouteType : int {
    ROUTE_NORMAL = 0,      // to every device of the receiver; also what an absent field means
    ROUTE_ONLINE_ONLY = 1  // only to the receiver's devices online now
  };

  // Wraps a deep copy of a received item; no identifier is generated.
  explicit Meta(const pb::Meta& meta);
  Meta(const Meta&) = delete;
  Meta& operator=(const Meta&) = delete;
  ~Meta() override;

  static unsigned long long generateId();

  // -1 when the item has no namespace.
  int nameSpace() const;
  unsigned long long metaId() const;
  // Imposes an identifier of the caller's own in place of the generated one.
  void setMetaId(unsigned long long id);
  // New JIDs built from the wire fields.
  JID from() const;
  void setFrom(const JID& from);
  JID to() const;
  void setTo(const JID& to);
  // Milliseconds since the epoch on the server's clock; only the server sets it.
  unsigned long long timestamp() const;
  // The serialised body; empty when absent. Valid until the payload is set or cleared.
  const std::string& payload() const;
  void setPayload(const std::string& payload);
  void clearPayload();
  RouteType routeType() const;
  // A number outside the enumeration is ignored.
  void setRouteType(RouteType routeType);

  std::string serialize2String() const;
  // The wire item itself, borrowed for the life of this node.
  pb::Meta* pb() const;
  // A new deep copy of the wire item, owned by the caller.
  pb::Meta* clone() const;

  // "{ id : 4865, from : ..., to : ..., timestamp : ..., ns : CHAT, payload : { ... },
  // routeType : 1 }", present fields only; the payload as payloadToString() gives it.
  std::string toString() final;
  // The dump of the payload decoded by namespace (STATISTIC, CHAT, MUC and ROSTER; empty
  // for CONFERENCE, no namespace or no payload). The typed metas print their own body.
  virtual std::string payloadToString();

 protected:
  // A new outgoing item of the namespace with a generated identifier; nothing else set.
  explicit Meta(NameSpace ns);

 private:
  // Serialises the identifier counter and tag. Constructed during static initialisation:
  // generateId() must not be called from another static initialiser.
  static util::Mutex lock;

  std::unique_ptr<pb::Meta> mMeta;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_META_H

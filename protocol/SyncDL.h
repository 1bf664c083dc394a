// A sync answer, the server's half of synchronisation (the payload of a SYNC frame): the
// acknowledgement of one meta the client delivered (metaId() not 0, with the identifier the
// server keeps it under and the server's time), or one page of a queue's items with the key
// of the next page and whether the page ends the queue.
//
// The node owns one wire pb::CommSyncDL, and a Status once it was read from an answer that
// carries one. Reading is all or nothing: bytes that are not one whole wire answer leave the
// node empty (no items, no status, every number 0) and isValid() false, so the frame parser
// can report a truncated answer instead of dispatching it as an empty one.
//
// Absent fields read as 0, false, the empty JID or no items.
//
// No lock: built, read and destroyed on the connection thread within one dispatch; handlers
// copy what they keep.
#ifndef QUORVEX_PROTOCOL_SYNCDL_H
#define QUORVEX_PROTOCOL_SYNCDL_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "Meta.h"
#include "Status.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class SyncDL : public BaseNode {
 public:
  // Reads the payload of a received SYNC frame; see isValid().
  explicit SyncDL(const std::string& bytes);
  // An answer holding one item, a copy of the meta, and no status.
  explicit SyncDL(const Meta& meta);
  SyncDL(const SyncDL&) = delete;
  SyncDL& operator=(const SyncDL&) = delete;
  ~SyncDL() override;

  // False only for a node read from bytes that are not one whole wire answer.
  bool isValid() const;

  // The server's result; null when the answer carries none. Owned here.
  Status* status() const;
  // Not 0: this answer acknowledges the delivered meta of that identifier.
  unsigned long long metaId() const;
  unsigned long long serverId() const;
  // Not 0: ask for the next page of the same queue with this key.
  unsigned long long nextKey() const;
  bool isLast() const;
  // The wire queue, the empty JID when absent; wrap it in a JID to read it.
  const pb::JID& queue() const;
  int metaSize() const;
  // The item at `index` (0 to metaSize() - 1), wrapped by the caller in the meta of its
  // namespace; an index outside the page gives an empty meta.
  const pb::Meta& meta(int index) const;
  // Milliseconds since the epoch on the server's clock.
  unsigned long long serverTime() const;
  bool isRoam() const;

  std::string serialize2String() const;
  // The wire answer itself, borrowed for the life of this node.
  pb::CommSyncDL* pb() const;

  // "{ status : { ... }, meta_id : 1, server_id : 2, metas : [ { id : 3, ... } ],
  // next_key : 4, queue : abc, is_last : true, timestamp : 5, is_roam : false }", present
  // fields only, items in wire order.
  std::string toString() override;

 private:
  std::unique_ptr<pb::CommSyncDL> mSync;
  std::unique_ptr<Status> mStatus;  // null unless the answer carries a status
  bool mValid = true;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_SYNCDL_H

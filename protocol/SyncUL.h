// A sync request, the client's half of synchronisation (the payload of a SYNC frame): it
// delivers one meta the client built, asks for a page of one of its queues on the server,
// or asks for a page of history.
//
// The node owns one wire pb::CommSyncUL, filled once by its constructor from copies of what
// it is given: changing or destroying the meta or the JID afterwards does not change it.
// A key of 0 means "from the start of the queue" and is not written.
//
// No lock: built, serialised, logged and destroyed on the thread that sends it.
#ifndef QUORVEX_PROTOCOL_SYNCUL_H
#define QUORVEX_PROTOCOL_SYNCUL_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "JID.h"
#include "Meta.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class SyncUL : public BaseNode {
 public:
  // Delivers the meta: a copy of it and nothing else.
  explicit SyncUL(const Meta& meta);
  // Asks for the page of `queue` that starts at `key`.
  SyncUL(const JID& queue, unsigned long long key);
  // Asks for a page of history: the meta carries the request, `key` is where the page
  // starts and `lastFullRoamKey` the last complete page the caller holds (0: none).
  SyncUL(const Meta& meta, const JID& queue, unsigned long long key,
         unsigned long long lastFullRoamKey);
  SyncUL(const SyncUL&) = delete;
  SyncUL& operator=(const SyncUL&) = delete;
  ~SyncUL() override;

  std::string serialize2String() const;
  // The wire request itself, borrowed for the life of this node.
  pb::CommSyncUL* pb() const;

  // "{ meta : { id : 4865, ... }, key : 300, queue : abc, is_roam : true,
  // last_full_roam_key : 9 }", present fields only.
  std::string toString() override;

 private:
  std::unique_ptr<pb::CommSyncUL> mSync;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_SYNCUL_H

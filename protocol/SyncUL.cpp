#include "SyncUL.h"

namespace quorvex {
namespace protocol {

SyncUL::SyncUL(const Meta& meta) : mSync(new pb::CommSyncUL) {
  mSync->set_allocated_meta(meta.clone());
}

SyncUL::SyncUL(const JID& queue, unsigned long long key) : mSync(new pb::CommSyncUL) {
  if (key != 0) mSync->set_key(key);
  mSync->set_allocated_queue(queue.clone());
}

SyncUL::SyncUL(const Meta& meta, const JID& queue, unsigned long long key,
               unsigned long long lastFullRoamKey)
    : mSync(new pb::CommSyncUL) {
  mSync->set_is_roam(true);
  mSync->set_allocated_meta(meta.clone());
  mSync->set_allocated_queue(queue.clone());
  if (key != 0) mSync->set_key(key);
  if (lastFullRoamKey != 0) mSync->set_last_full_roam_key(lastFullRoamKey);
}

SyncUL::~SyncUL() = default;

std::string SyncUL::serialize2String() const { return mSync->SerializeAsString(); }

pb::CommSyncUL* SyncUL::pb() const { return mSync.get(); }

std::string SyncUL::toString() {
  startObj();
  // A plain Meta, so the payload prints through the namespace decoding of every meta.
  if (mSync->has_meta()) writeProperty("meta", Meta(mSync->meta()).toString());
  if (mSync->has_key()) writeProperty("key", static_cast<unsigned long long>(mSync->key()));
  if (mSync->has_queue()) writeProperty("queue", JID(mSync->queue()).toString());
  if (mSync->has_is_roam()) writeProperty("is_roam", mSync->is_roam());
  if (mSync->has_last_full_roam_key()) {
    writeProperty("last_full_roam_key",
                  static_cast<unsigned long long>(mSync->last_full_roam_key()));
  }
  endObj();
  return BaseNode::toString();
}

}  // namespace protocol
}  // namespace quorvex

#include "SyncDL.h"

#include "JID.h"
#include "WireParse.h"

namespace quorvex {
namespace protocol {

SyncDL::SyncDL(const std::string& bytes) : mSync(new pb::CommSyncDL) {
  mValid = parseReplacing(*mSync, bytes);
  if (mSync->has_status()) mStatus.reset(new Status(mSync->status()));
}

SyncDL::SyncDL(const Meta& meta) : mSync(new pb::CommSyncDL) {
  mSync->add_metas()->CopyFrom(*meta.pb());
}

SyncDL::~SyncDL() = default;

bool SyncDL::isValid() const { return mValid; }

Status* SyncDL::status() const { return mStatus.get(); }

unsigned long long SyncDL::metaId() const { return mSync->meta_id(); }

unsigned long long SyncDL::serverId() const { return mSync->server_id(); }

unsigned long long SyncDL::nextKey() const { return mSync->next_key(); }

bool SyncDL::isLast() const { return mSync->is_last(); }

const pb::JID& SyncDL::queue() const { return mSync->queue(); }

int SyncDL::metaSize() const { return mSync->metas_size(); }

const pb::Meta& SyncDL::meta(int index) const {
  if (index < 0 || index >= mSync->metas_size()) return pb::Meta::default_instance();
  return mSync->metas(index);
}

unsigned long long SyncDL::serverTime() const { return mSync->timestamp(); }

bool SyncDL::isRoam() const { return mSync->is_roam(); }

std::string SyncDL::serialize2String() const { return mSync->SerializeAsString(); }

pb::CommSyncDL* SyncDL::pb() const { return mSync.get(); }

std::string SyncDL::toString() {
  const pb::CommSyncDL& wire = *mSync;
  startObj();
  if (mStatus) writeProperty("status", mStatus->toString());
  if (wire.has_meta_id()) writeProperty("meta_id", static_cast<unsigned long long>(wire.meta_id()));
  if (wire.has_server_id()) {
    writeProperty("server_id", static_cast<unsigned long long>(wire.server_id()));
  }
  if (wire.metas_size() > 0) {
    setProperty("metas");
    startArray();
    // Plain Metas, so each payload prints through the namespace decoding of every meta.
    for (const pb::Meta& item : wire.metas()) setValue(Meta(item).toString());
    endArray();
  }
  if (wire.has_next_key()) {
    writeProperty("next_key", static_cast<unsigned long long>(wire.next_key()));
  }
  if (wire.has_queue()) writeProperty("queue", JID(wire.queue()).toString());
  if (wire.has_is_last()) writeProperty("is_last", wire.is_last());
  if (wire.has_timestamp()) {
    writeProperty("timestamp", static_cast<unsigned long long>(wire.timestamp()));
  }
  if (wire.has_is_roam()) writeProperty("is_roam", wire.is_roam());
  endObj();
  return BaseNode::toString();
}

}  // namespace protocol
}  // namespace quorvex

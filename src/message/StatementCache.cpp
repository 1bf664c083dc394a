/*
 * Keeps idle prepared statements in slots keyed by SQL text, with a use counter to choose which
 * slot to evict. slotFor moves the waiting statement out, and giveBack puts it back into the same
 * slot once it is reset.
 */
#include "StatementCache.h"

namespace quorvex {

std::shared_ptr<StatementCache::Slot> StatementCache::slotFor(
    const std::string& sql, std::unique_ptr<Statement>& waiting) {
  auto found = mSlots.find(sql);
  if (found == mSlots.end()) {
    // Evicting before the insert keeps the map within its limit: with 64 texts held, one goes and
    // the new one makes 64 again.
    if (mSlots.size() >= kCapacity) dropLeastRecentlyUsed();
    found = mSlots.emplace(sql, std::make_shared<Slot>()).first;
  }
  const std::shared_ptr<Slot>& slot = found->second;
  slot->lastUse = ++mUses;
  waiting = std::move(slot->waiting);
  return slot;
}

void StatementCache::giveBack(const std::shared_ptr<Slot>& slot,
                              std::unique_ptr<Statement> statement) {
  // Reset at once, also when it is about to be finalized: a statement standing on a row
  // keeps the file's read lock.
  statement->resetForReuse();
  // On this return the parameter still owns the statement, so leaving the method finalizes it.
  if (slot->dropped || slot->waiting) return;
  slot->waiting = std::move(statement);
}

void StatementCache::clear() {
  for (auto& entry : mSlots) {
    entry.second->dropped = true;
    entry.second->waiting.reset();
  }
  mSlots.clear();
}

void StatementCache::dropLeastRecentlyUsed() {
  auto oldest = mSlots.begin();
  for (auto entry = mSlots.begin(); entry != mSlots.end(); ++entry) {
    if (entry->second->lastUse < oldest->second->lastUse) oldest = entry;
  }
  if (oldest == mSlots.end()) return;
  oldest->second->dropped = true;
  oldest->second->waiting.reset();
  mSlots.erase(oldest);
}

}  // namespace quorvex

// The prepared statements of one Connection that are waiting to be used again, at most one
// per SQL text and at most kCapacity in all.
//
//   std::unique_ptr<Statement> statement = cache->take(sql);  // null: prepare a new one
//   ... bind, step, read ...
//   cache->giveBack(slot, std::move(statement));               // reset, kept or finalized
//
// Connection::MakeStmt is its only user: it takes a waiting statement of the text (or
// prepares one when none waits, also when the text's statement is in use right now, so a
// statement is never handed to two users at once), and the shared pointer it hands out gives
// the statement back when its last holder lets go. Given back, a statement is reset and its
// bindings are cleared at once, so none stays active (holding a read lock on the file) or
// keeps a bound value between two operations. When the cache is full, the text used least
// recently loses its statement.
//
// Ownership: the cache owns the waiting statements and finalizes them when it is cleared or
// destroyed; the Connection owns the cache by shared pointer and hands out only weak ones, so
// a statement given back after its connection is gone is simply finalized.
//
// Thread safety: none of its own, like the connection it belongs to: one thread at a time,
// under the database lock.
#ifndef QUORVEX_STATEMENTCACHE_H
#define QUORVEX_STATEMENTCACHE_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "Statement.h"

namespace quorvex {

class StatementCache {
 public:
  // Enough for every text the store runs often; a text beyond them costs one prepare.
  static constexpr size_t kCapacity = 64;

  // The place of one SQL text in the cache; shared with the statements handed out for it, so
  // that one given back after its text was dropped knows it.
  struct Slot {
    std::unique_ptr<Statement> waiting;
    uint64_t lastUse = 0;
    bool dropped = false;
  };

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The slot of the text (made when missing) and, when one waits there, its statement.
  std::shared_ptr<Slot> slotFor(const std::string& sql, std::unique_ptr<Statement>& waiting);
  // Resets the statement and keeps it in its slot, unless the slot was dropped or holds a
  // statement already (the other one of a nested use); then it is finalized.
  void giveBack(const std::shared_ptr<Slot>& slot, std::unique_ptr<Statement> statement);
  // Finalizes every waiting statement.
  void clear();

  size_t size() const { return mSlots.size(); }

 private:
  void dropLeastRecentlyUsed();

  std::unordered_map<std::string, std::shared_ptr<Slot>> mSlots;
  uint64_t mUses = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_STATEMENTCACHE_H

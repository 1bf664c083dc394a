#include "QVNListenerStore.h"

#include <algorithm>
#include <utility>

namespace quorvex {

void QVNListenerStore::hold(const void* owner, const void* listener, Napi::Object script,
                            std::shared_ptr<void> part) {
  for (const Entry& entry : mEntries) {
    if (entry.owner == owner && entry.listener == listener) return;
  }
  mEntries.push_back(Entry{owner, listener, Napi::Persistent(script), std::move(part)});
}

bool QVNListenerStore::release(const void* owner, const void* listener) {
  const auto found = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& entry) {
    return entry.owner == owner && entry.listener == listener;
  });
  if (found == mEntries.end()) return false;
  mEntries.erase(found);
  return true;
}

void QVNListenerStore::releaseAll(const void* owner) {
  mEntries.erase(std::remove_if(mEntries.begin(), mEntries.end(),
                                [&](const Entry& entry) { return entry.owner == owner; }),
                 mEntries.end());
}

std::vector<std::shared_ptr<void>> QVNListenerStore::clear() {
  std::vector<std::shared_ptr<void>> parts;
  parts.reserve(mEntries.size());
  for (Entry& entry : mEntries) parts.push_back(std::move(entry.part));
  mEntries.clear();
  return parts;
}

size_t QVNListenerStore::count(const void* owner) const {
  return static_cast<size_t>(std::count_if(mEntries.begin(), mEntries.end(),
                                           [&](const Entry& entry) { return entry.owner == owner; }));
}

std::vector<const void*> QVNListenerStore::listeners(const void* owner) const {
  std::vector<const void*> held;
  for (const Entry& entry : mEntries) {
    if (entry.owner == owner) held.push_back(entry.listener);
  }
  return held;
}

}  // namespace quorvex

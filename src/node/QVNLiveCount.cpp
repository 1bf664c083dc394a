#include "QVNLiveCount.h"

#include <map>
#include <memory>
#include <mutex>

namespace quorvex {

QVNLiveCount::QVNLiveCount(const char* className) : mCounter(counter(className)) { ++mCounter; }

QVNLiveCount::~QVNLiveCount() { --mCounter; }

long QVNLiveCount::count(const std::string& className) { return counter(className).load(); }

std::atomic<long>& QVNLiveCount::counter(const std::string& className) {
  // Entries are never removed, so a reference handed out stays valid; the table is leaked
  // on purpose, since parts held by core threads may die during static destruction.
  static std::mutex* lock = new std::mutex;
  static auto* counters = new std::map<std::string, std::unique_ptr<std::atomic<long>>>;
  std::lock_guard<std::mutex> guard(*lock);
  std::unique_ptr<std::atomic<long>>& slot = (*counters)[className];
  if (!slot) slot = std::make_unique<std::atomic<long>>(0);
  return *slot;
}

}  // namespace quorvex

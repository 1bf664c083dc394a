// Holds a util::Mutex for the life of a scope: locked on construction, unlocked on
// destruction, so every exit path releases it. Belongs to the thread that made it.
#ifndef QUORVEX_PROTOCOL_MUTEXGUARD_H
#define QUORVEX_PROTOCOL_MUTEXGUARD_H

#include "Mutex.h"

namespace quorvex {
namespace util {

class MutexGuard {
 public:
  explicit MutexGuard(Mutex& mutex) : mMutex(mutex) { mMutex.lock(); }
  ~MutexGuard() { mMutex.unlock(); }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

 private:
  Mutex& mMutex;
};

}  // namespace util
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MUTEXGUARD_H

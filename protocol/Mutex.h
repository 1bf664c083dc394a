// The protocol layer's recursive mutex: the thread that holds it may lock it again, and it
// is released after as many unlocks. The chat client's handler and tracking locks and the
// connection's send and receive locks are of this kind, so that a handler called under one
// may call back into the object that holds it.
//
// Take it with a MutexGuard rather than by hand. lock() and unlock() also make it usable
// with the standard lock types. Not copyable; safe from every thread.
#ifndef QUORVEX_PROTOCOL_MUTEX_H
#define QUORVEX_PROTOCOL_MUTEX_H

#include <memory>

namespace quorvex {
namespace util {

class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();

 private:
  class Impl;
  std::unique_ptr<Impl> mImpl;
};

}  // namespace util
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MUTEX_H

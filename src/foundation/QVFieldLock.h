// The lock of a record whose fields several threads read and replace (a message, a body, a
// group's setting): one recursive mutex, and the read or replacement of one field under it.
// Getters built on read hand out copies, so a caller never holds a reference into the record.
//
//   std::string QVMessage::to() const { return mLock.read(mTo); }
//   QVFieldLock::Guard guard(mLock.mutex());   // several fields as one step
//
// Recursive, so an accessor may run while the same thread already holds the lock.
#ifndef QUORVEX_QVFIELDLOCK_H
#define QUORVEX_QVFIELDLOCK_H

#include <mutex>

namespace quorvex {

class QVFieldLock {
 public:
  using Guard = std::lock_guard<std::recursive_mutex>;

  template <class T>
  T read(const T& field) const {
    Guard guard(mMutex);
    return field;
  }
  template <class T>
  void write(T& field, const T& value) {
    Guard guard(mMutex);
    field = value;
  }

  std::recursive_mutex& mutex() const { return mMutex; }

 private:
  mutable std::recursive_mutex mMutex;
};

}  // namespace quorvex

#endif  // QUORVEX_QVFIELDLOCK_H

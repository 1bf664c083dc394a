/*
 * Wraps a std::recursive_mutex behind a pointer, keeping <mutex> out of the header.
 */
#include "Mutex.h"

#include <mutex>

namespace quorvex {
namespace util {

class Mutex::Impl {
 public:
  std::recursive_mutex mMutex;
};

Mutex::Mutex() : mImpl(std::make_unique<Impl>()) {}

// Defined here because deleting Impl needs its full type.
Mutex::~Mutex() = default;

void Mutex::lock() { mImpl->mMutex.lock(); }

void Mutex::unlock() { mImpl->mMutex.unlock(); }

}  // namespace util
}  // namespace quorvex

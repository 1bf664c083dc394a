#include "WakeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace quorvex {
namespace protocol {

WakeSignal::WakeSignal() : mDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void WakeSignal::raise() {
  if (!mDescriptor.valid()) return;
  const std::uint64_t one = 1;
  // Only a full counter refuses, and a full counter is readable anyway.
  while (::write(mDescriptor.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void WakeSignal::clear() {
  if (!mDescriptor.valid()) return;
  std::uint64_t count = 0;
  // One read takes the whole counter; an empty one answers EAGAIN.
  while (::read(mDescriptor.get(), &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace protocol
}  // namespace quorvex

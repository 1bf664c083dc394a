// A descriptor that one thread makes readable to end another thread's poll at once: the
// TCP connection polls it beside its socket, so a stop asked for from another thread does
// not wait for the current read wait to run out.
//
// The signal stays raised until clear(). Threads: raise() may run on any thread at any time;
// clear() and the polling belong to the thread that waits (the connection's receive lock).
// Without a descriptor (the system refused one) raise and clear do nothing and waits simply
// run to their own end.
#ifndef QUORVEX_PROTOCOL_WAKESIGNAL_H
#define QUORVEX_PROTOCOL_WAKESIGNAL_H

#include "QVFileDescriptor.h"

namespace quorvex {
namespace protocol {

class WakeSignal {
 public:
  WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  // The descriptor to poll for readability, or -1.
  int descriptor() const { return mDescriptor.get(); }
  void raise();
  void clear();

 private:
  QVFileDescriptor mDescriptor;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_WAKESIGNAL_H

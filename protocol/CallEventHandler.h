// Receiver of call events. The protocol chat client keeps a list of these under a lock of
// its own, but nothing registers one and no event reaches it: the interface has no
// operations yet.
#ifndef QUORVEX_PROTOCOL_CALLEVENTHANDLER_H
#define QUORVEX_PROTOCOL_CALLEVENTHANDLER_H

namespace quorvex {
namespace protocol {

class CallEventHandler {
 public:
  virtual ~CallEventHandler() {}
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CALLEVENTHANDLER_H

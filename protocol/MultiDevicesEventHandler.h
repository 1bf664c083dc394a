// Receiver of operations that the logged-in user performed on another of its devices:
// contact operations (implemented by the contact manager) and group operations (by the
// group manager).
//
// Registered by raw pointer with the protocol chat client, under a lock of its own, and
// called in registration order on the connection thread: do not register or remove such a
// handler from inside a call. Remove the handler before destroying it. Both operations do
// nothing unless overridden.
#ifndef QUORVEX_PROTOCOL_MULTIDEVICESEVENTHANDLER_H
#define QUORVEX_PROTOCOL_MULTIDEVICESEVENTHANDLER_H

#include <string>
#include <vector>

#include "MUCBody.h"
#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class JID;

class MultiDevicesEventHandler {
 public:
  MultiDevicesEventHandler() = default;
  virtual ~MultiDevicesEventHandler() {}

  // A contact operation addressed to the user itself on another resource: the body's
  // operation, the user name of its sender and its roster version text.
  virtual void handleMultiDevicesContactEvent(RosterOperation /*operation*/,
                                              std::string const& /*target*/,
                                              std::string const& /*ext*/) {}
  // A group operation whose sender is the user itself on another resource: the body's
  // operation, the user name of its group or room and its recipients, lent for the call.
  virtual void handleMultiDevicesGroupEvent(MUCBody::Operation /*operation*/,
                                            std::string const& /*groupId*/,
                                            std::vector<JID*> const& /*members*/) {}
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MULTIDEVICESEVENTHANDLER_H

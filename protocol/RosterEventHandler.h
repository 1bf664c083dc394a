// Receiver of contact operations from the server, implemented by the contact manager.
//
// Registered by raw pointer with the protocol chat client, called in registration order on
// the connection thread under the chat client's lock of its chat, roster and MUC handler
// lists: do not register or remove such a handler from inside a call. Remove the handler
// before destroying it.
#ifndef QUORVEX_PROTOCOL_ROSTEREVENTHANDLER_H
#define QUORVEX_PROTOCOL_ROSTEREVENTHANDLER_H

#include <string>

#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class JID;

class RosterEventHandler {
 public:
  virtual ~RosterEventHandler() {}

  // A contact operation that is not the user's own from another device: the body's
  // operation (-1 when it has none), sender, reason and roster version ("" when absent).
  // `from` is lent for the call only.
  virtual void handleRosterEvent(RosterOperation operation, JID const& from,
                                 std::string reason, std::string rosterVersion) = 0;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_ROSTEREVENTHANDLER_H

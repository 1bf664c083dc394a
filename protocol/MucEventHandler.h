// Receiver of group and chat-room operations from the server, implemented by the group
// manager and the chat-room manager; each receives every operation of both kinds.
//
// Registered by raw pointer with the protocol chat client, called in registration order on
// the connection thread under the chat client's lock of its chat, roster and MUC handler
// lists: do not register or remove such a handler from inside a call. Remove the handler
// before destroying it.
#ifndef QUORVEX_PROTOCOL_MUCEVENTHANDLER_H
#define QUORVEX_PROTOCOL_MUCEVENTHANDLER_H

namespace quorvex {
namespace protocol {

class MUCBody;

class MucEventHandler {
 public:
  virtual ~MucEventHandler() {}

  // An operation that is not the user's own from another device; the body is lent for the
  // call only.
  virtual void handleMUCOperation(MUCBody const& body) = 0;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MUCEVENTHANDLER_H

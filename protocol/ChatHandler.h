// Receiver of chat messages and group read acknowledgements from the protocol chat client,
// implemented by the chat manager.
//
// Registered by raw pointer: the chat client never owns or deletes a handler and calls the
// handlers in registration order, on the connection thread, under the lock of its chat,
// roster and MUC handler lists (do not register or remove such a handler from inside a
// call; sending through the chat client is fine). Remove the handler before destroying it.
#ifndef QUORVEX_PROTOCOL_CHATHANDLER_H
#define QUORVEX_PROTOCOL_CHATHANDLER_H

#include <string>
#include <vector>

namespace quorvex {
namespace protocol {

class Message;

class ChatHandler {
 public:
  virtual ~ChatHandler() {}

  // Every chat message of one sync answer, in the answer's order. The messages and their
  // bodies belong to the chat client and are deleted after the last handler returns: copy
  // what you keep. A message whose payload did not decode has no body. The flag and the text
  // are always false and "".
  // True when the handler kept what it had to keep of the list; false when some of it could
  // not be stored: the page is then not acknowledged, and the chat client asks for its queue
  // again later, so that the page comes once more (what the handler did keep comes again
  // too).
  virtual bool handleMessageList(std::vector<Message*> const& messages, bool flag,
                                 std::string text) = 0;
  // A group read acknowledgement: the location text of a statistics report, possibly empty.
  virtual void handleGroupReadAckStr(std::string text) = 0;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CHATHANDLER_H

// Receiver of the frames the frame parser decodes, implemented by the protocol chat client.
//
// The parser calls it synchronously on the thread that feeds it (the connection thread), one
// frame at a time in arrival order: handleDebugString with the frame's log text (when the
// log will keep it), then the operation of the frame's command. The node is lent for the
// call only: copy what you keep. A handler may feed or clean up the parser from inside a
// call; frames still buffered are then taken in order after it returns.
#ifndef QUORVEX_PROTOCOL_COMMANDHANDLER_H
#define QUORVEX_PROTOCOL_COMMANDHANDLER_H

#include <string>

#include "ProtocolEnums.h"

namespace quorvex {
namespace protocol {

class SyncDL;
class UnreadDL;
class Notice;
class Provision;

// The level and area of the line a frame's log text becomes.
constexpr LogLevel kDebugStringLevel = LogLevelDebug;
constexpr LogArea kDebugStringArea = LogAreaClient;

class CommandHandler {
 public:
  virtual ~CommandHandler() {}

  virtual void handleSync(const SyncDL& sync) = 0;                 // command SYNC
  virtual void handleUnread(const UnreadDL& unread) = 0;           // command UNREAD
  virtual void handleNotice(const Notice& notice) = 0;             // command NOTICE
  virtual void handleProvision(const Provision& provision) = 0;    // command PROVISION
  // A frame that could not be used: ConnNetworkIssue for one that does not decode (or a
  // stream that can no longer be cut into frames), ConnTransferEncryptionFailure for one
  // that does not decrypt. The frame is not dispatched.
  virtual void handleParseFailure(ConnectionError error) = 0;
  // The log text of a dispatched frame, just before the frame itself; only when the
  // parser's log sink takes lines of kDebugStringLevel in kDebugStringArea, where the chat
  // client writes the text.
  virtual void handleDebugString(const std::string& text) = 0;
  // Asked before each complete frame is taken: false drops it, and every byte buffered
  // with it, undecoded and unhandled. A handler says so while what its connection still
  // reads belongs to a session that has ended; by default every frame is taken.
  virtual bool takesFrames() const { return true; }
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_COMMANDHANDLER_H

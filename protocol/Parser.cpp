/*
 * Turns a byte stream into typed handler calls. Bytes gather in mBuffer; parse() takes out one
 * whole envelope at a time, handleFrame() unwraps its payload, dispatch() picks the node type and
 * handler method by command, and deliver() decodes the body and makes the call. Failures end in
 * fail(), which uses mHandler unchecked, so the paths leading to it test for a null handler first.
 * The compressor and crypto handler are passed down for the call and not stored.
 */
#include "Parser.h"

#include "MSync.h"
#include "Notice.h"
#include "ProtocolLimits.h"
#include "Provision.h"
#include "SyncDL.h"
#include "UnreadDL.h"

namespace quorvex {
namespace protocol {

Parser::Parser(CommandHandler* handler, LogSink& log) : mHandler(handler), mLog(log) {}

Parser::~Parser() = default;

void Parser::feed(const std::string& bytes, CompressionBase* compressor,
                  CryptoHandler* crypto) {
  mBuffer.append(bytes);
  parse(compressor, crypto);
}

void Parser::parse(CompressionBase* compressor, CryptoHandler* crypto) {
  for (;;) {
    // Tested before isEnough(), which also answers false for an oversized prefix and would end the
    // loop without a report.
    if (mBuffer.tooLong()) {
      refuseOversizedFrame();
      return;
    }
    if (!isEnough()) return;
    // Asked again for each frame, since the previous frame's handler call may have changed the
    // answer.
    if (mHandler && !mHandler->takesFrames()) {
      dropUntaken();
      return;
    }
    // Taken out before the handler runs, so that a handler that feeds or cleans up the
    // parser finds the buffer at the next frame.
    handleFrame(mBuffer.take(), compressor, crypto);
  }
}

bool Parser::isEnough() const {
  // Both of these refusals are silent; the warning is kept for a prefix within the limit whose
  // frame is still partial.
  if (!mBuffer.hasLength() || mBuffer.tooLong()) return false;
  if (mBuffer.complete()) return true;
  mLog.warn(LogAreaClient, "Parser::isEnough() current length: " +
                               std::to_string(mBuffer.size()) +
                               " expect lenght: " + std::to_string(mBuffer.length()));
  return false;
}

std::size_t Parser::length() const { return mBuffer.length(); }

std::size_t Parser::buffered() const { return mBuffer.size(); }

void Parser::cleanup() { mBuffer.clear(); }

void Parser::handleFrame(const std::string& envelope, CompressionBase* compressor,
                         CryptoHandler* crypto) {
  // Nobody to hand the frame to: not worth inflating or decrypting.
  if (!mHandler) return;
  MSync msync(envelope);
  std::string body;
  switch (msync.readPayload(compressor, crypto, body)) {
    case MSync::ReadStatus::Decoded:
      dispatch(msync, body);
      return;
    case MSync::ReadStatus::Undecodable:
      fail("Parse: decompress fail", ConnNetworkIssue);
      return;
    case MSync::ReadStatus::DecryptionFailed:
      fail("Parse: decrypt fail", ConnTransferEncryptionFailure);
      return;
  }
}

void Parser::dispatch(MSync& msync, const std::string& body) {
  switch (msync.command()) {
    case pb::MSync_Command_SYNC:
      deliver<SyncDL>(msync, body, &CommandHandler::handleSync);
      return;
    case pb::MSync_Command_UNREAD:
      deliver<UnreadDL>(msync, body, &CommandHandler::handleUnread);
      return;
    case pb::MSync_Command_NOTICE:
      deliver<Notice>(msync, body, &CommandHandler::handleNotice);
      return;
    case pb::MSync_Command_PROVISION:
      deliver<Provision>(msync, body, &CommandHandler::handleProvision);
      return;
  }
}

// The member pointer's parameter must match Node, so pairing a node type with another command's
// handler method in dispatch() does not compile.
template <class Node>
void Parser::deliver(MSync& msync, const std::string& body,
                     void (CommandHandler::*operation)(const Node&)) {
  // Lives on the stack until the handler returns, so whatever the handler wants to keep it must
  // copy.
  Node node(body);
  // A truncated answer must not pass for an empty one.
  if (!node.isValid()) {
    fail("Parse: payload decode fail", ConnNetworkIssue);
    return;
  }
  // The dump costs more than the rest of the frame: built only for a log that keeps it.
  if (mLog.willLog(kDebugStringLevel, kDebugStringArea)) {
    mHandler->handleDebugString(msync.debugStringWithPayload(node.toString()));
  }
  (mHandler->*operation)(node);
}

void Parser::refuseOversizedFrame() {
  // Read before abandon() drops the prefix that the error text reports.
  const std::size_t length = mBuffer.length();
  mBuffer.abandon();
  if (!mHandler) return;
  fail("Parse: frame length " + std::to_string(length) + " above the limit of " +
           std::to_string(kMaxFrameSize),
       ConnNetworkIssue);
}

void Parser::dropUntaken() {
  mLog.warn(LogAreaClient, "Parser::parse: frames read after their session ended are dropped: " +
                               std::to_string(mBuffer.size()) + " bytes");
  // Discards the whole buffer, including a partial frame at its end.
  mBuffer.clear();
}

void Parser::fail(const std::string& text, ConnectionError error) {
  mLog.err(LogAreaClient, text);
  mHandler->handleParseFailure(error);
}

}  // namespace protocol
}  // namespace quorvex

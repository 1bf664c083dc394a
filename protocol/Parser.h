// The frame parser of the message-server connection: the byte stream, fed in whatever
// pieces the connection reads, is cut back into frames (FrameBuffer); each frame's payload
// is inflated and decrypted (MSync::readPayload), decoded into the node its command names
// and handed to the CommandHandler, with the frame's log text first when the log sink takes
// it (the dump is built only then).
//
// Frames are handled strictly in arrival order, each completely, handler call included,
// before the next. Failures (logged as errors in area LogAreaClient, reported through
// handleParseFailure, never dispatched):
//   - an envelope that does not parse, has no command, names an unknown compression or
//     carries bad zlib data: "Parse: decompress fail", ConnNetworkIssue;
//   - a non-empty payload that does not decrypt: "Parse: decrypt fail",
//     ConnTransferEncryptionFailure;
//   - a body that is not one whole message of its command: "Parse: payload decode fail",
//     ConnNetworkIssue;
//   - a length prefix above kMaxFrameSize: the stream can no longer be cut into frames, so
//     the buffer is dropped, ConnNetworkIssue is reported, and every byte is ignored until
//     cleanup() starts the next connection's stream.
// A frame that is not complete yet waits for more bytes with a warning. Without a command
// handler frames are consumed and dropped silently; a handler that takes no frames
// (CommandHandler::takesFrames) has them dropped with a warning.
//
// Ownership: the handler and the log sink are not owned and must outlive the parser; the
// compressor and the crypto handler are lent for each call.
// Threads: none of it is thread-safe. The chat client feeds, parses and cleans up only on its
// receiving thread, and handler calls run synchronously there; a handler may call feed or
// cleanup from inside a call.
#ifndef QUORVEX_PROTOCOL_PARSER_H
#define QUORVEX_PROTOCOL_PARSER_H

#include <cstddef>
#include <string>

#include "CommandHandler.h"
#include "CompressionBase.h"
#include "CryptoHandler.h"
#include "FrameBuffer.h"
#include "LogSink.h"

namespace quorvex {
namespace protocol {

class MSync;

class Parser {
 public:
  Parser(CommandHandler* handler, LogSink& log);
  virtual ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Appends the bytes, then parses. Either pointer may be null: without a compressor a
  // compressed frame is undecodable; without a crypto handler payloads are taken as clear.
  void feed(const std::string& bytes, CompressionBase* compressor, CryptoHandler* crypto);
  // Handles every complete frame buffered; returns when only part of one, or nothing, is
  // left.
  void parse(CompressionBase* compressor, CryptoHandler* crypto);

  // A complete frame is buffered. Logs the warning when a length prefix is buffered but
  // not yet the whole frame.
  bool isEnough() const;
  // The length prefix of the frame at the front, unsigned; 0 while fewer than 4 bytes are
  // buffered.
  std::size_t length() const;
  // Bytes buffered and not yet consumed, length prefixes included.
  std::size_t buffered() const;
  // Empties the buffer for a new connection's stream.
  void cleanup();

 private:
  void handleFrame(const std::string& envelope, CompressionBase* compressor,
                   CryptoHandler* crypto);
  void dispatch(MSync& msync, const std::string& body);
  template <class Node>
  void deliver(MSync& msync, const std::string& body,
               void (CommandHandler::*operation)(const Node&));
  void refuseOversizedFrame();
  // Empties the buffer of frames the handler does not take.
  void dropUntaken();
  void fail(const std::string& text, ConnectionError error);

  CommandHandler* mHandler;
  LogSink& mLog;
  FrameBuffer mBuffer;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_PARSER_H

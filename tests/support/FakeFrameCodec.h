// The message server's side of the frame format, written from the wire format alone so that a
// test that plays the server catches a wrong byte in the client's own frame code.
//
// Reading a frame the client sent: the 4-byte length by shifts, the pb::MSync envelope, the
// payload inflated with zlib when compress_algorimth is 1, then, when the envelope's first
// encrypt_type is above 0, base64 text decoded and AES-CBC decrypted with the deployment's
// initialisation vector and the session key of the connection. A PROVISION envelope sets that
// key: its encrypt_key (base64 of the key under the server's RSA public key, PKCS#1 v1.5) is
// unwrapped with the server's private key; a provision without one leaves the connection
// without a key. The clear payload is then decoded by command.
//
// Writing an answer is the reverse: the payload encrypted under the session key (when the
// connection has one and the command is not PROVISION), then compressed (when the connection
// agreed on zlib and the payload is not empty), then framed.
//
// Nothing here keeps state: the session key travels in and out as an argument, so a
// connection's reader and writer agree on it. Safe from any thread.
#ifndef QUORVEX_TESTS_FAKEFRAMECODEC_H
#define QUORVEX_TESTS_FAKEFRAMECODEC_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "ReferenceCipher.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {

// One frame as the fake server received and understood it.
struct ReceivedFrame {
  int connection = -1;       // the connection's number, in the order they were accepted
  std::string raw;           // the whole frame: the length prefix, then the envelope bytes
  bool hasEnvelope = false;  // false when the envelope bytes did not parse
  pb::MSync envelope;        // as it arrived: the payload still compressed and encrypted
  std::string sessionKey;    // what this frame's encrypt_key unwrapped to; "" without one
  std::string payload;       // the clear payload, inflated and decrypted
  // The decoded message of the envelope's command; at most one is set.
  std::optional<pb::Provision> provision;  // PROVISION
  std::optional<pb::CommSyncUL> sync;      // SYNC
  bool unread = false;                     // UNREAD (its message has no fields)
  std::string error;                       // why the frame could not be read; "" when it was

  bool decoded() const { return error.empty(); }
  // The envelope's command, -1 when it has none.
  int command() const;
  // SYNC carrying a meta (a delivery or a history request), and SYNC asking for a queue.
  bool isMetaUpload() const;
  bool isQueueRequest() const;
};

class FakeFrameCodec {
 public:
  // Frames announcing more envelope bytes than this are refused and end the connection.
  static constexpr std::uint32_t kMaxFrameBytes = 4 * 1024 * 1024;

  // `payloadIv` is the deployment's 16-byte initialisation vector; `serverKey` the RSA key
  // whose public half the client is given (null: encrypted logins cannot be read). The key
  // is borrowed and must outlive the codec.
  FakeFrameCodec(std::string payloadIv, const TestRsaKey* serverKey);

  // The length the first four bytes announce (most significant first); 0 with fewer bytes.
  static std::uint32_t announcedLength(const std::string& bytes);

  // Reads one whole frame (prefix included). `sessionKey` is the connection's key before the
  // frame and is replaced when the frame is a provision.
  ReceivedFrame read(const std::string& frame, std::string& sessionKey) const;

  // A frame of the command carrying `payload` (a serialised message), encrypted under
  // `sessionKey` unless it is empty or the command is PROVISION, and compressed when
  // `compress` holds and there is something to compress.
  std::string write(pb::MSync_Command command, const std::string& payload,
                    const std::string& sessionKey, bool compress) const;

  // Base64 as the deployment writes it (libb64: a line feed after every 72 characters and
  // one at the end).
  static std::string base64Lines(const std::string& bytes);

 private:
  // The session key a provision's encrypt_key text unwraps to; "" with `error` set when it
  // does not.
  std::string unwrapKey(const std::string& text, std::string& error) const;
  void decodeBody(ReceivedFrame& frame) const;

  std::string mPayloadIv;
  const TestRsaKey* mServerKey;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEFRAMECODEC_H

// A client of the fake message server made by hand for the fake's own tests: a blocking
// loopback socket, frames built from generated messages, FrameBytes and ReferenceCipher, and
// answers read back the same way. It shares no code with the client of the system, nor with
// the fake's reader and writer beyond the primitive helpers both test sides use.
//
// One thread at a time; every read is bounded.
#ifndef QUORVEX_TESTS_FAKESERVER_HANDCLIENT_H
#define QUORVEX_TESTS_FAKESERVER_HANDCLIENT_H

#include <string>

#include "msync.pb.h"

namespace quorvex {
namespace test {

class HandClient {
 public:
  static constexpr int kWaitMs = 10000;

  // Connects to 127.0.0.1:port; throws std::runtime_error when it cannot.
  explicit HandClient(int port);
  ~HandClient();
  HandClient(const HandClient&) = delete;
  HandClient& operator=(const HandClient&) = delete;

  void send(const std::string& bytes);
  // One whole frame, length prefix included; "" when none came in time or the stream ended.
  std::string readFrame(int timeoutMs = kWaitMs);
  // How the server ended the stream, skipping what arrives before the end: 0 for a polite
  // end, ECONNRESET for a reset, -1 when it did not end within the time.
  int endOfStream(int timeoutMs = kWaitMs);
  // Every byte until the server ends the stream (or the time runs out).
  std::string readToEnd(int timeoutMs = kWaitMs);
  // True when nothing at all arrives within the time.
  bool quietFor(int timeoutMs);

 private:
  bool readExactly(std::string& into, std::size_t count, int timeoutMs);

  int mSocket = -1;
};

// An envelope of the command carrying `payload` as it stands.
pb::MSync envelopeOf(pb::MSync_Command command, const std::string& payload);
// The frame of an envelope: the length prefix, then its bytes.
std::string frameOf(const pb::MSync& envelope);
// The envelope of a whole frame; throws std::runtime_error when it does not parse.
pb::MSync envelopeIn(const std::string& frame);
// The clear payload of a received envelope: inflated when flagged, decrypted under `key`
// with `iv` when its encrypt_type says so.
std::string clearPayloadOf(const pb::MSync& envelope, const std::string& key = "",
                           const std::string& iv = "");

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKESERVER_HANDCLIENT_H

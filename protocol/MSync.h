// The envelope of one frame on the message-server connection, and the frame writer and
// payload reader around it.
//
// A frame is a 4-byte big-endian length N followed by N bytes of one serialised pb::MSync.
// The envelope itself is never compressed or encrypted: only its payload is, encrypted
// first and compressed second on the way out, so a reader inflates first and decrypts
// second. On the wire a present, non-zero compress_algorimth always means a compressed
// payload; an encrypt_type entry above 0 means an encrypted one.
//
// The node owns one pb::MSync; it holds none only when it was built from bytes that did not
// parse, and then every reader answers "absent" and no frame is written. Not copyable.
//
// Threads: a node belongs to the thread that builds it. serialize2String runs on whichever
// thread sends, possibly while the parser decodes another envelope on the receiving thread:
// the compressor and the crypto handler it is lent must allow that.
#ifndef QUORVEX_PROTOCOL_MSYNC_H
#define QUORVEX_PROTOCOL_MSYNC_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "CompressionBase.h"
#include "CryptoHandler.h"
#include "JID.h"
#include "ProtocolEnums.h"
#include "Provision.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class SyncUL;
class UnreadUL;

class MSync : public BaseNode {
 public:
  // What the frame writer did, for callers that must tell why no frame came out.
  enum class WriteStatus {
    Written,           // the result is the frame
    NoEnvelope,        // the node holds no envelope
    EncryptionFailed,  // encrypted flag, but no crypto handler or it gave nothing: send nothing
    TooLarge,          // the envelope is above kMaxFrameSize (ProtocolLimits.h): not sent
  };

  // What reading a received envelope's payload gave.
  enum class ReadStatus {
    Decoded,           // the body bytes are the result (possibly empty)
    Undecodable,       // no envelope, no command, an unknown compression or bad zlib data
    DecryptionFailed,  // a non-empty payload that the crypto handler could not decrypt
  };

  // The value command() gives for an envelope without a command.
  static constexpr unsigned int kNoCommand = 0xffffffffu;

  // Outgoing envelopes: version MSYNC_V1, the body's command, the body serialised as the
  // payload and `compress` as compress_algorimth (also when it is COMPRESS_NONE). The guid
  // forms also carry a copy of the identity, and `auth` when it is not empty. The device id
  // is accepted for every frame and not written: device_id stays absent. No envelope is
  // built for NOTICE, which only the server sends.
  MSync(const SyncUL& body, unsigned int deviceId, Provision::CompressType compress);  // SYNC
  MSync(const UnreadUL& body, unsigned int deviceId, Provision::CompressType compress);  // UNREAD
  MSync(const UnreadUL& body, const JID& guid, const std::string& auth, unsigned int deviceId,
        Provision::CompressType compress);
  MSync(const Provision& body, unsigned int deviceId,
        Provision::CompressType compress);  // PROVISION
  MSync(const Provision& body, const JID& guid, const std::string& auth, unsigned int deviceId,
        Provision::CompressType compress);
  // Parses one frame's envelope bytes (without the length prefix). Bytes that are not an
  // envelope leave the node without one.
  explicit MSync(const std::string& bytes);
  ~MSync() override;
  MSync(const MSync&) = delete;
  MSync& operator=(const MSync&) = delete;

  // Each does nothing when the node holds no envelope.
  void setGuid(const JID& guid);  // a copy of the JID's wire message
  void setAuth(const std::string& auth);
  void setCompressAlgorithm(int algorithm);
  void setCrypto(int crypto);
  void setUserAgent(const std::string& userAgent);
  void setPov(int pov);  // sign-extended to 64 bits
  void setEncryptKey(const std::string& encryptKey);
  // Leaves exactly one encrypt_type entry; a value outside 0..2 leaves none, which reads as
  // clear text, so such a frame is never encrypted.
  void setEncryptType(EncryptType type);

  // The command number; kNoCommand without an envelope or a command.
  unsigned int command() const;
  // 0 without an envelope or the field.
  unsigned int compressAlgorithm() const;
  // The first encrypt_type entry; 0 (clear) when there is none.
  int encryptType() const;
  // The payload as it stands; empty without an envelope.
  const std::string& payload() const;

  // The complete frame, length prefix included, or "" when there is none (the status says
  // why). Encrypts the payload when encryptType() is above 0; without a crypto handler, or
  // when it fails, no frame is written: never the clear payload under an encrypted flag.
  // Then compresses when a compressor is given and compressAlgorithm() is above 0; a payload
  // that does not shrink goes as it is, and compress_algorimth is removed whenever the
  // payload was not compressed. An envelope above kMaxFrameSize, which the server refuses
  // as this client's parser does, gives "" too. Either pointer may be null.
  // Changes the envelope (payload replaced, flag removed): call it once per envelope.
  std::string serialize2String(CompressionBase* compressor, CryptoHandler* crypto,
                               WriteStatus* status = nullptr) const;

  // The body bytes of a received envelope. compress_algorimth 0 or absent: the payload as
  // it is; 1: inflated by the compressor (which must be given); any other value is not a
  // compression this client knows, so the envelope is undecodable. Then, with a crypto
  // handler and a command other than PROVISION, a non-empty payload is decrypted; an empty
  // one is empty in clear text too and is left alone. `body` is replaced only on Decoded.
  ReadStatus readPayload(CompressionBase* compressor, CryptoHandler* crypto,
                         std::string& body) const;

  // The envelope as log text with `payloadText` (the body node's own dump) inside; "" when
  // there is no envelope. auth and encrypt_key print as "***", never their values. With
  // the body's dump it costs more than writing the frame: build it only when the protocol
  // log will write it (LogSink::willLog).
  std::string debugStringWithPayload(const std::string& payloadText);

  // The envelope itself, borrowed for the life of the node; null when there is none.
  pb::MSync* pb() const;

 private:
  MSync(pb::MSync_Command command, const std::string& payload, Provision::CompressType compress);
  void setIdentity(const JID& guid, const std::string& auth);

  std::unique_ptr<pb::MSync> mMsync;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_MSYNC_H

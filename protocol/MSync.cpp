/*
 * Builds, writes and reads the protobuf envelope that carries one frame's payload. For sending, a
 * constructor fills the envelope, setters adjust it, and serialize2String transforms the payload
 * in place, steered by the envelope's own encryption and compression fields. For receiving, the
 * envelope is parsed from bytes and readPayload undoes those steps in reverse order on a separate
 * copy. A failed parse leaves a null pointer, which the setters, readers and writers test before
 * touching the envelope.
 */
#include "MSync.h"

#include <cstdint>
#include <utility>

#include "ProtocolLimits.h"
#include "SyncUL.h"
#include "UnreadUL.h"

namespace quorvex {
namespace protocol {

namespace {

// Indexed by the wire command number, so the order of the names must follow those numbers.
const char* const kCommandNames[] = {"SYNC", "UNREAD", "NOTICE", "PROVISION"};
constexpr unsigned int kNamedCommands = sizeof(kCommandNames) / sizeof(kCommandNames[0]);

// payload() returns a reference, so the case without an envelope needs a string that outlives the
// call.
const std::string kNoPayload;

// The four bytes of the length prefix, most significant first.
std::string lengthPrefix(std::uint32_t length) {
  std::string prefix(4, '\0');
  for (int i = 0; i < 4; ++i) {
    // The shifts run 24, 16, 8, 0: length 300 (0x12c) gives the bytes 00 00 01 2c.
    prefix[i] = static_cast<char>((length >> (8 * (3 - i))) & 0xff);
  }
  return prefix;
}

template <class Status>
void report(Status* status, Status value) {
  if (status) *status = value;
}

}  // namespace

// The public body constructors delegate here, so version, command, payload and compression are in
// place before setIdentity adds the guid and auth.
MSync::MSync(pb::MSync_Command command, const std::string& payload,
             Provision::CompressType compress)
    : mMsync(new pb::MSync) {
  mMsync->set_version(pb::MSync_Version_MSYNC_V1);
  mMsync->set_command(command);
  mMsync->set_payload(payload);
  mMsync->set_compress_algorimth(static_cast<std::uint32_t>(compress));
}

MSync::MSync(const SyncUL& body, unsigned int, Provision::CompressType compress)
    : MSync(pb::MSync_Command_SYNC, body.serialize2String(), compress) {}

MSync::MSync(const UnreadUL& body, unsigned int, Provision::CompressType compress)
    : MSync(pb::MSync_Command_UNREAD, body.serialize2String(), compress) {}

MSync::MSync(const UnreadUL& body, const JID& guid, const std::string& auth, unsigned int,
             Provision::CompressType compress)
    : MSync(pb::MSync_Command_UNREAD, body.serialize2String(), compress) {
  setIdentity(guid, auth);
}

MSync::MSync(const Provision& body, unsigned int, Provision::CompressType compress)
    : MSync(pb::MSync_Command_PROVISION, body.serialize2String(), compress) {}

MSync::MSync(const Provision& body, const JID& guid, const std::string& auth, unsigned int,
             Provision::CompressType compress)
    : MSync(pb::MSync_Command_PROVISION, body.serialize2String(), compress) {
  setIdentity(guid, auth);
}

MSync::MSync(const std::string& bytes) : mMsync(new pb::MSync) {
  // A failed parse can leave some fields filled in. Dropping the whole message makes command()
  // give kNoCommand, so readPayload answers Undecodable instead of using half an envelope.
  if (!mMsync->ParseFromString(bytes)) mMsync.reset();
}

MSync::~MSync() = default;

void MSync::setIdentity(const JID& guid, const std::string& auth) {
  setGuid(guid);
  if (!auth.empty()) setAuth(auth);
}

void MSync::setGuid(const JID& guid) {
  // set_allocated_guid takes ownership of the clone and frees a guid set earlier.
  if (mMsync) mMsync->set_allocated_guid(guid.clone());
}

void MSync::setAuth(const std::string& auth) {
  if (mMsync) mMsync->set_auth(auth);
}

void MSync::setCompressAlgorithm(int algorithm) {
  if (mMsync) mMsync->set_compress_algorimth(static_cast<std::uint32_t>(algorithm));
}

void MSync::setCrypto(int crypto) {
  if (mMsync) mMsync->set_crypto(static_cast<std::uint32_t>(crypto));
}

void MSync::setUserAgent(const std::string& userAgent) {
  if (mMsync) mMsync->set_user_agent(userAgent);
}

void MSync::setPov(int pov) {
  // A negative value survives the unsigned field: -1 is stored with all 64 bits set, and the cast
  // back to long long in debugStringWithPayload prints it as -1 again.
  if (mMsync) mMsync->set_pov(static_cast<std::uint64_t>(static_cast<std::int64_t>(pov)));
}

void MSync::setEncryptKey(const std::string& encryptKey) {
  if (mMsync) mMsync->set_encrypt_key(encryptKey);
}

void MSync::setEncryptType(EncryptType type) {
  if (!mMsync) return;
  // The field is repeated, so without the clear a second call would append an entry behind the old
  // one, and encryptType() would still read the old one.
  mMsync->clear_encrypt_type();
  // The wire enumeration takes no other value; an unknown type must not read as encrypted.
  if (pb::EncryptType_IsValid(type)) mMsync->add_encrypt_type(static_cast<pb::EncryptType>(type));
}

unsigned int MSync::command() const {
  // The getter of an absent field returns a default that looks like a real command; only the
  // presence test tells the two apart.
  if (!mMsync || !mMsync->has_command()) return kNoCommand;
  return static_cast<unsigned int>(mMsync->command());
}

unsigned int MSync::compressAlgorithm() const {
  return mMsync ? mMsync->compress_algorimth() : 0;
}

int MSync::encryptType() const {
  if (!mMsync || mMsync->encrypt_type_size() == 0) return ENCRYPT_NONE;
  return mMsync->encrypt_type(0);
}

const std::string& MSync::payload() const { return mMsync ? mMsync->payload() : kNoPayload; }

// Being const does not protect the envelope, since the unique_ptr passes on a mutable message.
// encrypt_type stays set after the call, so a second call with a cipher would encrypt the already
// encrypted payload again.
std::string MSync::serialize2String(CompressionBase* compressor, CryptoHandler* crypto,
                                    WriteStatus* status) const {
  if (!mMsync) {
    report(status, WriteStatus::NoEnvelope);
    return std::string();
  }
  if (encryptType() > ENCRYPT_NONE) {
    // The cipher gives at least one block for any payload, the empty one included: nothing
    // means it failed. Without a cipher, or after a failure, the clear payload must not go
    // out flagged as encrypted.
    std::string encrypted = crypto ? crypto->symmetricEncrypt(payload()) : std::string();
    if (encrypted.empty()) {
      report(status, WriteStatus::EncryptionFailed);
      return std::string();
    }
    mMsync->set_payload(std::move(encrypted));
  }

  bool compressed = false;
  // The signed cast makes a negative number given to setCompressAlgorithm count as no compression:
  // -1 is stored as 0xffffffff and reads back here as -1.
  if (compressor && static_cast<std::int32_t>(compressAlgorithm()) > 0) {
    std::string deflated;
    if (compressor->compress(payload(), deflated)) {
      mMsync->set_payload(std::move(deflated));
      compressed = true;
    }
  }
  // readPayload inflates whenever the field is 1, so leaving it over a payload that was not
  // compressed would make the frame undecodable. An explicit 0 is removed here as well.
  if (!compressed) mMsync->clear_compress_algorimth();

  // The server refuses what the parser here refuses: a frame it would drop the connection
  // over is not sent at all.
  std::string envelope;
  // The limit applies to the envelope after encryption and compression, without the four prefix
  // bytes, and is tested before the output is built.
  if (mMsync->ByteSizeLong() > kMaxFrameSize || !mMsync->SerializeToString(&envelope)) {
    report(status, WriteStatus::TooLarge);
    return std::string();
  }
  report(status, WriteStatus::Written);
  // The prefix counts the envelope alone: an envelope of 10 bytes makes a frame of 14.
  return lengthPrefix(static_cast<std::uint32_t>(envelope.size())) + envelope;
}

// Works on a local copy and assigns body last, so a failure leaves both the caller's string and
// the envelope as they were. Whether to decrypt depends on the handler, the command and the
// payload; encrypt_type is not consulted.
MSync::ReadStatus MSync::readPayload(CompressionBase* compressor, CryptoHandler* crypto,
                                     std::string& body) const {
  // One test covers both a missing envelope and a missing command, as command() gives kNoCommand
  // for either.
  if (command() == kNoCommand) return ReadStatus::Undecodable;

  std::string plain;
  switch (compressAlgorithm()) {
    case pb::Provision_CompressType_COMPRESS_NONE:
      plain = payload();
      break;
    case pb::Provision_CompressType_COMPRESS_ZLIB:
      if (!compressor || !compressor->decompress(payload(), plain)) {
        return ReadStatus::Undecodable;
      }
      break;
    default:
      return ReadStatus::Undecodable;
  }

  // The login answer is never encrypted. An empty payload is empty in clear text too, and
  // the cipher reports failure for it, which would kill the connection over a bare pong.
  if (crypto && command() != pb::MSync_Command_PROVISION && !plain.empty()) {
    std::string decrypted;
    if (!crypto->symmetricDecryptTo(plain, decrypted)) return ReadStatus::DecryptionFailed;
    plain = std::move(decrypted);
  }
  body = std::move(plain);
  return ReadStatus::Decoded;
}

std::string MSync::debugStringWithPayload(const std::string& payloadText) {
  if (!mMsync) return std::string();
  const pb::MSync& msync = *mMsync;
  startObj();
  if (msync.has_version()) {
    // Any version other than MSYNC_V1 prints as MSYNC_V2.
    writeProperty("verison", msync.version() != pb::MSync_Version_MSYNC_V1 ? "MSYNC_V2"
                                                                           : "MSYNC_V1");
  }
  if (msync.has_guid()) writeProperty("guid", JID(msync.guid()).toString());
  if (msync.has_auth()) writeProperty("auth", "***");
  if (msync.has_compress_algorimth()) {
    writeProperty("compress_algorimth", msync.compress_algorimth());
  }
  if (msync.has_crypto()) writeProperty("crypto", msync.crypto());
  if (msync.has_user_agent()) writeProperty("user_agent", msync.user_agent());
  if (msync.has_pov()) writeProperty("pov", static_cast<long long>(msync.pov()));
  if (msync.has_command()) {
    const unsigned int command = static_cast<unsigned int>(msync.command());
    // The bound keeps the table lookup in range: command 3 prints as PROVISION, while 4 or above
    // prints as its number.
    if (command < kNamedCommands) {
      writeProperty("command", kCommandNames[command]);
    } else {
      writeProperty("command", command);
    }
  }
  if (msync.has_device_id()) writeProperty("device_id", msync.device_id());
  if (msync.encrypt_type_size() > 0) {
    setProperty("encrypt_type");
    startArray();
    // Lists every entry received, whereas encryptType() looks at the first one only.
    for (int type : msync.encrypt_type()) setValue(type);
    endArray();
  }
  if (msync.has_encrypt_key()) writeProperty("encrypt_key", "***");
  if (!payloadText.empty()) writeProperty("payload", payloadText);
  endObj();
  return toString();
}

pb::MSync* MSync::pb() const { return mMsync.get(); }

}  // namespace protocol
}  // namespace quorvex

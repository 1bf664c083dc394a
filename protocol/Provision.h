// The login message of the message-server protocol, both ways: the request the client sends
// as the first frame of every connection (who logs in, with which password or token, from
// which device, with which compression and payload encryption) and the server's answer (its
// verdict, the resource it assigned, the compression it chose, its public key when it asks
// for payload encryption).
//
// The node owns one wire pb::Provision for its whole life, and a Status once it was built
// from an answer that carries one. The chat client keeps one outgoing node for the life of
// the client: a field once set stays set, so every later login repeats it, except the
// credentials, which clearCredentials() removes so that one user's secret never rides in
// another user's login.
//
// Reading an answer is all or nothing: bytes that are not one whole wire provision leave
// the node empty (no fields, no status) and isValid() false, so a truncated answer is never
// taken for an empty success.
//
// The dump never shows the password, the token ("auth") or the key: each prints as "***".
// Absent fields read as 0, false or the empty text; absent lists as COMPRESS_NONE and
// ENCRYPT_NONE.
//
// No lock: the owner decides the threads (the session manager fills the outgoing node while
// no connection runs; the connection thread reads and updates it during a handshake).
#ifndef QUORVEX_PROTOCOL_PROVISION_H
#define QUORVEX_PROTOCOL_PROVISION_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "ProtocolEnums.h"
#include "Status.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class Provision : public BaseNode {
 public:
  // The wire enumerations' numbers. The OS kind is passed through from the configuration
  // as a number; 5 to 15 are no kinds.
  enum OsType : int {
    OS_TYPE_0 = 0,
    OS_TYPE_1 = 1,
    OS_TYPE_2 = 2,
    OS_TYPE_3 = 3,
    OS_TYPE_4 = 4,
    OS_TYPE_16 = 16
  };
  enum NetworkType : int {
    NETWORK_TYPE_0 = 0,
    NETWORK_TYPE_1 = 1,
    NETWORK_TYPE_2 = 2,
    NETWORK_TYPE_3 = 3,
    NETWORK_TYPE_4 = 4,
    NETWORK_TYPE_5 = 5
  };
  enum CompressType : int { COMPRESS_NONE = 0, COMPRESS_ZLIB = 1 };

  // An empty request.
  Provision();
  // Reads a received answer; see isValid().
  explicit Provision(const std::string& bytes);
  Provision(const Provision&) = delete;
  Provision& operator=(const Provision&) = delete;
  ~Provision() override;

  // False only for a node built from bytes that are not one whole wire provision.
  bool isValid() const;

  std::string serialize2String() const;

  // A value outside its enumeration is ignored: the field keeps what it held.
  OsType osType() const;
  void setOsType(OsType osType);
  const std::string& version() const;
  void setVersion(const std::string& version);
  NetworkType networkType() const;
  void setNetworkType(NetworkType networkType);
  const std::string& appSign() const;
  void setAppSign(const std::string& appSign);
  // The first element of the list; the setter leaves exactly one element.
  CompressType compressType() const;
  void setCompressType(CompressType compressType);
  EncryptType encryptType() const;
  void setEncryptType(EncryptType encryptType);
  const std::string& encryptKey() const;
  void setEncryptKey(const std::string& encryptKey);
  // The server's verdict; null unless built from an answer that carries one. Owned here.
  Status* status() const;
  const std::string& deviceUuid() const;
  void setDeviceUuid(const std::string& deviceUuid);
  bool isManualLogin() const;
  void setIsManualLogin(bool isManualLogin);
  const std::string& deviceName() const;
  void setDeviceName(const std::string& deviceName);
  const std::string& resource() const;
  void setResource(const std::string& resource);
  // The login token as "$t$" followed by the token.
  const std::string& auth() const;
  void setAuth(const std::string& auth);
  const std::string& appId() const;
  void setAppId(const std::string& appId);
  // Write-only: nothing reads a password back out of the node.
  void setPassword(const std::string& password);
  // Removes the password and the token, so the next login carries only what it sets.
  void clearCredentials();

  // "{ os_type : 2, version : 3.2.0, compress_type : [ COMPRESS_ZLIB ], encrypt_type : [ 1 ],
  // encrypt_key : ***, ..., password : ***, auth : ***, appId : a }", present fields only.
  std::string toString() override;

  // The wire provision itself, borrowed for the life of this node.
  pb::Provision* pb() const;

 private:
  std::unique_ptr<pb::Provision> mProvision;
  std::unique_ptr<Status> mStatus;  // null unless the answer carries a status
  bool mValid = true;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_PROVISION_H

/*
 * Holds one wire provision message, filled either field by field through the setters, ready for
 * serialize2String(), or in one parse of received bytes. Getters and setters work directly on the
 * wire object; the status alone is copied out, by the parsing constructor. Enumeration setters
 * ignore a number the wire schema lacks and keep the old value. The compression and encryption
 * types are lists on the wire but are handled as a single choice: the setters replace the list and
 * the getters read its first entry.
 */
#include "Provision.h"

#include "WireParse.h"

namespace quorvex {
namespace protocol {

namespace {

// Printed in place of the encryption key, password and auth, so that a dump shows a credential was
// present but not its text.
const char* const kMasked = "***";

}  // namespace

Provision::Provision() : mProvision(new pb::Provision) {}

Provision::Provision(const std::string& bytes) : mProvision(new pb::Provision) {
  mValid = parseReplacing(*mProvision, bytes);
  // The only place mStatus is filled: status() is null for a node built empty or from bytes
  // without a status, and a status put in later through pb() does not reach it.
  if (mProvision->has_status()) mStatus.reset(new Status(mProvision->status()));
}

Provision::~Provision() = default;

bool Provision::isValid() const { return mValid; }

std::string Provision::serialize2String() const { return mProvision->SerializeAsString(); }

// An absent field reads as the wire schema's default, here and in networkType().
Provision::OsType Provision::osType() const { return static_cast<OsType>(mProvision->os_type()); }

void Provision::setOsType(OsType osType) {
  // The configuration hands its OS kind through unchecked; the generated setter would
  // abort the host process on a number the wire enumeration lacks.
  if (!pb::Provision_OsType_IsValid(osType)) return;
  mProvision->set_os_type(static_cast<pb::Provision_OsType>(osType));
}

const std::string& Provision::version() const { return mProvision->version(); }

void Provision::setVersion(const std::string& version) { mProvision->set_version(version); }

Provision::NetworkType Provision::networkType() const {
  return static_cast<NetworkType>(mProvision->network_type());
}

void Provision::setNetworkType(NetworkType networkType) {
  if (!pb::Provision_NetworkType_IsValid(networkType)) return;
  mProvision->set_network_type(static_cast<pb::Provision_NetworkType>(networkType));
}

const std::string& Provision::appSign() const { return mProvision->app_sign(); }

void Provision::setAppSign(const std::string& appSign) { mProvision->set_app_sign(appSign); }

Provision::CompressType Provision::compressType() const {
  // An empty list means no compression, and compress_type(0) must not be asked of one. Of several
  // entries only the first counts.
  if (mProvision->compress_type_size() == 0) return COMPRESS_NONE;
  return static_cast<CompressType>(mProvision->compress_type(0));
}

void Provision::setCompressType(CompressType compressType) {
  if (!pb::Provision_CompressType_IsValid(compressType)) return;
  // Clearing first keeps the list at one entry: after two calls it holds only the later choice
  // instead of offering both.
  mProvision->clear_compress_type();
  mProvision->add_compress_type(static_cast<pb::Provision_CompressType>(compressType));
}

EncryptType Provision::encryptType() const {
  if (mProvision->encrypt_type_size() == 0) return ENCRYPT_NONE;
  return static_cast<EncryptType>(mProvision->encrypt_type(0));
}

void Provision::setEncryptType(EncryptType encryptType) {
  // Checked before the clear, so that an invalid value such as 3 leaves the earlier choice
  // standing. Clearing first would leave an empty list, which encryptType() reads as ENCRYPT_NONE.
  if (!pb::EncryptType_IsValid(encryptType)) return;
  mProvision->clear_encrypt_type();
  mProvision->add_encrypt_type(static_cast<pb::EncryptType>(encryptType));
}

const std::string& Provision::encryptKey() const { return mProvision->encrypt_key(); }

void Provision::setEncryptKey(const std::string& encryptKey) {
  mProvision->set_encrypt_key(encryptKey);
}

Status* Provision::status() const { return mStatus.get(); }

const std::string& Provision::deviceUuid() const { return mProvision->device_uuid(); }

void Provision::setDeviceUuid(const std::string& deviceUuid) {
  mProvision->set_device_uuid(deviceUuid);
}

bool Provision::isManualLogin() const { return mProvision->is_manual_login(); }

void Provision::setIsManualLogin(bool isManualLogin) {
  mProvision->set_is_manual_login(isManualLogin);
}

const std::string& Provision::deviceName() const { return mProvision->device_name(); }

void Provision::setDeviceName(const std::string& deviceName) {
  mProvision->set_device_name(deviceName);
}

const std::string& Provision::resource() const { return mProvision->resource(); }

void Provision::setResource(const std::string& resource) { mProvision->set_resource(resource); }

const std::string& Provision::auth() const { return mProvision->auth(); }

void Provision::setAuth(const std::string& auth) { mProvision->set_auth(auth); }

const std::string& Provision::appId() const { return mProvision->app_id(); }

void Provision::setAppId(const std::string& appId) { mProvision->set_app_id(appId); }

void Provision::setPassword(const std::string& password) { mProvision->set_password(password); }

// Removes the fields rather than setting them to empty text, so that their has_ tests turn false:
// the serialised message no longer carries them and toString() omits both instead of printing
// masks. The encryption key is kept.
void Provision::clearCredentials() {
  mProvision->clear_password();
  mProvision->clear_auth();
}

std::string Provision::toString() {
  const pb::Provision& wire = *mProvision;
  startObj();
  if (wire.has_os_type()) writeProperty("os_type", static_cast<int>(wire.os_type()));
  if (wire.has_version()) writeProperty("version", wire.version());
  if (wire.has_network_type()) {
    writeProperty("network_type", static_cast<int>(wire.network_type()));
  }
  if (wire.has_app_sign()) writeProperty("app_sign", wire.app_sign());
  if (wire.compress_type_size() > 0) {
    setProperty("compress_type");
    startArray();
    for (int i = 0; i < wire.compress_type_size(); ++i) {
      // The parser keeps numbers the enumeration lacks out of the list; the number branch
      // is for whatever a later schema adds.
      const int type = wire.compress_type(i);
      if (pb::Provision_CompressType_IsValid(type)) {
        setValue(pb::Provision_CompressType_Name(static_cast<pb::Provision_CompressType>(type)));
      } else {
        setValue(type);
      }
    }
    endArray();
  }
  if (wire.encrypt_type_size() > 0) {
    setProperty("encrypt_type");
    startArray();
    for (int i = 0; i < wire.encrypt_type_size(); ++i) {
      // Encryption types are printed as numbers, unlike the compression names above:
      // ENCRYPT_AES_256 appears as 2.
      setValue(static_cast<int>(wire.encrypt_type(i)));
    }
    endArray();
  }
  // Presence decides, not content: a key set to empty text still prints the mask. The same holds
  // for password and auth below.
  if (wire.has_encrypt_key()) writeProperty("encrypt_key", kMasked);
  // Taken from the copy made at parsing, not from the wire object, and nested as the status's own
  // dump text.
  if (mStatus) writeProperty("status", mStatus->toString());
  if (wire.has_device_uuid()) writeProperty("device_uuid", wire.device_uuid());
  if (wire.has_is_manual_login()) writeProperty("is_manual_login", wire.is_manual_login());
  if (wire.has_device_name()) writeProperty("device_name", wire.device_name());
  if (wire.has_resource()) writeProperty("resource", wire.resource());
  if (wire.has_password()) writeProperty("password", kMasked);
  if (wire.has_auth()) writeProperty("auth", kMasked);
  if (wire.has_app_id()) writeProperty("appId", wire.app_id());
  endObj();
  return BaseNode::toString();
}

// Borrowed, not handed over. Changes made through it show up in serialize2String() and bypass the
// number checks of the setters.
pb::Provision* Provision::pb() const { return mProvision.get(); }

}  // namespace protocol
}  // namespace quorvex

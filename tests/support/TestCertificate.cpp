/*
 * Builds a self-signed P-256 certificate in memory with OpenSSL and writes it as PEM into the
 * object's own temporary folder. The constructor does the whole job in one pass: key, fields,
 * extensions, signature, file. A refused step becomes an exception that names it, and the members
 * built so far then release the key, the certificate and the folder.
 */
#include "TestCertificate.h"

#include <arpa/inet.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace quorvex {
namespace test {

namespace {

void require(bool ok, const char* step) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + step + " failed");
}

// inet_pton answers 1 for text it can parse; 16 bytes hold the larger form, an IPv6 address.
bool isIpAddress(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 ||
         inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string subjectAltName(const std::vector<std::string>& hosts) {
  std::string names;
  for (const std::string& host : hosts) {
    if (!names.empty()) names += ",";
    names += (isIpAddress(host) ? "IP:" : "DNS:") + host;
  }
  return names;
}

void addExtension(X509* certificate, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Issuer and subject are the same certificate, because it signs itself.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  require(extension != nullptr, "extension");
  // X509_add_ext stores a copy, so this one is freed before the result is checked and a throw
  // leaks nothing.
  const int added = X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
  require(added == 1, "add extension");
}

void setRandomSerial(X509* certificate) {
  unsigned char bytes[16];
  require(RAND_bytes(bytes, sizeof bytes) == 1, "serial");
  bytes[0] &= 0x7f;  // positive
  std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(bytes, sizeof bytes, nullptr),
                                                     &BN_free);
  require(number && BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate)),
          "serial");
}

}  // namespace

TestCertificate::TestCertificate(const std::vector<std::string>& hosts) {
  require(!hosts.empty(), "host list");
  // P-256: a fresh key costs well under a millisecond, unlike RSA.
  mKey.reset(EVP_EC_gen("P-256"));
  require(mKey != nullptr, "key");
  mCertificate.reset(X509_new());
  require(mCertificate != nullptr, "certificate");
  X509* certificate = mCertificate.get();
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  require(X509_set_version(certificate, 2) == 1, "version");
  setRandomSerial(certificate);
  require(X509_gmtime_adj(X509_getm_notBefore(certificate), -3600) != nullptr, "validity");
  require(X509_gmtime_adj(X509_getm_notAfter(certificate), 86400) != nullptr, "validity");
  require(X509_set_pubkey(certificate, mKey.get()) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(certificate);
  require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>(hosts[0].c_str()),
                                     -1, -1, 0) == 1,
          "subject");
  // Copies the name, so the subject must be complete by now.
  require(X509_set_issuer_name(certificate, name) == 1, "issuer");
  addExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  // Hashes the public key, which must be set already. The authority identifier is taken from this
  // extension, so it has to follow.
  addExtension(certificate, NID_subject_key_identifier, "hash");
  addExtension(certificate, NID_authority_key_identifier, "keyid:always");
  addExtension(certificate, NID_subject_alt_name, subjectAltName(hosts));
  // The signature covers the fields above; changing one afterwards would invalidate it.
  require(X509_sign(certificate, mKey.get(), EVP_sha256()) > 0, "signature");

  mCaFile = mFolder.file("ca.pem");
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(mCaFile.c_str(), "w"),
                                                          &std::fclose);
  require(file != nullptr, "open ca.pem");
  require(PEM_write_X509(file.get(), certificate) == 1, "write ca.pem");
}

}  // namespace test
}  // namespace quorvex

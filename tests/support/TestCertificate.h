// A self-signed TLS certificate made at test time, with a fresh key, for the fake servers.
//
// The certificate names its hosts in subjectAltName (DNS names, and IP addresses given in
// dotted form) and may sign (CA:TRUE), so a client trusts it by taking caFile() as its CA
// bundle: verification stays on. Valid from an hour ago for a day.
// Owns its key, certificate and folder; not copyable; no lock (read-only once made).
#ifndef QUORVEX_TESTS_TESTCERTIFICATE_H
#define QUORVEX_TESTS_TESTCERTIFICATE_H

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "TempDir.h"

namespace quorvex {
namespace test {

class TestCertificate {
 public:
  // Throws std::runtime_error when OpenSSL refuses a step.
  explicit TestCertificate(const std::vector<std::string>& hosts = {"localhost", "127.0.0.1"});
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  X509* certificate() const { return mCertificate.get(); }
  EVP_PKEY* key() const { return mKey.get(); }
  // The certificate as PEM: the file a client trusts.
  const std::string& caFile() const { return mCaFile; }

 private:
  TempDir mFolder;
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> mKey{nullptr, &EVP_PKEY_free};
  std::unique_ptr<X509, decltype(&X509_free)> mCertificate{nullptr, &X509_free};
  std::string mCaFile;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_TESTCERTIFICATE_H

// Sets QVHttpRequest's process-wide test overrides for the life of the object and puts back
// the earlier ones afterwards. Tests that run requests against an HTTPS fake, or that need
// short time-outs, hold one for their duration:
//   FakeHttpServer server({true});
//   ScopedHttpTestOverrides trust(ScopedHttpTestOverrides::trusting(server));
// Not for tests that run at the same time in one process with different overrides.
#ifndef QUORVEX_TESTS_SCOPEDHTTPTESTOVERRIDES_H
#define QUORVEX_TESTS_SCOPEDHTTPTESTOVERRIDES_H

#include "FakeHttpServer.h"
#include "QVHttpRequest.h"

namespace quorvex {
namespace test {

class ScopedHttpTestOverrides {
 public:
  explicit ScopedHttpTestOverrides(const QVHttpRequest::TestOverrides& overrides);
  ~ScopedHttpTestOverrides();
  ScopedHttpTestOverrides(const ScopedHttpTestOverrides&) = delete;
  ScopedHttpTestOverrides& operator=(const ScopedHttpTestOverrides&) = delete;

  // Overrides that trust the server's certificate and change nothing else.
  static QVHttpRequest::TestOverrides trusting(const FakeHttpServer& server);

 private:
  QVHttpRequest::TestOverrides mEarlier;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SCOPEDHTTPTESTOVERRIDES_H

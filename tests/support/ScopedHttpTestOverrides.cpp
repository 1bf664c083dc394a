/*
 * Saves the overrides in force before setting new ones, so nested objects must go in reverse order
 * of creation.
 */
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {

ScopedHttpTestOverrides::ScopedHttpTestOverrides(const QVHttpRequest::TestOverrides& overrides)
    : mEarlier(QVHttpRequest::testOverrides()) {
  QVHttpRequest::setTestOverrides(overrides);
}

ScopedHttpTestOverrides::~ScopedHttpTestOverrides() { QVHttpRequest::setTestOverrides(mEarlier); }

QVHttpRequest::TestOverrides ScopedHttpTestOverrides::trusting(const FakeHttpServer& server) {
  // Starts from the current overrides, so an outer object's settings stay.
  QVHttpRequest::TestOverrides overrides = QVHttpRequest::testOverrides();
  overrides.caFile = server.caFile();
  return overrides;
}

}  // namespace test
}  // namespace quorvex

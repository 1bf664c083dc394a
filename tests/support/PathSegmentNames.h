// The names every builder of a REST path is tried with, and what the REST server must then
// receive in the name's place: nothing at all for a name that cannot stand as one segment
// (the request would address the collection or what lies above it), else the name as one
// encoded segment, its "%" encoded too so that no server decodes it into a dot.
//
//   for (const PathSegmentName& name : pathSegmentNames()) {
//     rest.clearRequests();
//     QVError error;
//     ... call with name.text ...
//     expectOnlyTheNamedResource(rest, error, name.sent ? ".../users/" + sent : "");
//   }
#ifndef QUORVEX_TESTS_PATHSEGMENTNAMES_H
#define QUORVEX_TESTS_PATHSEGMENTNAMES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHttpServer.h"
#include "QVError.h"

namespace quorvex {
namespace test {

struct PathSegmentName {
  const char* text;
  // The segment as sent; null for a name refused with nothing sent.
  const char* sent;
};

inline const std::vector<PathSegmentName>& pathSegmentNames() {
  static const std::vector<PathSegmentName> kNames = {
      {"", nullptr},       {".", nullptr},    {"..", nullptr},
      {"a/b", "a%2Fb"},    {"?x", "%3Fx"},    {"#x", "%23x"},
      {"%2e%2e", "%252e%252e"},
  };
  return kNames;
}

// Without a path (a refused name): no request, and 205 for the call. Otherwise one request,
// to `path` exactly (the path as the server received it, before any query), with `method`
// when one is given.
inline void expectOnlyTheNamedResource(const FakeHttpServer& rest, const QVError& error,
                                       const std::string& path, const char* method = nullptr) {
  if (path.empty()) {
    EXPECT_EQ(rest.requestCount(), 0u);
    EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
    return;
  }
  ASSERT_EQ(rest.requestCount(), 1u);
  const FakeHttpRecord sent = rest.lastRequest();
  EXPECT_EQ(sent.path, path);
  if (method) {
    EXPECT_EQ(sent.method, method);
  }
}

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PATHSEGMENTNAMES_H

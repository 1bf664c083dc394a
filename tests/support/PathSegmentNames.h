// The names every builder of a REST path is tried with, and what the REST server must then
// receive in the name's place: nothing at all for a name that cannot stand as one segment
// (the request would address the collection or what lies above it), else the name as one
// encoded segment, its "%" encoded too so that no server decodes it into a dot.
//
//   for (const PathSegmentName& name : pathSegmentNames()) {
//     ... call with name.text; if (!name.sent) expect no request, else expect
//     ".../users/" + std::string(name.sent) ...
//   }
#ifndef QUORVEX_TESTS_PATHSEGMENTNAMES_H
#define QUORVEX_TESTS_PATHSEGMENTNAMES_H

#include <vector>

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

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PATHSEGMENTNAMES_H

// Reads the top-level records of one serialised message (field number and wire type of
// each, in wire order) with a decoder of its own, so that schema tests check what protoc
// emits against an independent reading of the bytes, not against protoc's parser.
#ifndef QUORVEX_TESTS_SCHEMA_WIRETAGS_H
#define QUORVEX_TESTS_SCHEMA_WIRETAGS_H

#include <ostream>
#include <string>
#include <vector>

namespace quorvex {
namespace test {

enum WireType { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kFixed32 = 5 };

struct WireTag {
  int field;
  int wireType;

  bool operator==(const WireTag& other) const {
    return field == other.field && wireType == other.wireType;
  }
};

std::ostream& operator<<(std::ostream& out, const WireTag& tag);

// Fills `tags` and returns true when `bytes` is a sequence of complete records of the four
// wire types above; returns false on anything else (cut short, groups, bad lengths).
bool readWireTags(const std::string& bytes, std::vector<WireTag>& tags);

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_SCHEMA_WIRETAGS_H

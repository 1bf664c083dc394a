// Paths of group and chat-room requests: encoded parts, the builder's own separators and the
// order of the query.
#include <gtest/gtest.h>

#include <string>

#include "QVMucRequestPath.h"

namespace quorvex {
namespace test {
namespace {

// Builds paths with chained calls and compares the two halves of each result: head() holds the
// segments, the leading parameters and the version, tail() the parameters that follow. Parts are
// encoded one by one, and refusal is a state of the finished path, read through isRefused(), not a
// failure of the call that caused it.
TEST(QVMucRequestPathTest, PartsAreEncodedAndOnlyTheBuilderWritesSeparators) {
  struct Case {
    const char* name;
    QVMucRequestPath path;
    // Not asked of a refused path, which is never sent.
    const char* head;
    const char* tail;
    bool refused;
  };
  // Each name is encoded before joining, so "a,b" and "c d" give a%2Cb,c%20d, where only the bare
  // comma separates. Empty names are skipped, and a list with none left is refused. Dot segments
  // are refused because URL handling may resolve them and so change the path; "%2e%2e" is
  // accepted, since its percent signs become %25 and it stays plain text.
  const Case cases[] = {
      {"an id with separators", QVMucRequestPath().segment("chatgroups").segment("g/1 x?&="),
       "/chatgroups/g%2F1%20x%3F%26%3D?version=v3", "", false},
      {"a name list", QVMucRequestPath().segment("chatrooms").segment("r1").segment("users")
                          .listSegment({"a,b", "c d"}),
       "/chatrooms/r1/users/a%2Cb,c%20d?version=v3", "", false},
      {"an empty list", QVMucRequestPath().segment("users").listSegment({}),
       "/users/?version=v3", "", true},
      {"a list of empty names", QVMucRequestPath().segment("users").listSegment({"", ""}),
       "/users/?version=v3", "", true},
      {"empty names among others",
       QVMucRequestPath().segment("users").listSegment({"", "a", "", "b"}),
       "/users/a,b?version=v3", "", false},
      {"an empty segment", QVMucRequestPath().segment("admin").segment(""), nullptr, "", true},
      {"a dot segment", QVMucRequestPath().segment("users").segment("."), nullptr, "", true},
      {"a double-dot segment", QVMucRequestPath().segment("g").segment("..").segment("users"),
       nullptr, "", true},
      {"a dot name among others", QVMucRequestPath().segment("users").listSegment({"a", ".."}),
       nullptr, "", true},
      {"an encoded double dot", QVMucRequestPath().segment("users").segment("%2e%2e"),
       "/users/%252e%252e?version=v3", "", false},
      {"leading and trailing parameters",
       QVMucRequestPath().segment("users").segment("a b").segment("joined_chatgroups")
           .leadingParameter("detail", "true").parameter("pagenum", "1")
           .parameter("cursor", "c/1&x"),
       "/users/a%20b/joined_chatgroups?detail=true&version=v3", "&pagenum=1&cursor=c%2F1%26x",
       false},
  };
  for (const Case& c : cases) {
    // Some refused rows have no expected head; comparing with a null pointer has to be avoided.
    if (c.head) {
      EXPECT_EQ(c.path.head(), c.head) << c.name;
    }
    EXPECT_EQ(c.path.tail(), c.tail) << c.name;
    EXPECT_TRUE(c.path.hasResource()) << c.name;
    EXPECT_EQ(c.path.isRefused(), c.refused) << c.name;
  }
  EXPECT_EQ(QVMucRequestPath::joinedList({"a,b", "c d"}), "a%2Cb,c%20d");
  EXPECT_EQ(QVMucRequestPath::joinedList({}), "");
  // Skipped names leave no stray commas behind.
  EXPECT_EQ(QVMucRequestPath::joinedList({"", "a", ""}), "a");
  EXPECT_FALSE(QVMucRequestPath().segment("ban").withoutResource().hasResource());
}

}  // namespace
}  // namespace test
}  // namespace quorvex

/*
 * Checks how a status node reads its code, reason and redirect list from a protobuf message. Two
 * views of the list are set against each other: redirectInfo() hands out only entries that could
 * be connected to, while toString() shows what arrived, usable or not. The node works on its own
 * copy of the message, and clone() gives a further independent one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Status.h"

namespace quorvex {
namespace protocol {
namespace {

// A null host or a negative port leaves that field absent. The port is a long long so that -1 can
// mean absent while the full unsigned 32-bit range, up to 4294967295, can still be written.
pb::RedirectInfo* addRedirect(pb::Status& status, const char* host, long long port) {
  pb::RedirectInfo* entry = status.add_redirect_info();
  if (host) entry->set_host(host);
  if (port >= 0) entry->set_port(static_cast<unsigned int>(port));
  return entry;
}

TEST(StatusTest, CodeReasonAndRedirectEntries) {
  pb::Status wire;
  wire.set_error_code(pb::Status_ErrorCode_REDIRECT);
  addRedirect(wire, "a.example", 6717);
  addRedirect(wire, "10.0.0.2", 443);
  Status status(wire);
  EXPECT_EQ(status.statusCode(), 5);
  EXPECT_EQ(status.reason(), "");
  ASSERT_EQ(status.redirectInfoSize(), 2);
  Status::RedirectInfo second = status.redirectInfo(1);
  EXPECT_EQ(second.host, "10.0.0.2");
  EXPECT_EQ(second.port, 443);
  EXPECT_EQ(status.redirectInfo(0).host, "a.example");
}

// The error code 0 means OK, so a missing code needs a value of its own, or a status with only a
// reason would pass for success.
TEST(StatusTest, MissingCodeReadsMinusOneAndZeroReadsZero) {
  pb::Status wire;
  wire.set_reason("no code");
  EXPECT_EQ(Status(wire).statusCode(), -1);
  wire.set_error_code(pb::Status_ErrorCode_OK);
  EXPECT_EQ(Status(wire).statusCode(), 0);
}

TEST(StatusTest, IndexOutsideTheListReadsAsNoEntry) {
  pb::Status wire;
  addRedirect(wire, "a", 1);
  addRedirect(wire, "b", 2);
  Status status(wire);
  // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end. A bad
  // index gives a port of -1 and neither throws nor stops the program.
  for (int index : {-1, 2, 100}) {
    Status::RedirectInfo info = status.redirectInfo(index);
    EXPECT_EQ(info.host, "") << index;
    EXPECT_EQ(info.port, -1) << index;
  }
}

// An entry is only handed out when the session could connect to it.
TEST(StatusTest, OnlyUsableRedirectEntriesAreHandedOut) {
  // A usable port lies between 1 and 65535. Cutting 65536 to 16 bits would give 0, and 4294967295
  // read as an int would give -1, so the range has to be checked on the unsigned value. One bad
  // part voids the whole entry: a good host with port 0 is not returned either.
  const struct {
    const char* host;  // null: absent
    long long port;    // -1: absent
    const char* wantHost;
    int wantPort;
  } cases[] = {
      {"h", 1, "h", 1},
      {"h", 65535, "h", 65535},
      {"h", 8080, "h", 8080},
      {"h", -1, "", -1},
      {"h", 0, "", -1},
      {"h", 65536, "", -1},
      {"h", 4294967295LL, "", -1},
      {nullptr, 80, "", -1},
      {"", 80, "", -1},
      {nullptr, -1, "", -1},
  };
  for (const auto& c : cases) {
    pb::Status wire;
    addRedirect(wire, c.host, c.port);
    Status status(wire);
    // The size counts unusable entries too. A caller that loops over the list must therefore look
    // at each result and skip those with port -1.
    ASSERT_EQ(status.redirectInfoSize(), 1);
    Status::RedirectInfo info = status.redirectInfo(0);
    EXPECT_EQ(info.host, c.wantHost) << (c.host ? c.host : "(none)") << ":" << c.port;
    EXPECT_EQ(info.port, c.wantPort) << (c.host ? c.host : "(none)") << ":" << c.port;
  }
}

TEST(StatusTest, EmptyStatusDumpsAnEmptyObject) {
  // The braces matter: with parentheses this line would declare a function named status instead of
  // an object.
  Status status{pb::Status()};
  EXPECT_EQ(status.statusCode(), -1);
  EXPECT_EQ(status.redirectInfoSize(), 0);
  EXPECT_EQ(status.toString(), "{  }");
}

// Port 70000 and the entry without a host would be refused by redirectInfo(), but the dump keeps
// them so that a log shows what the server sent. Absent fields are left out of each entry.
TEST(StatusTest, DumpShowsEveryEntryAsItArrived) {
  pb::Status wire;
  wire.set_error_code(pb::Status_ErrorCode_REDIRECT);
  wire.set_reason("moved");
  addRedirect(wire, "a.example", 6717);
  addRedirect(wire, "b.example", -1);
  addRedirect(wire, nullptr, 70000);
  Status status(wire);
  const std::string want =
      "{ error_code : 5, reason : moved, redirect_info : [ { host : a.example, port : 6717 }, "
      "{ host : b.example }, { port : 70000 } ] }";
  EXPECT_EQ(status.toString(), want);
  // The second call guards against a dump that leaves something behind in the node and so prints
  // differently next time.
  EXPECT_EQ(status.toString(), want);
}

TEST(StatusTest, DumpWithoutRedirectsHasNoRedirectProperty) {
  pb::Status wire;
  wire.set_error_code(pb::Status_ErrorCode_UNAUTHORIZED);
  EXPECT_EQ(Status(wire).toString(), "{ error_code : 2 }");
}

TEST(StatusTest, CloneIsIndependentOfTheNode) {
  pb::Status wire;
  wire.set_reason("r");
  Status status(wire);
  std::unique_ptr<pb::Status> copy(status.clone());
  status.pb()->set_reason("changed");
  EXPECT_EQ(copy->reason(), "r");
  EXPECT_EQ(status.reason(), "changed");
  // The node holds its own copy, not the message it was built from.
  EXPECT_EQ(wire.reason(), "r");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

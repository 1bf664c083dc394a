// Report event names and the upload document the monitoring server reads.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "QVDataReport.h"
#include "QVReportEvent.h"

namespace quorvex {
namespace test {
namespace {

using EventBox = QVDataReport::EventBox;

// A type without a name, such as 7, 0 or -1, is kept as given and gets an empty name.
TEST(QVReportEventTest, EveryKindHasTheServersName) {
  const struct {
    int type;
    const char* name;
  } cases[] = {{1, "rest"},          {11, "msync-message"}, {21, "msync-roster"},
               {31, "msync-login"},  {41, "msync-conn-im"}, {100, "integration-sdk-error"},
               {22, "ADD"},          {23, "REMOVE"},        {24, "ACCEPTT"},
               {25, "DECLINE"},      {26, "BAN"},           {27, "ALLOW"},
               {7, ""},              {0, ""},               {-1, ""}};
  for (const auto& c : cases) {
    const QVReportEvent event(c.type);
    EXPECT_EQ(event.mEventType, c.type);
    EXPECT_EQ(event.mEventName, c.name) << c.type;
  }
  // Twelve rows above carry a name, so a kind added to the table fails here until it has a row
  // too.
  EXPECT_EQ(QVReportEvent::nameTable().size(), 12u);
}

// Builds an event with fixed times, so whole documents can be compared as text. The result code
// and description are filled in even for "stats" events, which lets the tests see that they are
// written for "error" alone. The quotes in the description exercise the escaping.
EventBox box(int type, const char* kind, std::unordered_map<std::string, std::string> info = {}) {
  EventBox event;
  event.type = type;
  event.eventName = QVReportEvent(type).mEventName;
  event.eventType = kind;
  event.ts = 1700000000123;
  event.spendTime = 45;
  event.resultCode = -1;
  event.resultDesc = "said \"no\"";
  event.info = std::move(info);
  return event;
}

// The braces fill the sender's fields by position: user, SDK version, system version, network.
// They must agree with the values spelled out in kHead.
std::string document(const std::list<EventBox>& batch) {
  return QVDataReport::uploadDocument(batch, {"alice", "3.2.0", "linux-6.1", "wifi"});
}

// Everything before the first event; a test appends the events and then "]}" to close the array
// and the object.
const char* const kHead =
    "{\"uid\":\"alice\",\"sdk_version\":\"3.2.0\",\"os_version\":\"linux-6.1\","
    "\"network\":\"wifi\",\"events\":[";

// The info keys written depend on the kind: a message keeps msg_id and drops "extra". The REST row
// lists req_url first, yet req_method is written first, so the output does not follow the order
// given.
TEST(QVReportEventTest, EachKindWritesItsOwnEventInfo) {
  const struct {
    EventBox event;
    std::string written;
  } cases[] = {
      {box(QVReportEvent::MSYNC_LOGIN, "stats"),
       "{\"event_name\":\"msync-login\",\"ts\":1700000000123,\"spend_time\":45,"
       "\"event_type\":\"stats\",\"event_info\":{}}"},
      {box(QVReportEvent::REST, "stats", {{"req_url", "/users"}, {"req_method", "GET"}}),
       "{\"event_name\":\"rest\",\"ts\":1700000000123,\"spend_time\":45,"
       "\"event_type\":\"stats\",\"event_info\":{\"req_method\":\"GET\",\"req_url\":\"/users\"}}"},
      {box(QVReportEvent::MSYNC_ROSTER, "stats", {{"op_type", "ACCEPTT"}}),
       "{\"event_name\":\"msync-roster\",\"ts\":1700000000123,\"spend_time\":45,"
       "\"event_type\":\"stats\",\"event_info\":{\"op_type\":\"ACCEPTT\"}}"},
      {box(QVReportEvent::MSYNC_MESSAGE, "stats", {{"msg_id", "42"}, {"extra", "x"}}),
       "{\"event_name\":\"msync-message\",\"ts\":1700000000123,\"spend_time\":45,"
       "\"event_type\":\"stats\",\"event_info\":{\"msg_id\":\"42\"}}"},
      {box(QVReportEvent::MSYNC_CONN_IM, "error", {{"device_id", "dev-1"}}),
       "{\"event_name\":\"msync-conn-im\",\"ts\":1700000000123,\"spend_time\":45,"
       "\"event_type\":\"error\",\"result_code\":-1,\"result_desc\":\"said \\\"no\\\"\","
       "\"event_info\":{\"device_id\":\"dev-1\"}}"},
      {box(QVReportEvent::INTEGRATION_SDK_ERROR, "error"),
       "{\"event_name\":\"integration-sdk-error\",\"ts\":1700000000123,\"spend_time\":45,"
       "\"event_type\":\"error\",\"result_code\":-1,\"result_desc\":\"said \\\"no\\\"\","
       "\"event_info\":{}}"},
  };
  // The whole text is compared, so key order and spacing count as well as the values.
  for (const auto& c : cases) {
    EXPECT_EQ(document({c.event}), kHead + c.written + "]}") << c.event.eventName;
  }
}

// The three events differ in msg_id alone, so the positions of those ids give the order of the
// events.
TEST(QVReportEventTest, ABatchKeepsItsOrder) {
  const std::list<EventBox> batch = {box(QVReportEvent::MSYNC_MESSAGE, "stats", {{"msg_id", "1"}}),
                                     box(QVReportEvent::MSYNC_MESSAGE, "stats", {{"msg_id", "2"}}),
                                     box(QVReportEvent::MSYNC_MESSAGE, "stats", {{"msg_id", "3"}})};
  const std::string text = document(batch);
  const size_t first = text.find("\"msg_id\":\"1\"");
  const size_t second = text.find("\"msg_id\":\"2\"");
  const size_t third = text.find("\"msg_id\":\"3\"");
  // Only the last position needs this check. npos is the largest size_t, so a missing first or
  // second id already fails its EXPECT_LT, but a missing third would pass as greater than the
  // second.
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
  // An empty batch still gives a complete document with an empty array. The explicit std::string
  // is needed because two character pointers cannot be added.
  EXPECT_EQ(document({}), std::string(kHead) + "]}");
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// The push settings record: the parameters it turns into, and what it reads from the text of
// the user resource.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "QVPushConfigs.h"

namespace quorvex {
namespace test {
namespace {

using Status = QVPushConfigs::QVPushNoDisturbStatus;

// The parameters as name to integer text, the only kinds a record sends being integers and
// (for the name) text.
std::map<std::string, std::string> parametersOf(const QVPushConfigs& record) {
  // Reading every value as text lets one map comparison cover names and integers, and an
  // unexpected or absent parameter fails it too. The type of the value is lost on the way, so it
  // needs a check of its own.
  std::map<std::string, std::string> read;
  const QVMap<std::string, QVAttributeValue> parameters =
      record.toParametersWithoutIgnoredGroupIds();
  for (const auto& entry : parameters.clone()) read[entry.first] = entry.second.value<std::string>();
  return read;
}

TEST(QVPushConfigsTest, ANewRecordHoldsTheInitialValues) {
  const QVPushConfigs record;
  EXPECT_EQ(record.getDisplayName(), "");
  EXPECT_EQ(record.getDisplayStyle(), 0);
  EXPECT_EQ(record.getDisplayStatus(), QVPushConfigs::NO_DISTURB_OFF);
  EXPECT_EQ(record.getNoDisturbingStartHour(), -1);
  EXPECT_EQ(record.getNoDisturbingEndHour(), -1);
  EXPECT_TRUE(record.getIgnoreUIds().empty());
  EXPECT_TRUE(record.getIgnoredGroupIds().empty());
}

TEST(QVPushConfigsTest, ANewRecordSendsStyleAndDoNotDisturbOffOnly) {
  // The empty name and the two unset hours of -1 are left out, not sent as empty or negative
  // values.
  const std::map<std::string, std::string> expected = {{"notification_display_style", "0"},
                                                       {"notification_no_disturbing", "0"}};
  EXPECT_EQ(parametersOf(QVPushConfigs()), expected);
  // Both are integers, not texts.
  const auto parameters = QVPushConfigs().toParametersWithoutIgnoredGroupIds().clone();
  for (const auto& entry : parameters) EXPECT_EQ(entry.second.type(), QVAttributeValue::INT);
}

TEST(QVPushConfigsTest, TheHoursGoOnlyWithDoNotDisturbOnAndTwoDifferentHoursOfTheDay) {
  // `noDisturbing` is the expected text of the switch, and `hours` says whether both hour
  // parameters are expected; they go together or not at all.
  struct Case {
    Status status;
    int start;
    int end;
    const char* noDisturbing;
    bool hours;
  };
  // In 25/7 the valid 7 is dropped along with the 25, and 5/5 is dropped because the hours are
  // equal. 0/24 is sent, so 24 counts as an hour here. All-day with -1/-1 is not filled in as
  // 0/24. Both "on" statuses send "1", so only the hours tell them apart on the wire.
  const Case cases[] = {
      {QVPushConfigs::NO_DISTURB_CUSTOM, 22, 7, "1", true},
      {QVPushConfigs::NO_DISTURB_CUSTOM, 5, 5, "1", false},
      {QVPushConfigs::NO_DISTURB_CUSTOM, 25, 7, "1", false},
      {QVPushConfigs::NO_DISTURB_CUSTOM, 22, -1, "1", false},
      {QVPushConfigs::NO_DISTURB_ALL_DAY, 0, 24, "1", true},
      {QVPushConfigs::NO_DISTURB_ALL_DAY, -1, -1, "1", false},
      {QVPushConfigs::NO_DISTURB_OFF, 22, 7, "0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.start) + "/" +
                 std::to_string(c.end));
    QVPushConfigs record;
    record.setDisplayStatus(c.status);
    record.setNoDisturbingStartHour(c.start);
    record.setNoDisturbingEndHour(c.end);
    std::map<std::string, std::string> expected = {{"notification_display_style", "0"},
                                                   {"notification_no_disturbing", c.noDisturbing}};
    if (c.hours) {
      expected["notification_no_disturbing_start"] = std::to_string(c.start);
      expected["notification_no_disturbing_end"] = std::to_string(c.end);
    }
    EXPECT_EQ(parametersOf(record), expected);
  }
}

TEST(QVPushConfigsTest, NameStyleAndStatusGoOnlyWhereTheySaySomething) {
  QVPushConfigs record;
  record.setDisplayName("Ann");
  // The cast makes a style from a bare number, and the record passes that number on unchanged as
  // "3".
  record.setDisplayStyle(QVPushConfigs::QVPushDisplayStyle(3));
  record.setIgnoreUIds({"u1"});
  record.setIgnoredGroupIds({"g1"});
  // The ignored users and groups set above must not show up among the parameters.
  EXPECT_EQ(parametersOf(record),
            (std::map<std::string, std::string>{{"nickname", "Ann"},
                                                {"notification_display_style", "3"},
                                                {"notification_no_disturbing", "0"}}));

  // A negative style or status is left out altogether instead of being sent as "-1". The name set
  // earlier stays, so it is the one parameter left.
  record.setDisplayStyle(QVPushConfigs::QVPushDisplayStyle(-1));
  record.setDisplayStatus(Status(-1));
  EXPECT_EQ(parametersOf(record), (std::map<std::string, std::string>{{"nickname", "Ann"}}));
}

// --- From the user resource ---

std::string entity(const std::string& members) { return "{\"entities\":[{" + members + "}]}"; }

TEST(QVPushConfigsTest, TextThatIsNoObjectGivesNoRecord) {
  // Three of these are well-formed JSON (an array, a string and a number) and still give no
  // record, because the top level must be an object. The others do not parse at all.
  for (const char* text : {"", "[]", "oops", "\"text\"", "{\"entities\":", "1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(QVPushConfigs::pushConfigsFromString(text), nullptr);
  }
}

TEST(QVPushConfigsTest, AnObjectOfAnotherShapeGivesTheInitialValues) {
  // A name at the top level, or one array too deep, is not picked up: the record is read only from
  // an object that is the first element of the "entities" array.
  for (const char* text : {"{}", "{\"entities\":[]}", "{\"entities\":{}}", "{\"entities\":[1]}",
                           "{\"entities\":[{}]}", "{\"entities\":[[{\"nickname\":\"x\"}]]}",
                           "{\"nickname\":\"x\"}"}) {
    SCOPED_TRACE(text);
    const auto record = QVPushConfigs::pushConfigsFromString(text);
    // ASSERT, because the lines below dereference the record.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(parametersOf(*record), parametersOf(QVPushConfigs()));
    // The two ignored lists are not part of the parameters, so the comparison above would not
    // notice them being filled.
    EXPECT_TRUE(record->getIgnoreUIds().empty());
    EXPECT_TRUE(record->getIgnoredGroupIds().empty());
  }
}

TEST(QVPushConfigsTest, OnlyTheFirstEntityIsRead) {
  const auto record = QVPushConfigs::pushConfigsFromString(
      R"({"entities":[{"nickname":"first"},{"nickname":"second"}]})");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->getDisplayName(), "first");
}

TEST(QVPushConfigsTest, DoNotDisturbAndItsHoursAreReadAsAStatus) {
  // A start or end of -1 is the record's initial value and means that no hour was taken from the
  // text.
  struct Case {
    const char* members;
    Status status;
    int start;
    int end;
  };
  // Only true with exactly 0 and 24 becomes all-day; any other true is custom, even with hours
  // missing. With false the hours are dropped although they are present. 4294967296 is 2 to the
  // power 32: cut down to 32 bits it would be 0, and with the end of 24 it would pass for all-day.
  // It has to count as absent, which gives custom with -1 and 24.
  const Case cases[] = {
      {R"("notification_no_disturbing":true,"notification_no_disturbing_start":0,)"
       R"("notification_no_disturbing_end":24)",
       QVPushConfigs::NO_DISTURB_ALL_DAY, 0, 24},
      {R"("notification_no_disturbing":true,"notification_no_disturbing_start":22,)"
       R"("notification_no_disturbing_end":7)",
       QVPushConfigs::NO_DISTURB_CUSTOM, 22, 7},
      {R"("notification_no_disturbing":true)", QVPushConfigs::NO_DISTURB_CUSTOM, -1, -1},
      {R"("notification_no_disturbing":true,"notification_no_disturbing_start":0)",
       QVPushConfigs::NO_DISTURB_CUSTOM, 0, -1},
      {R"("notification_no_disturbing":false,"notification_no_disturbing_start":22,)"
       R"("notification_no_disturbing_end":7)",
       QVPushConfigs::NO_DISTURB_OFF, -1, -1},
      {R"("notification_no_disturbing":false,"notification_no_disturbing_start":0,)"
       R"("notification_no_disturbing_end":24)",
       QVPushConfigs::NO_DISTURB_OFF, -1, -1},
      // Members of other types count as absent.
      {R"("notification_no_disturbing":1,"notification_no_disturbing_start":22)",
       QVPushConfigs::NO_DISTURB_OFF, -1, -1},
      {R"("notification_no_disturbing":true,"notification_no_disturbing_start":"22",)"
       R"("notification_no_disturbing_end":7.5)",
       QVPushConfigs::NO_DISTURB_CUSTOM, -1, -1},
      {R"("notification_no_disturbing":true,"notification_no_disturbing_start":4294967296,)"
       R"("notification_no_disturbing_end":24)",
       QVPushConfigs::NO_DISTURB_CUSTOM, -1, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    const auto record = QVPushConfigs::pushConfigsFromString(entity(c.members));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getDisplayStatus(), c.status);
    EXPECT_EQ(record->getNoDisturbingStartHour(), c.start);
    EXPECT_EQ(record->getNoDisturbingEndHour(), c.end);
  }
}

TEST(QVPushConfigsTest, NameAndStyleAreTakenWithTheirOwnTypesOnly) {
  struct Case {
    const char* members;
    const char* name;
    int style;
  };
  // A negative style is taken as it stands. 1.0 is refused because it is not written as an
  // integer, and 2147483648 because it is one more than a 32-bit int can hold. In each case the
  // style stays at its initial 0.
  const Case cases[] = {
      {R"("nickname":"Ann","notification_display_style":1)", "Ann", 1},
      {R"("nickname":"","notification_display_style":-3)", "", -3},
      {R"("nickname":5,"notification_display_style":"1")", "", 0},
      {R"("nickname":null,"notification_display_style":1.0)", "", 0},
      {R"("nickname":["Ann"],"notification_display_style":2147483648)", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    const auto record = QVPushConfigs::pushConfigsFromString(entity(c.members));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getDisplayName(), c.name);
    EXPECT_EQ(record->getDisplayStyle(), c.style);
  }
}

TEST(QVPushConfigsTest, IgnoredGroupsComeFromTrueMembersThatBeginWithThePrefix) {
  struct Case {
    const char* members;
    std::vector<std::string> groups;
  };
  // The group id is what follows "notification_ignore_", so "notification_ignore_g1" gives "g1".
  // The bare prefix would give an empty id and is skipped, and a prefix that starts later in the
  // name does not count. The ids keep the order of the text, b before a, so a container that sorts
  // its members would break the second row.
  const Case cases[] = {
      {R"("notification_ignore_g1":true,"notification_ignore_g2":false,)"
       R"("notification_ignore_":true,"xnotification_ignore_g3":true)",
       {"g1"}},
      {R"("notification_ignore_b":true,"notification_ignore_a":true)", {"b", "a"}},
      {R"("notification_ignore_g1":1,"notification_ignore_g2":"true",)"
       R"("notification_ignore_g3":null)",
       {}},
      // The ignored-users list is no group.
      {R"("notification_ignored_users":["u1"],"notification_ignore_users":{"u1":true})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    const auto record = QVPushConfigs::pushConfigsFromString(entity(c.members));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getIgnoredGroupIds(), c.groups);
  }
}

TEST(QVPushConfigsTest, IgnoredUsersAreTheNonEmptyStringsOfTheirList) {
  struct Case {
    const char* members;
    std::vector<std::string> users;
  };
  // An unsuitable element is skipped on its own and the rest of the list is still read: null, {}
  // and ["u3"] are passed over and "u4" is kept. The nested array is not searched for names. A
  // value that is not an array gives an empty list, not a missing record.
  const Case cases[] = {
      {R"("notification_ignored_users":["u1","u2","",5])", {"u1", "u2"}},
      {R"("notification_ignored_users":[null,{},["u3"],"u4"])", {"u4"}},
      {R"("notification_ignored_users":"u1")", {}},
      {R"("notification_ignored_users":{"u1":true})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    const auto record = QVPushConfigs::pushConfigsFromString(entity(c.members));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getIgnoreUIds(), c.users);
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex

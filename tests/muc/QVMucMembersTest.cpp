// The membership lists of one group or chat room: members by cursor, bans and mutes by page,
// the white list and whether the login user is on it. What goes out, and what the answers
// leave in the state and the caller's lists.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MucRestFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;
using Mutes = std::vector<std::pair<std::string, long long>>;

// Checks how the membership lists of a group or room are fetched: members by cursor, bans and
// mutes by page, and the white list whole. Each fetch has two results, the list appended for the
// caller and the state kept in the group, and the two may differ after the same answer. The tests
// therefore seed the state first, run a fetch with a scripted answer, and compare the request
// sent, the caller's list and the group's own lists.
constexpr const char* kMembersPath = "/org/app/chatgroups/g1/users";
constexpr const char* kBansPath = "/org/app/chatgroups/g1/blocks/users";
constexpr const char* kMutesPath = "/org/app/chatgroups/g1/mute";
constexpr const char* kWhiteListPath = "/org/app/chatgroups/g1/white/users";

class QVMucMembersTest : public MucRestFixture {
 protected:
  // The base class is set up first, as the creator is used right after. Members, bans and mutes
  // each get one entry "old": if it is gone after a fetch the page replaced the state, and if it
  // is still there the page was added. The white list stays empty.
  void SetUp() override {
    MucRestFixture::SetUp();
    group = creator.createGroupWithId("g1");
    group->mPrivate->setMembers({"old"});
    group->mPrivate->setBans({"old"});
    group->mPrivate->setMutes({{"old", 1}});
  }
  // A plain pointer into the group, usable only while the group is held.
  QVMucPrivate* state() { return group->mPrivate; }

  // Keeps the group, and with it the state the fetches write to, alive through the test.
  std::shared_ptr<QVGroup> group;
};

// --- Members by cursor ---

TEST_F(QVMucMembersTest, AFirstPageWithASizeReplacesAndItsCursorFetchesTheNextPage) {
  // The 7 and the null are not texts and are skipped; the page still counts as read.
  answerJson("GET", kMembersPath, R"({"data":["a","b",7,null],"cursor":"c/1"})");
  std::string cursor;
  Names members;
  QVError error;
  // The cursor goes both ways: it is sent as the position to read from and then overwritten with
  // the one answered. Empty on entry, it asks for the first page, and "old" disappears from the
  // state.
  groups->fetchMucMembersWithCursor(state(), cursor, 20, members, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, std::string(kMembersPath) +
                                           "?version=v3&resource=r1&limit=20");
  EXPECT_EQ(members, (Names{"a", "b"}));
  EXPECT_EQ(group->groupMembers(), (Names{"a", "b"}));
  EXPECT_EQ(cursor, "c/1");
  EXPECT_TRUE(log.contains("fetchMucMembersWithCursor:: retCode: 200"));

  // The caller's list grows; the state's set takes the new page beside the first.
  answerJson("GET", kMembersPath, R"({"data":["c"]})");
  // The cursor now holds c/1 from the first page, so this call continues the list and the state is
  // not replaced.
  groups->fetchMucMembersWithCursor(state(), cursor, 20, members, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, std::string(kMembersPath) +
                                           "?version=v3&resource=r1&limit=20&cursor=c%2F1");
  EXPECT_EQ(members, (Names{"a", "b", "c"}));
  EXPECT_EQ(group->groupMembers(), (Names{"a", "b", "c"}));
  // An answer without a cursor ends the pages.
  EXPECT_EQ(cursor, "");
}

TEST_F(QVMucMembersTest, WithoutAPageSizeNeitherLimitNorCursorIsSentAndThePageAdds) {
  answerJson("GET", kMembersPath, R"({"data":["a"],"cursor":5})");
  // A cursor is given, but with size 0 it is not sent.
  std::string cursor = "c1";
  Names members;
  QVError error;
  groups->fetchMucMembersWithCursor(state(), cursor, 0, members, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, std::string(kMembersPath) + "?version=v3&resource=r1");
  // The state reads back in sorted order, "a" before "old", although "old" was there first.
  EXPECT_EQ(group->groupMembers(), (Names{"a", "old"}));
  // A cursor that is no string is no cursor.
  EXPECT_EQ(cursor, "");
}

TEST_F(QVMucMembersTest, AMemberAnswerWithoutAListKeepsTheSetButCarriesTheCursor) {
  // Here "data" exists but is an object and not a list. For members this is no error, unlike for
  // bans, mutes and the white list.
  answerJson("GET", kMembersPath, R"({"data":{"a":1},"cursor":"next"})");
  std::string cursor;
  Names members;
  QVError error;
  groups->fetchMucMembersWithCursor(state(), cursor, 20, members, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupMembers(), (Names{"old"}));
  EXPECT_TRUE(members.empty());
  EXPECT_EQ(cursor, "next");

  // Without "data" nothing is read, the cursor included.
  answerJson("GET", kMembersPath, R"({"cursor":"other"})");
  // Goes in with the "next" left by the answer before, so an unchanged cursor shows that the
  // failed read wrote nothing.
  groups->fetchMucMembersWithCursor(state(), cursor, 20, members, error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(cursor, "next");
}

// --- Bans and mutes by page ---

TEST_F(QVMucMembersTest, BansPageByNumberAndReplaceOnlyOnAFirstPage) {
  struct Case {
    int pageNum;
    int pageSize;
    const char* query;
    Names expected;
  };
  // The page number alone decides what happens to the state: 1 or lower replaces it, higher adds
  // to it. Page 3 with size -5 therefore still adds, although its request carries no paging and
  // looks like that of a first page.
  const Case cases[] = {
      {1, 0, "?version=v3&resource=r1", {"a"}},
      {2, 10, "?version=v3&resource=r1&pagenum=2&pagesize=10", {"a", "old"}},
      {0, 10, "?version=v3&resource=r1", {"a"}},
      {-1, 10, "?version=v3&resource=r1", {"a"}},
      {3, -5, "?version=v3&resource=r1", {"a", "old"}},
  };
  answerJson("GET", kBansPath, R"({"data":["a",{"user":"x"}]})");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pageNum) + "/" + std::to_string(c.pageSize));
    // Seeded again each round, as the case before has changed the state.
    state()->setBans({"old"});
    Names bans;
    QVError error;
    groups->fetchMucBans(state(), c.pageNum, c.pageSize, bans, error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(rest.lastRequest().target, std::string(kBansPath) + c.query);
    EXPECT_EQ(bans, (Names{"a"}));
    EXPECT_EQ(group->groupBans(), c.expected);
  }
  EXPECT_TRUE(log.contains("fetchMucBans:: retCode: 200"));
}

TEST_F(QVMucMembersTest, MutesTakeOnlyEntriesWithAUserAndAWholeExpiry) {
  // Of eight entries two are kept. An entry needs a text as user and a whole expiry of zero or
  // more, so a missing, negative, fractional or text expiry is skipped, as are a null user and a
  // bare text. Zero is still valid, as g shows.
  answerJson("GET", kMutesPath,
             R"({"data":[{"user":"a","expire":1700000000000},{"user":"b"},
                         {"user":"c","expire":-5},{"user":"d","expire":1.5},
                         {"user":"e","expire":"9"},{"user":null,"expire":3},"f",
                         {"user":"g","expire":0}]})");
  Mutes mutes;
  QVError error;
  groups->fetchMucMutes(state(), 1, 20, mutes, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target,
            std::string(kMutesPath) + "?version=v3&resource=r1&pagenum=1&pagesize=20");
  const Mutes expected = {{"a", 1700000000000LL}, {"g", 0}};
  EXPECT_EQ(mutes, expected);
  EXPECT_EQ(group->groupMutes(), expected);
  EXPECT_TRUE(log.contains("fetchMucMutes:: retCode: 200"));

  // The same answer as page 2 is added to the state, where both users already stand, so nothing is
  // doubled.
  groups->fetchMucMutes(state(), 2, 20, mutes, error);
  EXPECT_EQ(rest.lastRequest().target,
            std::string(kMutesPath) + "?version=v3&resource=r1&pagenum=2&pagesize=20");
  EXPECT_EQ(group->groupMutes(), expected);
}

TEST_F(QVMucMembersTest, ListAnswersWithoutAnArrayChangeNothing) {
  // Three unusable shapes: "data" as an object, "data" as a text, and no "data" at all.
  for (const char* body : {R"({"data":{}})", R"({"data":"a"})", R"({"result":["a"]})"}) {
    SCOPED_TRACE(body);
    answerJson("GET", kBansPath, body);
    answerJson("GET", kMutesPath, body);
    answerJson("GET", kWhiteListPath, body);
    Names bans;
    Mutes mutes;
    Names whiteList;
    QVError error;
    groups->fetchMucBans(state(), 1, 10, bans, error);
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
    groups->fetchMucMutes(state(), 1, 10, mutes, error);
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
    groups->fetchMucWhiteList(state(), whiteList, error);
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
    EXPECT_TRUE(bans.empty() && mutes.empty() && whiteList.empty());
    EXPECT_EQ(group->groupBans(), (Names{"old"}));
    EXPECT_EQ(group->groupMutes(), (Mutes{{"old", 1}}));
    // Empty because SetUp() seeds no white list, so an entry here could only come from the answer.
    EXPECT_TRUE(group->groupWhiteList().empty());
    EXPECT_TRUE(log.contains(std::string("processFetchBansResponse:: response: ") + body));
  }
}

// --- The white list ---

TEST_F(QVMucMembersTest, TheWhiteListRequestsCarryNoResourceAndTheListAdds) {
  // The white list is fetched whole, without page or cursor, and there is no first page to replace
  // it: this entry must survive.
  state()->addWhiteListMember("old");
  answerJson("GET", kWhiteListPath, R"({"data":["a","b",1]})");
  // An entry already in the caller's list reaches the group's state too, because what is added to
  // the state is the caller's list as it stands after the answer was appended.
  Names whiteList{"given"};
  QVError error;
  groups->fetchMucWhiteList(state(), whiteList, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, std::string(kWhiteListPath) + "?version=v3");
  EXPECT_EQ(whiteList, (Names{"given", "a", "b"}));
  EXPECT_EQ(group->groupWhiteList(), (Names{"a", "b", "given", "old"}));
  EXPECT_TRUE(log.contains("fetchMucWhiteList:: retCode: 200"));
}

TEST_F(QVMucMembersTest, TheLoginUserIsAskedForByItsEncodedNameWithoutResource) {
  struct Case {
    const char* body;
    bool before;
    int code;
    bool after;
  };
  // Only a real bool is written. The text "true" and a missing field leave the caller's value as
  // it was, without an error, while "data" as an array is an error.
  const Case cases[] = {
      {R"({"data":{"white":true}})", false, QVError::NO_ERROR, true},
      {R"({"data":{"white":false}})", true, QVError::NO_ERROR, false},
      {R"({"data":{"white":"true"}})", true, QVError::NO_ERROR, true},
      {R"({"data":{}})", false, QVError::NO_ERROR, false},
      {R"({"data":[{"white":true}]})", false, QVError::SERVER_UNKNOWN_ERROR, false},
  };
  manager->setUserName("al ice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    answerJson("GET", std::string(kWhiteListPath) + "/al%20ice", c.body);
    // Starts from the case's own value, which is how the text "true" can be seen to change
    // nothing: a true going in comes out true.
    bool isMember = c.before;
    QVError error;
    groups->fetchMucIsMemberInWhiteList(state(), isMember, error);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(isMember, c.after);
    EXPECT_EQ(rest.lastRequest().target, std::string(kWhiteListPath) + "/al%20ice?version=v3");
  }
  EXPECT_TRUE(log.contains("fetchMucIsMemberInWhiteList:: retCode: 200"));
}

TEST_F(QVMucMembersTest, ARoomWorkerAsksForTheRoomsLists) {
  // The id r9 and the rooms worker together give the address; the paging and the reading of the
  // answer are the same as for a group.
  const auto room = creator.createChatroomWithId("r9");
  answerJson("GET", "/org/app/chatrooms/r9/users", R"({"data":["a"]})");
  std::string cursor;
  Names members;
  QVError error;
  rooms->fetchMucMembersWithCursor(room->mPrivate, cursor, 10, members, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target,
            "/org/app/chatrooms/r9/users?version=v3&resource=r1&limit=10");
  EXPECT_EQ(room->chatroomMembers(), (Names{"a"}));
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// What the group manager reads from the service: every group of the user's page by page,
// one page merged into the joined groups, the public lists, a group's lists with the cached
// ones when the look-up refuses the group, the public search and the announcement.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GroupOperationsFixture.h"
#include "QVSessionManager.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;
using Groups = QVGroupManager::Groups;

constexpr const char* kQuery = "?version=v3&resource=r1";
// The user's id is part of this path, so it fits only a session of alice.
constexpr const char* kJoinedList = "/org/app/users/alice/joined_chatgroups";
constexpr const char* kPublicList = "/org/app/publicchatgroups";

Names idsOf(const Groups& groups) {
  Names ids;
  // A null entry becomes a visible "<null>" instead of being skipped, so it breaks the comparison
  // and shows in the failure message.
  for (const auto& group : groups) ids.push_back(group ? group->groupId() : "<null>");
  return ids;
}

class QVGroupQueriesTest : public GroupOperationsFixture {
 protected:
  // The ids "<prefix>0000" ... of `count` groups.
  static Names idsFrom(const std::string& prefix, int count) {
    Names ids;
    for (int i = 0; i < count; ++i) {
      // Padding to four digits makes text order equal number order, as in g0002 before g0010,
      // which matters because the lists are compared element by element. A count above 10000 would
      // reach five digits, where the unsigned 4 - size wraps round and the string constructor
      // throws.
      std::string number = std::to_string(i);
      ids.push_back(prefix + std::string(4 - number.size(), '0') + number);
    }
    return ids;
  }
  // A page of the joined-group list with the groups of the ids and the raw entries `more`.
  static FakeHttpAnswer page(const Names& ids, const std::string& more = "") {
    std::string entries;
    for (const std::string& id : ids) {
      entries += (entries.empty() ? "" : ",") + std::string("{\"id\":\"") + id +
                 "\",\"name\":\"n\",\"permission\":\"member\"}";
    }
    // A comma goes in only when something precedes it, so a page can consist of raw entries alone,
    // and a page with neither ids nor entries is an empty data array.
    if (!more.empty()) entries += (entries.empty() ? "" : ",") + more;
    return FakeHttpAnswer::ok("{\"data\":[" + entries + "]}", "application/json");
  }
  // Takes the first list by value, so the caller's list stays as it was and can be used again in
  // later cases.
  static Names concat(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // The joined-list request of a page of 200.
  static std::string pageRequest(int pageNum) {
    // Compared as text with what was sent, so the order of the parameters counts. The size of 200
    // is also the number of entries that makes a page full.
    return "GET " + std::string(kJoinedList) + "?detail=true&version=v3&resource=r1&pagenum=" +
           std::to_string(pageNum) + "&pagesize=200";
  }
  // Reads the manager's own map of joined groups, so that memory can be checked apart from the
  // rows that storedGroupIds reads.
  Names cachedIds() {
    Names ids;
    for (const auto& entry : manager->mMyGroup.clone()) ids.push_back(entry.first);
    return ids;
  }
};

// --- All the user's groups ---

TEST_F(QVGroupQueriesTest, EveryFullPageIsFollowedByAnother) {
  struct Case {
    int groups;
    Names requests;
  };
  // A full page does not tell whether it is the last. 200 groups therefore need a second request,
  // which brings nothing; 401 arrive as 200, 200 and 1; 3 end the list with their single short
  // page.
  const Case cases[] = {
      {200, {pageRequest(1), pageRequest(2)}},
      {401, {pageRequest(1), pageRequest(2), pageRequest(3)}},
      {3, {pageRequest(1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    const Names ids = idsFrom("g", c.groups);
    // The minimum keeps the slices inside the list: with 3 groups the first slice holds them all
    // and the other two are empty, with 200 the second and third are empty.
    const Names first(ids.begin(), ids.begin() + std::min(c.groups, 200));
    const Names second(ids.begin() + first.size(), ids.begin() + std::min(c.groups, 400));
    const Names third(ids.begin() + first.size() + second.size(), ids.end());
    rest.answer("GET", kJoinedList, {page(first), page(second), page(third)});
    rest.clearRequests();
    QVError error;
    const Groups groups = manager->fetchAllMyGroups(error);
    EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(sent(), c.requests);
    EXPECT_EQ(idsOf(groups), ids);
    // The cases run on one manager, so going from 401 groups down to 3 also shows that memory and
    // table are replaced rather than added to.
    EXPECT_EQ(cachedIds(), ids);
    EXPECT_EQ(file()->queryInt("SELECT count(*) FROM 'group'"), c.groups);
  }
  // One update for each of the three fetches, however many pages it took.
  EXPECT_EQ(groupListUpdates().size(), 3u);
}

TEST_F(QVGroupQueriesTest, AServiceAnsweringTheSameFullPageForEveryNumberEndsTheList) {
  const Names ids = idsFrom("g", 200);
  rest.answer("GET", kJoinedList, page(ids));
  QVError error;
  const Groups groups = manager->fetchAllMyGroups(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The second page is full but brings no group that was not seen before, and that ends the list
  // as a success. Judged by size alone, the reading would go on to the page limit.
  EXPECT_EQ(sent(), (Names{pageRequest(1), pageRequest(2)}));
  EXPECT_EQ(idsOf(groups), ids);
  EXPECT_EQ(cachedIds(), ids);
  EXPECT_EQ(file()->queryInt("SELECT count(*) FROM 'group'"), 200);
}

TEST_F(QVGroupQueriesTest, FullPagesOfNewGroupsBeyondTheLimitLeaveTheJoinedGroupsAsTheyWere) {
  joined("kept");
  // Lowered so that two pages reach the limit. The third page is prepared but must not be asked
  // for.
  manager->mMyGroupsPageLimit = 2;
  rest.answer("GET", kJoinedList,
              {page(idsFrom("a", 200)), page(idsFrom("b", 200)), page(idsFrom("c", 200))});
  QVError error;
  const Groups groups = manager->fetchAllMyGroups(error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  // The 400 groups read are still returned, but with an error, as the list is not known to be
  // complete. Storing it would remove "kept" merely because its page had not been read.
  EXPECT_EQ(groups.size(), 400u);
  EXPECT_EQ(sent(), (Names{pageRequest(1), pageRequest(2)}));
  EXPECT_EQ(cachedIds(), Names{"kept"});
  EXPECT_EQ(storedGroupIds(), Names{"kept"});
  EXPECT_TRUE(log.contains("fetchAllMyGroups: still full pages after 2 pages, the list is dropped"));
}

TEST_F(QVGroupQueriesTest, AFailingPageLeavesTheJoinedGroupsAndRowsAsTheyWere) {
  joined("kept");
  const Names first = idsFrom("g", 200);
  rest.answer("GET", kJoinedList, {page(first), FakeHttpAnswer::withStatus(503)});
  QVError error;
  const Groups groups = manager->fetchAllMyGroups(error);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_BUSY);
  // The caller gets the 200 groups of the first page next to the error. Memory and rows wait for
  // the end of the list, so a failure halfway leaves both untouched.
  EXPECT_EQ(idsOf(groups), first);
  EXPECT_EQ(sent(), (Names{pageRequest(1), pageRequest(2)}));
  EXPECT_EQ(cachedIds(), Names{"kept"});
  EXPECT_EQ(storedGroupIds(), Names{"kept"});
  // "kept" is missing from the page that did arrive, but that must not count as having left the
  // group, so the chat manager is not called.
  EXPECT_TRUE(chatManager.calls().empty());
}

TEST_F(QVGroupQueriesTest, AnUnusableEntryOnAFullPageDoesNotEndTheList) {
  // Joined beforehand and listed on the second page only, so ending the list after the first page
  // would remove it.
  joined("later0001");
  const Names first = idsFrom("g", 199);
  const Names second = idsFrom("later", 3);
  // 199 groups and one entry without an id make 200 entries. A page must be measured by its raw
  // entries: counting the usable groups would give 199, a short page, and the second request would
  // be missing.
  rest.answer("GET", kJoinedList, {page(first, R"({"name":"no id"})"), page(second)});
  QVError error;
  const Groups groups = manager->fetchAllMyGroups(error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(sent(), (Names{pageRequest(1), pageRequest(2)}));
  EXPECT_EQ(idsOf(groups), concat(first, second));
  // A group of the second page stays joined, with its row and its conversation.
  EXPECT_TRUE(manager->joinedGroupById("later0001"));
  EXPECT_EQ(file()->queryInt("SELECT count(*) FROM 'group' WHERE groupid LIKE 'later%'"), 3);
  EXPECT_TRUE(chatManager.calls().empty());
}

TEST_F(QVGroupQueriesTest, OnlyAShortPageOrOneRepeatingSeenGroupsEndsTheList) {
  // A page of `count` entries that name no group.
  const auto unusable = [](int count) {
    std::string entries;
    for (int i = 0; i < count; ++i) entries += (i ? "," : "") + std::string(R"({"name":"no id"})");
    return page({}, entries);
  };
  const Names a = idsFrom("a", 200);
  const Names b = idsFrom("b", 100);
  struct Case {
    const char* name;
    // One answer may serve several requests: the last case gives a single page, which comes back
    // for each of the three page numbers.
    std::vector<FakeHttpAnswer> pages;
    int pagesAsked;
    // The list read; it replaces the stored groups only when it is finished.
    Names groups;
    bool finished;
  };
  // A list ends well in two ways: a page has fewer than 200 entries, or it names groups and all of
  // them were seen before. A full page that names no group is neither, so reading goes on. The
  // page half seen has 100 old and 100 new ids, so it is full, brings something new and needs the
  // empty third page to finish.
  const std::vector<Case> cases = {
      {"a full page of unusable entries, then groups", {unusable(200), page(idsFrom("c", 3))},
       2, idsFrom("c", 3), true},
      {"groups, a full page of unusable entries, more groups",
       {page(a), unusable(200), page(b)}, 3, concat(a, b), true},
      {"a page repeating the first", {page(a), page(a)}, 2, a, true},
      {"a page repeating the first beside an unusable entry",
       {page(idsFrom("a", 199), R"({"name":"no id"})"),
        page(idsFrom("a", 199), R"({"name":"no id"})")},
       2, idsFrom("a", 199), true},
      {"a page half seen, half new", {page(a), page(concat(idsFrom("a", 100), b)), page({})}, 3,
       concat(a, b), true},
      {"full pages of unusable entries up to the limit", {unusable(200)}, 3, {}, false},
  };
  // Equals the largest pagesAsked in the table, so two of the cases finish on the last page
  // allowed and the last case runs into the limit.
  manager->mMyGroupsPageLimit = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Joined again for each case, because a finished list removes it. None of the lists contains
    // it, so its presence tells an untouched state from a replaced one.
    joined("kept");
    // Groups of the previous case are still joined here, so the unfinished case is compared with
    // this snapshot and not with "kept" alone.
    const Names cachedBefore = cachedIds();
    const Names storedBefore = storedGroupIds();
    rest.answer("GET", kJoinedList, c.pages);
    rest.clearRequests();
    QVError error;
    const Groups groups = manager->fetchAllMyGroups(error);
    Names asked;
    for (int pageNum = 1; pageNum <= c.pagesAsked; ++pageNum) asked.push_back(pageRequest(pageNum));
    EXPECT_EQ(sent(), asked);
    EXPECT_EQ(idsOf(groups), c.groups);
    if (c.finished) {
      EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
      EXPECT_EQ(cachedIds(), c.groups);
      EXPECT_EQ(file()->queryInt("SELECT count(*) FROM 'group'"), static_cast<int>(c.groups.size()));
      EXPECT_FALSE(manager->joinedGroupById("kept"));
    } else {
      EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
      EXPECT_EQ(cachedIds(), cachedBefore);
      EXPECT_EQ(storedGroupIds(), storedBefore);
    }
  }
}

// --- One page of the user's groups ---

TEST_F(QVGroupQueriesTest, AFirstPageReplacesTheJoinedGroupsInMemoryOnly) {
  joined("old");
  // Joining "old" may already have reached the listener, so the number of updates is compared with
  // this one instead of zero.
  const size_t updates = groupListUpdates().size();
  answerJson("GET", kJoinedList, R"({"data":[{"id":"p1"},{"id":"p2"}]})");
  QVError error;
  EXPECT_EQ(idsOf(manager->fetchAllMyGroupsWithPage(1, 20, error)), (Names{"p1", "p2"}));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(cachedIds(), (Names{"p1", "p2"}));

  answerJson("GET", kJoinedList, R"({"data":[{"id":"p3"}]})");
  // A later page is merged: p1 and p2 stay and p3 joins them, whereas page 1 with a size dropped
  // "old".
  manager->fetchAllMyGroupsWithPage(2, 20, error);
  EXPECT_EQ(cachedIds(), (Names{"p1", "p2", "p3"}));

  // Without a size there is no first page to start from.
  answerJson("GET", kJoinedList, R"({"data":[{"id":"p4"}]})");
  manager->fetchAllMyGroupsWithPage(1, 0, error);
  EXPECT_EQ(cachedIds(), (Names{"p1", "p2", "p3", "p4"}));

  // Memory no longer has "old" but its row is still there, and no update is announced. After
  // paging, the rows cannot be taken as a picture of the joined groups.
  EXPECT_EQ(storedGroupIds(), Names{"old"});
  EXPECT_EQ(groupListUpdates().size(), updates);
}

TEST_F(QVGroupQueriesTest, AFailedPageChangesNoJoinedGroup) {
  joined("old");
  rest.answer("GET", kJoinedList, FakeHttpAnswer::withStatus(503));
  QVError error;
  EXPECT_TRUE(manager->fetchAllMyGroupsWithPage(1, 20, error).empty());
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_BUSY);
  // The error is handled before the merge. Otherwise the empty result of page 1 would replace the
  // joined groups with nothing.
  EXPECT_EQ(cachedIds(), Names{"old"});
}

// --- Public groups ---

TEST_F(QVGroupQueriesTest, PublicGroupsComeByCursorAndByPage) {
  // One answer serves both calls: the first takes "cursor" from it, the second "count".
  answerJson("GET", kPublicList,
             R"({"data":[{"id":"p1","name":"one"}],"cursor":"c2","count":7})");
  QVError error;
  const QVCursorResultRaw<std::shared_ptr<QVBaseObject>> byCursor =
      manager->fetchPublicGroupsWithCursor("c1", 10, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(sent().back(),
            "GET " + std::string(kPublicList) + kQuery + "&limit=10&cursor=c1");
  ASSERT_EQ(byCursor.result().size(), 1u);
  // The entry is the same object that groupWithId gives for the id, so what is later learned about
  // the group is shared.
  EXPECT_EQ(byCursor.result()[0], manager->groupWithId("p1"));
  EXPECT_EQ(byCursor.nextPageCursor(), "c2");

  const QVPageResultRaw<std::shared_ptr<QVBaseObject>> byPage =
      manager->fetchPublicGroupsWithPage(2, 10, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The count is the 7 sent by the service, not the size of the list, which is 1.
  EXPECT_EQ(byPage.count(), 7);
  EXPECT_EQ(byPage.result().size(), 1u);
  // Listing a public group makes it known by its id but does not join it.
  EXPECT_TRUE(cachedIds().empty());
}

TEST_F(QVGroupQueriesTest, NoListsWithoutALogin) {
  session->logout();
  rest.clearRequests();
  QVError byCursor;
  const QVCursorResultRaw<std::shared_ptr<QVBaseObject>> page =
      manager->fetchPublicGroupsWithCursor("c1", 10, byCursor);
  // Without a login the calls give empty results and put the reason in the error, so an empty list
  // alone does not mean that the service has no groups.
  EXPECT_TRUE(page.result().empty());
  EXPECT_EQ(page.nextPageCursor(), "");
  EXPECT_EQ(byCursor.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  QVError byPage;
  EXPECT_EQ(manager->fetchPublicGroupsWithPage(1, 10, byPage).count(), 0);
  EXPECT_EQ(byPage.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  QVError mine;
  EXPECT_TRUE(manager->fetchAllMyGroupsWithPage(1, 10, mine).empty());
  EXPECT_EQ(mine.mErrorCode, QVError::USER_NOT_LOGGED_IN);
  EXPECT_EQ(rest.requestCount(), 0u);
}

// --- The lists of one group ---

TEST_F(QVGroupQueriesTest, MembersOfAGroupNotJoinedAreTheCachedOnes) {
  answerGroup("g1", "");
  const std::shared_ptr<QVGroup> known = manager->groupWithId("g1");
  // Set on the private part, so the group has members to fall back on without being joined.
  known->mPrivate->setMembers({"bob", "carol"});
  QVError error;
  const QVCursorResultRaw<std::string> members = manager->fetchGroupMembers("g1", "c1", 20, error);
  // The look-up succeeds but does not make the user a member, so the call stops there and the
  // member list is not requested. The cached members still come back, and only the error tells
  // them from a fresh answer.
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_NOT_JOINED);
  EXPECT_EQ(members.result(), (Names{"bob", "carol"}));
  // The cached list is given whole, so there is no next page, and the "c1" passed in has no effect
  // on it.
  EXPECT_EQ(members.nextPageCursor(), "");
  EXPECT_EQ(sent(), Names{"GET " + at("g1") + kQuery});
}

TEST_F(QVGroupQueriesTest, ListsOfAJoinedGroupOfflineAreTheCachedOnesWithTheSessionsCode) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  g1->mPrivate->setBans({"bob"});
  g1->mPrivate->setMutes({{"carol", 99}});
  g1->mPrivate->addWhiteListMember("dave");
  // Only the network goes away; the group stays joined. The session's check fails before a request
  // is made, and its code is the one passed on by the three lists.
  session->onNetworkChanged(QVNetworkListener::NONE, false);
  rest.clearRequests();
  QVError bans;
  EXPECT_EQ(manager->fetchGroupBans("g1", 1, 20, bans), Names{"bob"});
  EXPECT_EQ(bans.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  QVError mutes;
  const auto muted = manager->fetchGroupMutes("g1", 1, 20, mutes);
  ASSERT_EQ(muted.size(), 1u);
  EXPECT_EQ(muted[0].first, "carol");
  EXPECT_EQ(mutes.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  QVError whiteList;
  EXPECT_EQ(manager->fetchGroupWhiteList("g1", whiteList), Names{"dave"});
  EXPECT_EQ(whiteList.mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVGroupQueriesTest, ListsOfAJoinedGroupComeFromTheServiceAndBansAreStored) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  g1->mPrivate->setBans({"old"});
  answerJson("GET", at("g1", "/blocks/users"), R"({"data":["bob","carol"]})");
  QVError error;
  EXPECT_EQ(manager->fetchGroupBans("g1", 1, 20, error), (Names{"bob", "carol"}));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // The answer replaces the earlier ban of "old", and the row keeps the list as one text separated
  // by commas.
  EXPECT_EQ(storedText("g1", "bannedlist"), "bob,carol");

  rest.answer("GET", at("g1", "/blocks/users"), FakeHttpAnswer::withStatus(503));
  // Once the request itself has failed the result is empty, although bob and carol were just
  // stored. The cached bans stand in only when the call is refused before the list is requested,
  // as in the offline test.
  EXPECT_TRUE(manager->fetchGroupBans("g1", 1, 20, error).empty());
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_BUSY);
}

TEST_F(QVGroupQueriesTest, MembershipOfTheWhiteListWithoutAnIdIsNotAsked) {
  QVError error;
  // The empty id is refused before a path is built from it.
  EXPECT_FALSE(manager->fetchIsMemberInWhiteList("", error));
  EXPECT_EQ(error.mErrorCode, QVError::GROUP_ID_INVALID);
  EXPECT_EQ(rest.requestCount(), 0u);
}

TEST_F(QVGroupQueriesTest, MembershipOfTheWhiteListIsTheServicesWord) {
  joined("g1");
  answerJson("GET", at("g1", "/white/users/alice"), R"({"data":{"white":true}})");
  QVError error;
  EXPECT_TRUE(manager->fetchIsMemberInWhiteList("g1", error));
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  // This request carries the version without the resource, so kQuery does not fit here.
  EXPECT_EQ(sent(), Names{"GET " + at("g1", "/white/users/alice") + "?version=v3"});
}

TEST_F(QVGroupQueriesTest, AFailedAnnouncementIsEmptyWhateverTheGroupHeld) {
  const std::shared_ptr<QVGroup> g1 = joined("g1");
  answerJson("GET", at("g1", "/announcement"), R"({"data":{"announcement":"new"}})");
  QVError error;
  EXPECT_EQ(manager->fetchGroupAnnouncement("g1", error), "new");
  EXPECT_EQ(g1->groupAnnouncement(), "new");

  rest.answer("GET", at("g1", "/announcement"), FakeHttpAnswer::withStatus(500));
  QVError failed;
  // The failed call returns an empty text while the group keeps "new". A caller has to check the
  // error to tell a failure from an announcement that is really empty.
  EXPECT_EQ(manager->fetchGroupAnnouncement("g1", failed), "");
  EXPECT_EQ(failed.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(g1->groupAnnouncement(), "new");
}

// --- The public search ---

TEST_F(QVGroupQueriesTest, APublicGroupKnownWithItsSettingIsFoundWithoutARequest) {
  const std::shared_ptr<QVGroup> known = manager->groupWithId("p1");
  // A known setting with a public style is enough to answer from memory; without one, the search
  // would first read the specification.
  known->mPrivate->setSetting(
      std::make_shared<QVMucSetting>(QVMucSetting::PUBLIC_OPEN_JOIN, 10, false, ""));
  QVError error;
  EXPECT_EQ(manager->searchPublicGroup("p1", error), known);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_FALSE(manager->joinedGroupById("p1"));
}

TEST_F(QVGroupQueriesTest, SearchReadsTheSpecificationOfAnUnknownGroup) {
  struct Case {
    QVMucSetting::QVMucStyle style;
    bool found;
    int code;
  };
  // The look-up succeeds in each case, and the style it brings decides: both public styles are
  // found, both private ones give OBJECT_DOES_NOT_EXIST, a different code from the one for an
  // unknown id.
  const Case cases[] = {
      {QVMucSetting::PUBLIC_JOIN_APPROVAL, true, QVError::NO_ERROR},
      {QVMucSetting::PUBLIC_OPEN_JOIN, true, QVError::NO_ERROR},
      {QVMucSetting::PRIVATE_OWNER_INVITE, false, QVError::OBJECT_DOES_NOT_EXIST},
      {QVMucSetting::PRIVATE_MEMBER_INVITE, false, QVError::OBJECT_DOES_NOT_EXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    // A fresh object each time: the search asks the service only for a group without setting.
    const std::string id = "s" + std::to_string(static_cast<int>(c.style));
    answerGroup(id, recordOf(c.style, 10, 1));
    rest.clearRequests();
    QVError error;
    const std::shared_ptr<QVGroup> found = manager->searchPublicGroup(id, error);
    EXPECT_EQ(found != nullptr, c.found);
    EXPECT_EQ(error.mErrorCode, c.code);
    EXPECT_EQ(sent(), Names{"GET " + at(id) + kQuery});
    // Finding a group leaves no row behind, as a search does not make the user a member.
    EXPECT_EQ(storedGroupIds(), Names{});
  }
}

TEST_F(QVGroupQueriesTest, SearchRefusals) {
  QVError empty;
  EXPECT_FALSE(manager->searchPublicGroup("", empty));
  EXPECT_EQ(empty.mErrorCode, QVError::GROUP_ID_INVALID);
  QVError unknown;
  EXPECT_FALSE(manager->searchPublicGroup("gone", unknown));
  EXPECT_EQ(unknown.mErrorCode, QVError::GROUP_ID_INVALID);
  // The one request belongs to "gone". Both refusals carry GROUP_ID_INVALID, but the empty id is
  // turned down without asking the service.
  EXPECT_EQ(rest.requestCount(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

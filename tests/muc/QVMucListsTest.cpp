// Pages of the chat-room list, the public group list and the joined-group list: their
// addresses and paging, what an answer appends, the mapping of failed answers, and the
// guard that drops a page fetched for a user who is no longer logged in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MucRestFixture.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Mucs = std::vector<std::shared_ptr<QVBaseObject>>;
using Names = std::vector<std::string>;

// Runs the two list fetches, by page number and by cursor, against scripted answers for groups and
// chat rooms. The helpers pick a worker, make one call and return its error, while the objects,
// the count and the next cursor come back through the caller's variables. Those variables often
// start with marker values, which show whether a call wrote to them. The tests go from the address
// sent, through reading the entries, to failed answers, the single token refresh and a logout
// while a request is waiting.
constexpr const char* kPublic = "/org/app/publicchatgroups";
constexpr const char* kJoined = "/org/app/users/alice/joined_chatgroups";
constexpr const char* kRooms = "/org/app/chatrooms";

class QVMucListsTest : public MucRestFixture {
 protected:
  // Fetches one page by number. New objects are appended to mucs, which is not cleared, and count
  // is written only when the answer has an integer count, so callers set both beforehand.
  QVError byPage(bool chatroom, int pageNum, int pageSize, bool isPublic, Mucs& mucs,
                 int& count) {
    QVError error;
    worker(chatroom).fetchMucsByPage(pageNum, pageSize, isPublic, mucs, count, error);
    return error;
  }
  // Fetches one page by cursor. An answer that is read always sets next, to an empty text if it
  // has no usable cursor; a page dropped after a logout leaves it alone.
  QVError byCursor(bool chatroom, const std::string& cursor, int pageSize, bool isPublic,
                   Mucs& mucs, std::string& next) {
    QVError error;
    worker(chatroom).fetchMucsByCursor(cursor, pageSize, isPublic, mucs, next, error);
    return error;
  }
  static std::vector<std::string> idsOf(const Mucs& mucs) {
    std::vector<std::string> ids;
    // The lists hold base pointers and the id belongs to QVMuc. The result of the cast is used
    // directly, so each entry has to be a QVMuc.
    for (const auto& muc : mucs) ids.push_back(std::dynamic_pointer_cast<QVMuc>(muc)->mucId());
    return ids;
  }
};

// --- Addresses and paging ---

TEST_F(QVMucListsTest, EachListHasItsAddressAndPaging) {
  struct Case {
    const char* name;
    bool chatroom;
    bool isPublic;
    int pageNum;
    int pageSize;
    std::string target;
  };
  // The two paging parameters go out together or not at all: both page and size must be above
  // zero, so page 0, size 0 and page -1 each drop the pair. The room worker uses one address
  // whatever isPublic says, and only the joined list asks for detail, ahead of the version.
  const Case cases[] = {
      {"public page 2 of 20", false, true, 2, 20,
       std::string(kPublic) + "?version=v3&resource=r1&pagenum=2&pagesize=20"},
      {"joined page 1 of 200", false, false, 1, 200,
       std::string(kJoined) + "?detail=true&version=v3&resource=r1&pagenum=1&pagesize=200"},
      {"rooms, page 0", true, true, 0, 20, std::string(kRooms) + "?version=v3&resource=r1"},
      {"rooms also when not public", true, false, 1, 20,
       std::string(kRooms) + "?version=v3&resource=r1&pagenum=1&pagesize=20"},
      {"public, size 0", false, true, 3, 0, std::string(kPublic) + "?version=v3&resource=r1"},
      {"joined, negative page", false, false, -1, 20,
       std::string(kJoined) + "?detail=true&version=v3&resource=r1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mucs mucs;
    int count = 0;
    // The error is ignored, since no answer is scripted and only the request that went out matters
    // here.
    byPage(c.chatroom, c.pageNum, c.pageSize, c.isPublic, mucs, count);
    EXPECT_EQ(rest.lastRequest().method, "GET");
    EXPECT_EQ(rest.lastRequest().target, c.target);
    EXPECT_EQ(rest.lastRequest().body, "");
  }
  // Matched only up to the code, as this test does not settle which code comes back.
  EXPECT_TRUE(log.contains("fetchMucsByPage:: pageNum: 2 pageSize: 20 isPublic: 1 retCode: "));
}

TEST_F(QVMucListsTest, TheJoinedListNamesTheLoginUserAsOneEncodedSegment) {
  // The space must become %20, because the name is part of the path and a raw space would end the
  // address in the request line.
  manager->setUserName("a b");
  Mucs mucs;
  int count = 0;
  byPage(false, 1, 200, false, mucs, count);
  EXPECT_EQ(rest.lastRequest().target,
            "/org/app/users/a%20b/joined_chatgroups?detail=true&version=v3&resource=r1"
            "&pagenum=1&pagesize=200");
}

TEST_F(QVMucListsTest, ACursorIsSentOnlyWithAPageSize) {
  struct Case {
    std::string cursor;
    int pageSize;
    std::string query;
  };
  // The size decides for both parameters: with 20 the limit is sent, and the cursor too if there
  // is one; with 0 even the cursor c/1 is left out. Its slash is sent as %2F.
  const Case cases[] = {
      {"", 20, "?version=v3&resource=r1&limit=20"},
      {"c/1", 20, "?version=v3&resource=r1&limit=20&cursor=c%2F1"},
      {"c/1", 0, "?version=v3&resource=r1"},
      {"", -3, "?version=v3&resource=r1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor + "/" + std::to_string(c.pageSize));
    Mucs mucs;
    std::string next;
    byCursor(false, c.cursor, c.pageSize, true, mucs, next);
    EXPECT_EQ(rest.lastRequest().target, kPublic + c.query);
  }
  EXPECT_TRUE(log.contains("fetchMucsByCursor:: cursor: c/1 pageSize: 20 isPublic: 1 retCode: "));
}

// --- Answers ---

TEST_F(QVMucListsTest, EntriesBecomeTheLiveObjectsInTheServersOrder) {
  // Held before the fetch, so the g2 in the answer has to lead to this object and not to a new
  // one. The member set here shows later that the refresh left the list alone.
  const auto held = creator.createGroupWithId("g2");
  held->mPrivate->setMembers({"kept"});
  // Seven entries, of which three are usable. An entry must be an object whose id is a text that
  // is not empty; the others are skipped without failing the page.
  answerJson("GET", kPublic,
             R"({"data":[{"id":"g3","name":"three"},{"name":"no id"},{"id":""},"g9",
                         {"id":7},{"id":"g2","name":"two","owner":"ignored"},{"id":"g1"}],
                 "count":12})");
  // Starts with one object to show that the page is appended. With "given" at 0 and g3 at 1, g2
  // lands at index 2.
  Mucs mucs{std::make_shared<QVGroup>("given")};
  int count = 0;
  const QVError error = byPage(false, 1, 20, true, mucs, count);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(idsOf(mucs), (Names{"given", "g3", "g2", "g1"}));
  // The count is taken as the server states it, not worked out from the three entries read.
  EXPECT_EQ(count, 12);
  // The object the creator already held, refreshed in place.
  EXPECT_EQ(mucs[2], held);
  EXPECT_EQ(held->groupSubject(), "two");
  // The public list's reader takes the subject over but not the owner, though the entry carries
  // one.
  EXPECT_EQ(held->groupOwner(), "");
  EXPECT_EQ(held->groupMembers(), (Names{"kept"}));
}

TEST_F(QVMucListsTest, APageCountsEveryEntryItHeldAlsoTheUnusableOnes) {
  answerJson("GET", kJoined, R"({"data":[{"id":"g1"},{"name":"no id"},"g9",{"id":"g2"}]})");
  Mucs mucs;
  int count = 0;
  // A marker that a page of four entries cannot produce, so an unwritten counter would be noticed.
  size_t entries = 99;
  QVError error;
  // Called on the worker directly, because byPage() does not pass the optional entry counter. The
  // counter gives 4 where mucs gains 2, so a full page can still be told from a short one when
  // entries were skipped.
  groups->fetchMucsByPage(1, 4, false, mucs, count, error, &entries);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(idsOf(mucs), (Names{"g1", "g2"}));
  EXPECT_EQ(entries, 4u);

  // An answer that is not read leaves the number as it was.
  rest.answer("GET", kJoined, FakeHttpAnswer::withStatus(503));
  // Set again because the first page left 4 here.
  entries = 99;
  groups->fetchMucsByPage(2, 4, false, mucs, count, error, &entries);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_BUSY);
  EXPECT_EQ(entries, 99u);
}

TEST_F(QVMucListsTest, JoinedGroupsAndRoomsAreReadWithTheirOwnReaders) {
  // A joined entry is read more fully than a public one: the owner is taken, the admins come from
  // "roles" and the member type from "permission".
  answerJson("GET", kJoined,
             R"({"data":[{"id":"g1","name":"n","owner":"o","permission":"admin",
                          "roles":[{"admin":"ann"}]}]})");
  Mucs mucs;
  int count = 5;
  EXPECT_EQ(byPage(false, 1, 20, false, mucs, count).mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(mucs.size(), 1u);
  const auto group = std::dynamic_pointer_cast<QVGroup>(mucs[0]);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->groupOwner(), "o");
  EXPECT_EQ(group->groupAdmins(), (Names{"ann"}));
  EXPECT_EQ(group->groupMemberType(), QVMucMemberType::ADMIN);
  // No integer count: the caller's stays.
  EXPECT_EQ(count, 5);

  answerJson("GET", kRooms, R"({"data":[{"id":"r1","name":"room","owner":"o"}],"cursor":"n/2"})");
  // Emptied first, as the fetch appends and the group would otherwise still stand at index 0.
  mucs.clear();
  std::string next = "given";
  EXPECT_EQ(byCursor(true, "", 10, false, mucs, next).mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(mucs.size(), 1u);
  const auto room = std::dynamic_pointer_cast<QVChatroom>(mucs[0]);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->chatroomSubject(), "room");
  EXPECT_EQ(room->owner(), "o");
  EXPECT_EQ(next, "n/2");
}

TEST_F(QVMucListsTest, CountsAndCursorsTakeOnlyTheirOwnTypes) {
  struct Case {
    const char* body;
    int count;
    const char* next;
  };
  // A value of the wrong type counts as missing, but the two outputs then differ: the count keeps
  // the caller's 9 for "3" as for 3.5, while the cursor is emptied for the number 4.
  const Case cases[] = {
      {R"({"data":[],"count":3,"cursor":"c"})", 3, "c"},
      {R"({"data":[],"count":"3","cursor":4})", 9, ""},
      {R"({"data":[],"count":3.5})", 9, ""},
      {R"({"data":[]})", 9, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // One scripted answer serves both calls below, so each body is read once for its count and
    // once for its cursor.
    answerJson("GET", kPublic, c.body);
    Mucs mucs;
    int count = 9;
    std::string next = "given";
    EXPECT_EQ(byPage(false, 1, 20, true, mucs, count).mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(byCursor(false, "", 20, true, mucs, next).mErrorCode, QVError::NO_ERROR);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(next, c.next);
    EXPECT_TRUE(mucs.empty());
  }
}

// --- Failed answers ---

TEST_F(QVMucListsTest, FailedAnswersHaveTheListsOwnMapping) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    int groupCode;
    int roomCode;
    std::string description;
  };
  // Groups and rooms differ only in the permission code, 603 against 703. The status decides the
  // rest: the same "error" text gives 204 with a 404 and 303 with a 400. The description comes
  // from "error_description" if there is one, otherwise from the code.
  const std::vector<Case> cases = {
      {"no permission", 403, R"({"error_description":"you have no permission to do this"})",
       603, 703, "you have no permission to do this"},
      // Only the first text means no permission here.
      {"authorization text", 401, R"({"error_description":"group_authorization"})", 202, 202,
       "group_authorization"},
      {"not found", 404, R"({"error":"illegal_argument"})", 204, 204, ""},
      {"other 403", 403, "", 303, 303, ""},
      {"400", 400, R"({"error":"illegal_argument"})", 303, 303, ""},
      {"429", 429, R"({"error_description":"slow"})", 303, 303, "slow"},
      {"busy", 503, "", 302, 302, ""},
  };
  for (const Case& c : cases) {
    for (const bool chatroom : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (chatroom ? " in a room worker" : ""));
      rest.clearRequests();
      // isPublic is true for both workers below, yet the room worker still asks at the rooms'
      // address.
      const std::string path = chatroom ? kRooms : kPublic;
      rest.answer("GET", path, FakeHttpAnswer::withStatus(c.status, c.body));
      Mucs mucs;
      int count = 1;
      const QVError error = byPage(chatroom, 1, 20, true, mucs, count);
      const int code = chatroom ? c.roomCode : c.groupCode;
      EXPECT_EQ(error.mErrorCode, code);
      EXPECT_EQ(error.mDescription,
                c.description.empty() ? QVError(code).mDescription : c.description);
      // A 401 is asked twice, because the token is refreshed and the request repeated; the other
      // statuses are final at once.
      EXPECT_EQ(requestsTo(path), c.status == 401 ? 2u : 1u);
      EXPECT_TRUE(mucs.empty());
      EXPECT_EQ(count, 1);
    }
  }
  EXPECT_TRUE(log.contains("processMucsListRESTResponseError:: retCode: 404 response: "
                           R"({"error":"illegal_argument"})"));
}

TEST_F(QVMucListsTest, AnExpiredTokenIsRefreshedOnceForAList) {
  // The two answers are used in order: the first request meets the 401 and the repeat gets the
  // list.
  rest.answer("GET", kPublic,
              {FakeHttpAnswer::withStatus(401), FakeHttpAnswer::ok(R"({"data":[{"id":"g1"}]})")});
  Mucs mucs;
  int count = 0;
  EXPECT_EQ(byPage(false, 1, 20, true, mucs, count).mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(idsOf(mucs), (Names{"g1"}));
  EXPECT_EQ(requestsTo(kTokenPath), 1u);
  // The repeat must carry the new token; with the refused one it would only fail again.
  EXPECT_GE(rest.lastRequest().indexOfHeaderLine("Authorization:Bearer t2"), 0);

  rest.clearRequests();
  // A single answer serves each request to this path, so the repeat meets a 401 as well. That
  // second refusal is final, which keeps the refresh from looping.
  rest.answer("GET", kPublic, FakeHttpAnswer::withStatus(401));
  mucs.clear();
  EXPECT_EQ(byPage(false, 1, 20, true, mucs, count).mErrorCode,
            QVError::USERNAME_OR_PASSWORD_WRONG);
  EXPECT_EQ(requestsTo(kPublic), 2u);
  EXPECT_TRUE(mucs.empty());
}

TEST_F(QVMucListsTest, TheListMappingRetriesTransportFailuresAsTheFrameDoes) {
  // Here retry is input and output. False on entry means no repeat has been made, so -6 asks for
  // one and sets it; the next call finds it true and clears it, which limits a failure to one
  // repeat.
  bool retry = false;
  std::string newBaseUrl;
  std::string description = "kept";
  EXPECT_EQ(groups->processMucsListRESTResponseError(-6, "", retry, newBaseUrl, description),
            QVError::SERVER_NOT_REACHABLE);
  EXPECT_TRUE(retry);
  EXPECT_EQ(description, "kept");
  EXPECT_EQ(groups->processMucsListRESTResponseError(-6, "", retry, newBaseUrl, description),
            QVError::SERVER_NOT_REACHABLE);
  EXPECT_FALSE(retry);
  // Set by hand, so that the false expected next must have been written by the call.
  retry = true;
  EXPECT_EQ(groups->processMucsListRESTResponseError(-3, "", retry, newBaseUrl, description),
            QVError::SERVER_NOT_REACHABLE);
  EXPECT_FALSE(retry);
  // Not every negative code means an unreachable server: -2 ends as the unknown error.
  EXPECT_EQ(groups->processMucsListRESTResponseError(-2, "", retry, newBaseUrl, description),
            QVError::SERVER_UNKNOWN_ERROR);
}

// --- The login user changes while a page is on its way ---

TEST_F(QVMucListsTest, APageForAUserWhoLoggedOutMeanwhileIsDropped) {
  struct Case {
    const char* name;
    FakeHttpAnswer answer;
  };
  const Case cases[] = {
      {"a list", FakeHttpAnswer::ok(R"({"data":[{"id":"g1"}],"count":1,"cursor":"c"})")},
      // Without the guard this would fetch a token and ask again.
      {"an expired token", FakeHttpAnswer::withStatus(401)},
  };
  for (const bool byCursorPage : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (byCursorPage ? " by cursor" : " by page"));
      // Logs in again, since the thread of the previous round left the name empty.
      manager->setUserName(kUser);
      rest.clearRequests();
      FakeHttpAnswer held = c.answer;
      // The answer is held back, which leaves time for the logout between the request and its
      // answer.
      rest.answer("GET", kJoined, held.delayed(kLongEnough));
      // The order is essential. Waiting for the request makes sure it was sent for alice; the name
      // is emptied next, and only then is the answer let go. Released earlier, the page could be
      // handled while she was still logged in.
      std::thread logout([this] {
        ASSERT_TRUE(rest.waitForRequests(1, kLongEnough));
        manager->setUserName("");
        rest.releaseDelays();
      });
      Mucs mucs;
      int count = 4;
      std::string next = "given";
      const QVError error = byCursorPage ? byCursor(false, "", 20, false, mucs, next)
                                         : byPage(false, 1, 20, false, mucs, count);
      // Joined before the checks, so the thread is done with the fixture before the next round
      // sets it up again. A std::thread destroyed while still joinable would end the program.
      logout.join();
      EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
      EXPECT_EQ(error.mDescription, "Illegal argument");
      EXPECT_TRUE(mucs.empty());
      EXPECT_EQ(count, 4);
      EXPECT_EQ(next, "given");
      // The list request is the only one: the 401 led neither to a token request nor to a repeat.
      EXPECT_EQ(rest.requestCount(), 1u);
      // The log names the user the page was fetched for, not the empty name in force when the
      // answer came.
      EXPECT_TRUE(log.contains(byCursorPage ? "fetchMucsByCursor: user changed: alice"
                                            : "fetchMucsByPage: user changed: alice"));
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex

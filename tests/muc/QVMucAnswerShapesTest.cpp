// Every answer reader of the membership, change, announcement, role, blocking, invitation
// and list requests refuses an answer whose top level is no JSON object: 303, the reader's
// log line, and nothing changed or handed back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MucRestFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Everything a reader could change, as one text.
std::string snapshot(const QVMuc& muc) {
  // The bars keep neighbouring fields apart. Without them a text could move from one field to the
  // next and leave the snapshot the same.
  std::string text = muc.mucSubject() + "|" + muc.mucDescription() + "|" + muc.mucOwner() +
                     "|" + muc.mucAnnouncement() + "|" + std::to_string(muc.mucMembersCount()) +
                     "|" + std::to_string(muc.mucMemberType()) + "|" +
                     std::to_string(muc.isMucMessageBlocked()) +
                     std::to_string(muc.isMucAllMembersMuted()) + "|";
  // The five lists are compared in the order the getters give, so a mere reordering would count as
  // a change too.
  for (const auto& list : {muc.mucMembers(), muc.mucAdmins(), muc.mucOnlineAdmins(),
                           muc.mucBans(), muc.mucWhiteList()}) {
    // The comma follows each name instead of standing between names, so an empty list and a list
    // with one empty name differ: nothing against ",".
    for (const std::string& name : list) text += name + ",";
    text += "|";
  }
  for (const auto& mute : muc.mucMutes()) text += mute.first + "=" + std::to_string(mute.second);
  return text;
}

// Adds nothing to the shared fixture and only gives the suite its name.
class QVMucAnswerShapesTest : public MucRestFixture {};

TEST_F(QVMucAnswerShapesTest, AnAnswerThatIsNoObjectIsRefusedByEveryReader) {
  const auto group = creator.createGroupWithId("g1");
  // A plain pointer into the group, so the group has to be held for as long as the requests use
  // it.
  QVMucPrivate* state = group->mPrivate;
  // The lists and the owner are filled so that a reader which clears or replaces them shows up in
  // the snapshot. The names matter too: "m" and "a" are the ones that the removal and the role
  // case below act on.
  state->setMembers({"m"});
  state->setAdmins({"a"});
  state->setOnlineAdmins({"a"});
  state->setOwner("o");
  {
    // These two fields are written directly, so the state's own mutex is taken. The block ends
    // before any request runs.
    std::lock_guard<std::recursive_mutex> lock(state->mMutex);
    state->mAnnouncement = "ann";
    state->mMembersCount = 4;
  }
  // What the requests hand back; checked unchanged after each refusal.
  std::string cursor = "c0";
  Names list;
  std::vector<std::pair<std::string, long long>> mutes;
  // Starts as true, and count as 7, so that a reader resetting its output to false or 0 on a
  // refusal would be noticed.
  bool flag = true;
  std::string announcement = "given";
  std::vector<std::shared_ptr<QVBaseObject>> mucs;
  int count = 7;

  struct Case {
    // The name that begins the reader's log line, which is how the test tells that the intended
    // reader refused the answer.
    const char* reader;
    const char* method;
    std::string path;
    // The calls write into the variables above by reference, and the cases share them. They are
    // checked after each case, so a stray write is pinned on the case that made it.
    std::function<void(QVError&)> run;
  };
  const std::string g = "/org/app/chatgroups/g1";
  // Answers are registered by method and path, so each path must be what the call really requests.
  // The white-list check ends in "alice" although the call passes no name: the request adds the
  // user itself. The last two cases share a reader, reached once by page and once by cursor.
  const std::vector<Case> cases = {
      {"processFetchCursorMembersResponse", "GET", g + "/users",
       [&](QVError& e) { groups->fetchMucMembersWithCursor(state, cursor, 20, list, e); }},
      {"processFetchBansResponse", "GET", g + "/blocks/users",
       [&](QVError& e) { groups->fetchMucBans(state, 1, 20, list, e); }},
      {"processFetchMutesResponse", "GET", g + "/mute",
       [&](QVError& e) { groups->fetchMucMutes(state, 1, 20, mutes, e); }},
      {"processFetchWhiteListResponse", "GET", g + "/white/users",
       [&](QVError& e) { groups->fetchMucWhiteList(state, list, e); }},
      {"processFetchIsMemberInWhiteListResponse", "GET", g + "/white/users/alice",
       [&](QVError& e) { groups->fetchMucIsMemberInWhiteList(state, flag, e); }},
      {"processChangeAttributeResponse", "PUT", g,
       [&](QVError& e) { groups->changeMucAttribute(state, QVMucManager::NAME, "x", e); }},
      {"processMucOccupantsResponse", "DELETE", g + "/users/m",
       [&](QVError& e) {
         // Removes a member that the group really has, so applying the operation in spite of the
         // refusal would change the snapshot.
         groups->mucProcessOccupants(state, {"m"}, QVMucManager::REMOVE, e, "");
       }},
      {"processMuteAllMembersResponse", "POST", g + "/ban",
       [&](QVError& e) { groups->muteAllMembers(state, e); }},
      {"processRoleOperationResponse", "DELETE", g + "/admin/a",
       [&](QVError& e) {
         groups->mucRoleOperation(state, QVMucManager::REMOVE_ADMIN, "a", e);
       }},
      {"processGetAnnouncementResponse", "GET", g + "/announcement",
       [&](QVError& e) { groups->fetchMucAnnouncement(state, announcement, e); }},
      {"processUpdateAnnouncementResponse", "POST", g + "/announcement",
       [&](QVError& e) { groups->updateMucAnnouncement(state, "x", e); }},
      {"processFetchRolesStatusResponse", "GET", g + "/roles",
       [&](QVError& e) { groups->mucFetchRoleStatus(state, e); }},
      {"processMucBlockMessageResponse", "POST", g + "/shield",
       [&](QVError& e) { groups->mucBlockMessageOperation(state, true, e); }},
      {"processMucResultResponse", "POST", g + "/invite_verify",
       [&](QVError& e) { groups->mucInviteDisposeOperation(state, true, e, ""); }},
      {"processFetchMucsResponse", "GET", "/org/app/publicchatgroups",
       [&](QVError& e) { groups->fetchMucsByPage(1, 20, true, mucs, count, e); }},
      {"processFetchMucsResponse", "GET", "/org/app/chatrooms",
       [&](QVError& e) { rooms->fetchMucsByCursor("", 20, true, mucs, cursor, e); }},
  };
  // Taken once, before the first refusal, so every later check is against the starting state and
  // small changes cannot add up unseen.
  const std::string before = snapshot(*group);
  // The first body wraps an otherwise good answer in an array. The last one looks like an object
  // but lacks its final brace, so it does not parse. Between them stand a bare string, plain text
  // and an empty body.
  for (const char* body : {R"([{"data":{"result":true}}])", R"("data")", "not json", "",
                           R"({"result":{"data":[]}})"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.reader) + " answered " + body);
      // The status is a success each time, so the body alone is the ground for the refusal.
      rest.answer(c.method, c.path, FakeHttpAnswer::ok(body, "application/json"));
      // Makes the count of 1 below belong to this case alone. It also shows that a refused answer
      // is not asked for again.
      rest.clearRequests();
      QVError error;
      c.run(error);
      EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
      EXPECT_EQ(error.mDescription, "Unknown server error");
      EXPECT_EQ(rest.requestCount(), 1u);
      // The body follows the name as received, for example "processFetchBansResponse:: response:
      // not json".
      EXPECT_TRUE(log.contains(std::string(c.reader) + ":: response: " + body));
      EXPECT_EQ(snapshot(*group), before);
      // From here on the outputs of the calls are checked: a refused answer leaves them as the
      // caller passed them in.
      EXPECT_EQ(cursor, "c0");
      EXPECT_TRUE(list.empty());
      EXPECT_TRUE(mutes.empty());
      EXPECT_TRUE(flag);
      EXPECT_EQ(announcement, "given");
      EXPECT_TRUE(mucs.empty());
      EXPECT_EQ(count, 7);
    }
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex

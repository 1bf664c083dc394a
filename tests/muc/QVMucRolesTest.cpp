// Owner and admin roles of a group or chat room: the requests, and what a confirming answer
// changes in either worker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MucRestFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

// Sends owner and admin changes through mucRoleOperation and checks both the request and the local
// state that follows from the answer. muc() builds a fresh starting state, and role() sends one
// operation through the chosen worker; the answer has to be scripted before role() runs. The state
// changes only when the answer confirms the operation. The two workers differ in the online
// admins: the room worker keeps that list in step, while the group worker leaves it as it was.
class QVMucRolesTest : public MucRestFixture {
 protected:
  // The group or room "g1", owned by oscar, with bob an admin (online in a room) and mia a
  // member; the login user alice owns it.
  std::shared_ptr<QVMuc> muc(bool chatroom) {
    auto object = chatroom ? std::shared_ptr<QVMuc>(creator.createChatroomWithId("g1"))
                           : std::shared_ptr<QVMuc>(creator.createGroupWithId("g1"));
    QVMucPrivate* state = object->mPrivate;
    state->setOwner("oscar");
    state->setAdmins({"bob"});
    // The list is filled for groups as well, so that the tests can see the group worker leave it
    // alone.
    state->setOnlineAdmins({"bob"});
    state->setMembers({"mia"});
    // The login user's own role is stored apart from the owner's name, so each can be checked
    // separately after a transfer.
    state->setMemberType(QVMucMemberType::OWNER);
    return object;
  }
  QVError role(bool chatroom, QVMuc& object, QVMucManager::MucRoleOperationType type,
               const std::string& user) {
    QVError error;
    worker(chatroom).mucRoleOperation(object.mPrivate, type, user, error);
    return error;
  }
  // Without the query this is the key for scripted answers; the expected targets add the suffix
  // and query to it.
  static std::string path(bool chatroom) { return collection(chatroom) + "g1"; }
};

TEST_F(QVMucRolesTest, TheOwnershipGoesToAnAdminAndThePreviousOwnerBecomesAMember) {
  for (const bool chatroom : {false, true}) {
    SCOPED_TRACE(chatroom ? "room" : "group");
    const auto object = muc(chatroom);
    // The answer to a transfer confirms with the boolean true, not with the name of the new owner.
    answerJson("PUT", path(chatroom), R"({"data":{"newowner":true}})");
    EXPECT_EQ(role(chatroom, *object, QVMucManager::TRANSFER_OWNER, "bob").mErrorCode,
              QVError::NO_ERROR);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "PUT");
    EXPECT_EQ(sent.target, path(chatroom) + "?version=v3&resource=r1");
    EXPECT_EQ(sent.body, R"({"newowner":"bob"})");
    EXPECT_EQ(object->mucOwner(), "bob");
    EXPECT_TRUE(object->mucAdmins().empty());
    // bob is no longer an admin, so the room drops him from the online admins too.
    EXPECT_EQ(object->mucOnlineAdmins(), chatroom ? Names{} : Names{"bob"});
    // The previous owner joins the members: oscar is added next to mia.
    EXPECT_EQ(object->mucMembers(), (Names{"mia", "oscar"}));
    // The login user alice is not the new owner, so her role falls from OWNER to MEMBER.
    EXPECT_EQ(object->mucMemberType(), QVMucMemberType::MEMBER);
  }
  // The log shows the numeric value of the operation, so reordering the enum would change this
  // line.
  EXPECT_TRUE(log.contains("mucRoleOperation:: type: 0 retCode: 200"));
}

TEST_F(QVMucRolesTest, TheOwnershipGivenToTheLoginUserKeepsItsRoleAndAMemberLeavesTheMembers) {
  const auto object = muc(false);
  // ADMIN is neither the starting role nor the one a transfer to someone else sets, so finding it
  // again at the end shows that the role was not written.
  object->mPrivate->setMemberType(QVMucMemberType::ADMIN);
  object->mPrivate->addMember("alice", true);
  answerJson("PUT", path(false), R"({"data":{"newowner":true}})");
  EXPECT_EQ(role(false, *object, QVMucManager::TRANSFER_OWNER, "alice").mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(object->mucOwner(), "alice");
  // alice was added to the members above and leaves them on becoming owner, while oscar takes the
  // usual step down.
  EXPECT_EQ(object->mucMembers(), (Names{"mia", "oscar"}));
  EXPECT_EQ(object->mucMemberType(), QVMucMemberType::ADMIN);
}

TEST_F(QVMucRolesTest, AnOwnerNeverReadDoesNotBecomeAnEmptyMember) {
  const auto object = muc(false);
  object->mPrivate->setOwner("");
  answerJson("PUT", path(false), R"({"data":{"newowner":true}})");
  EXPECT_EQ(role(false, *object, QVMucManager::TRANSFER_OWNER, "mia").mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(object->mucOwner(), "mia");
  // mia leaves as the new owner, and the empty previous name is skipped; adding it would leave a
  // member without a name.
  EXPECT_TRUE(object->mucMembers().empty());
}

TEST_F(QVMucRolesTest, AMemberMadeAdminLeavesTheMembersAndIsOnlineInARoom) {
  for (const bool chatroom : {false, true}) {
    SCOPED_TRACE(chatroom ? "room" : "group");
    const auto object = muc(chatroom);
    answerJson("POST", path(chatroom) + "/admin", R"({"data":{"newadmin":"mia"}})");
    EXPECT_EQ(role(chatroom, *object, QVMucManager::ADD_ADMIN, "mia").mErrorCode,
              QVError::NO_ERROR);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, path(chatroom) + "/admin?version=v3&resource=r1");
    EXPECT_EQ(sent.body, R"({"newadmin":"mia"})");
    EXPECT_EQ(object->mucAdmins(), (Names{"bob", "mia"}));
    EXPECT_TRUE(object->mucMembers().empty());
    // mia counts as online in the room because she was among its members before the change.
    EXPECT_EQ(object->mucOnlineAdmins(), chatroom ? (Names{"bob", "mia"}) : Names{"bob"});

    // A user who was no member is not taken for an online one.
    answerJson("POST", path(chatroom) + "/admin", R"({"data":{"newadmin":"zoe"}})");
    // The second operation runs on the same object, so its results build on the first: zoe joins
    // bob and mia as an admin, but the online list stays as it was.
    EXPECT_EQ(role(chatroom, *object, QVMucManager::ADD_ADMIN, "zoe").mErrorCode,
              QVError::NO_ERROR);
    EXPECT_EQ(object->mucAdmins(), (Names{"bob", "mia", "zoe"}));
    EXPECT_EQ(object->mucOnlineAdmins(), chatroom ? (Names{"bob", "mia"}) : Names{"bob"});
  }
}

TEST_F(QVMucRolesTest, AnAdminRemovedBecomesAMemberAndLeavesTheOnlineAdmins) {
  for (const bool chatroom : {false, true}) {
    SCOPED_TRACE(chatroom ? "room" : "group");
    const auto object = muc(chatroom);
    // A removal is confirmed by two fields together, the result word and the name of the removed
    // admin.
    answerJson("DELETE", path(chatroom) + "/admin/bob",
               R"({"data":{"result":"success","oldadmin":"bob"}})");
    EXPECT_EQ(role(chatroom, *object, QVMucManager::REMOVE_ADMIN, "bob").mErrorCode,
              QVError::NO_ERROR);
    const FakeHttpRecord sent = rest.lastRequest();
    EXPECT_EQ(sent.method, "DELETE");
    // The user is part of the path here, not of a body as in the other two operations.
    EXPECT_EQ(sent.target, path(chatroom) + "/admin/bob?version=v3&resource=r1");
    EXPECT_EQ(sent.body, "");
    EXPECT_TRUE(object->mucAdmins().empty());
    // The names come back in alphabetical order: bob is added after mia but stands before her.
    EXPECT_EQ(object->mucMembers(), (Names{"bob", "mia"}));
    EXPECT_EQ(object->mucOnlineAdmins(), chatroom ? Names{} : Names{"bob"});
  }
}

TEST_F(QVMucRolesTest, AnswersThatDoNotConfirmTheUserChangeNothing) {
  struct Case {
    QVMucManager::MucRoleOperationType type;
    const char* method;
    const char* suffix;
    const char* body;
  };
  // Each body misses the confirmation in one way: false or the string "true" in place of the
  // boolean, another user, a boolean where a name belongs, different letter case, a missing name,
  // or an array in place of the object. A loose comparison or conversion would let some of them
  // through.
  const Case cases[] = {
      {QVMucManager::TRANSFER_OWNER, "PUT", "", R"({"data":{"newowner":false}})"},
      {QVMucManager::TRANSFER_OWNER, "PUT", "", R"({"data":{"newowner":"true"}})"},
      {QVMucManager::ADD_ADMIN, "POST", "/admin", R"({"data":{"newadmin":"other"}})"},
      {QVMucManager::ADD_ADMIN, "POST", "/admin", R"({"data":{"newadmin":true}})"},
      {QVMucManager::REMOVE_ADMIN, "DELETE", "/admin/bob",
       R"({"data":{"result":"Success","oldadmin":"bob"}})"},
      {QVMucManager::REMOVE_ADMIN, "DELETE", "/admin/bob",
       R"({"data":{"result":"success","oldadmin":"Bob"}})"},
      {QVMucManager::REMOVE_ADMIN, "DELETE", "/admin/bob", R"({"data":{"result":"success"}})"},
      {QVMucManager::REMOVE_ADMIN, "DELETE", "/admin/bob", R"({"data":[]})"},
  };
  for (const bool chatroom : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(chatroom ? "room " : "group ") + c.body);
      // A new object for each case keeps a wrong change in one from showing up in the next.
      const auto object = muc(chatroom);
      answerJson(c.method, path(chatroom) + c.suffix, c.body);
      // bob for the admin operations, mia for the ownership.
      const std::string user = c.type == QVMucManager::TRANSFER_OWNER ? "mia" : "bob";
      // The request itself went through, so the error comes from reading the answer.
      EXPECT_EQ(role(chatroom, *object, c.type, user).mErrorCode,
                QVError::SERVER_UNKNOWN_ERROR);
      EXPECT_EQ(object->mucOwner(), "oscar");
      EXPECT_EQ(object->mucAdmins(), (Names{"bob"}));
      EXPECT_EQ(object->mucOnlineAdmins(), (Names{"bob"}));
      EXPECT_EQ(object->mucMembers(), (Names{"mia"}));
      EXPECT_EQ(object->mucMemberType(), QVMucMemberType::OWNER);
      EXPECT_TRUE(log.contains(std::string("processRoleOperationResponse:: response: ") +
                               c.body));
    }
  }
}

TEST_F(QVMucRolesTest, TheUserOfARemovedAdminIsOneEncodedSegment) {
  const auto object = muc(false);
  object->mPrivate->setAdmins({"a/b c"});
  // The name is encoded in the address but plain in the answer, so the confirmation has to be
  // compared with the unencoded name.
  answerJson("DELETE", path(false) + "/admin/a%2Fb%20c",
             R"({"data":{"result":"success","oldadmin":"a/b c"}})");
  EXPECT_EQ(role(false, *object, QVMucManager::REMOVE_ADMIN, "a/b c").mErrorCode,
            QVError::NO_ERROR);
  EXPECT_EQ(rest.lastRequest().target, path(false) + "/admin/a%2Fb%20c?version=v3&resource=r1");
  // The local list is also searched for the plain name; looking for the encoded one would leave
  // the admin in place.
  EXPECT_TRUE(object->mucAdmins().empty());
}

}  // namespace
}  // namespace test
}  // namespace quorvex

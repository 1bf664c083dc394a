// The specification request of one group or chat room: what its answer refreshes, and which
// answers it cannot use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MucRestFixture.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

class QVMucSpecificationTest : public MucRestFixture {
 protected:
  void SetUp() override {
    MucRestFixture::SetUp();
    group = creator.createGroupWithId("g1");
    group->mPrivate->setAdmins({"old"});
    std::lock_guard<std::recursive_mutex> lock(group->mPrivate->mMutex);
    group->mPrivate->mSubject = "s";
  }
  QVError fetchAnswered(const std::string& body) {
    rest.answer("GET", "/org/app/chatgroups/g1", FakeHttpAnswer::ok(body, "application/json"));
    QVError error;
    groups->fetchMucSpecification(group->mPrivate, error);
    return error;
  }

  std::shared_ptr<QVGroup> group;
};

TEST_F(QVMucSpecificationTest, TheFirstRecordRefreshesTheGroupAndItsAdmins) {
  const QVError error = fetchAnswered(
      R"({"data":[{"id":"g1","name":"n","owner":"oscar","permission":"owner","maxusers":300,
                   "roles":[{"admin":"ann"},"bob",{"admin":null},{"admin":"cid"}]},
                  {"id":"g1","name":"second"}]})");
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(group->groupSubject(), "n");
  EXPECT_EQ(group->groupOwner(), "oscar");
  EXPECT_EQ(group->groupMemberType(), QVMucMemberType::OWNER);
  EXPECT_EQ(group->mucMemberMaxCount(), 300);
  EXPECT_EQ(group->groupAdmins(), (Names{"ann", "cid"}));
}

TEST_F(QVMucSpecificationTest, ARecordWithoutRolesRefreshesTheFieldsButIsNoWholeAnswer) {
  const std::string body = R"({"data":[{"id":"g1","name":"n","maxusers":50}]})";
  const QVError error = fetchAnswered(body);
  EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR);
  EXPECT_EQ(error.mDescription, "Unknown server error");
  EXPECT_EQ(group->groupSubject(), "n");
  EXPECT_EQ(group->mucMemberMaxCount(), 50);
  EXPECT_TRUE(group->groupAdmins().empty());
  EXPECT_TRUE(log.contains("processFetchOwnerAndAdminResponse:: response: " + body));
  // An answer the reader cannot use is not tried again.
  EXPECT_EQ(rest.requestCount(), 1u);
}

TEST_F(QVMucSpecificationTest, AnswersWithoutARecordOfTheGroupChangeNothing) {
  for (const char* body : {"not json", "[]", R"({"data":{}})", R"({"data":[]})",
                           R"({"data":["g1"]})", R"({"data":[{"id":"g2","roles":[]}]})",
                           R"({"result":[{"id":"g1","roles":[]}]})"}) {
    const QVError error = fetchAnswered(body);
    EXPECT_EQ(error.mErrorCode, QVError::SERVER_UNKNOWN_ERROR) << body;
    EXPECT_EQ(group->groupSubject(), "s") << body;
    EXPECT_EQ(group->groupAdmins(), (Names{"old"})) << body;
  }
}

TEST_F(QVMucSpecificationTest, ARoomWorkerRefreshesItsRoom) {
  const auto room = creator.createChatroomWithId("r1");
  rest.answer("GET", "/org/app/chatrooms/r1",
              FakeHttpAnswer::ok(R"({"data":[{"id":"r1","name":"n","roles":[{"admin":"a"}]}]})"));
  QVError error;
  rooms->fetchMucSpecification(room->mPrivate, error);
  EXPECT_EQ(error.mErrorCode, QVError::NO_ERROR);
  EXPECT_EQ(room->chatroomSubject(), "n");
  EXPECT_EQ(room->mucAdmins(), (Names{"a"}));
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// The group manager's events, as the connection thread hands them over: GroupManagerFixture
// with a recording multi-device callback installed, events delivered to the handlers on a
// thread of the test's own that stands in for the connection thread, joined groups stored
// the way an earlier session left them, and the group rows read through the SQLite C API.
//
//   storeJoined("g1", [](QVMucPrivate& state) { state.addMember("carol", false); });
//   deliver(groupBody(pb::MUCBody_Operation_ABSENCE, "g1", "carol"));
//   settle();                                     // every task it led to has run
//   EXPECT_EQ(groupListener.calls(), Texts{"onMemberLeftGroup g1 carol"});
#ifndef QUORVEX_TESTS_GROUPEVENTSFIXTURE_H
#define QUORVEX_TESTS_GROUPEVENTSFIXTURE_H

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GroupEventBodies.h"
#include "GroupManagerFixture.h"
#include "JID.h"
#include "MUCBody.h"
#include "QVDatabase.h"
#include "RecordingMultiDevicesCallback.h"

namespace quorvex {
namespace test {

class GroupEventsFixture : public GroupManagerFixture {
 protected:
  using Fill = std::function<void(QVMucPrivate&)>;

  void SetUp() override {
    GroupManagerFixture::SetUp();
    if (HasFatalFailure()) return;
    manager->setMultiDevicesCallback(&multiDevices);
  }

  // The body handed to the server-event handler on a connection thread of the test's own.
  void deliver(const pb::MUCBody& body) { deliverBytes(body.SerializeAsString()); }
  void deliverBytes(const std::string& bytes) {
    std::unique_ptr<protocol::MUCBody> body = received(bytes);
    ASSERT_TRUE(body);
    std::thread connection([&] { manager->handleMUCOperation(*body); });
    connection.join();
  }
  // An operation of alice's other device, handed over as the protocol layer does it.
  void deliverFromOtherDevice(int operation, const std::string& groupId, const Texts& targets) {
    std::vector<protocol::JID> addresses;
    for (const std::string& target : targets) addresses.emplace_back(target);
    std::vector<protocol::JID*> lent;
    for (protocol::JID& address : addresses) lent.push_back(&address);
    std::thread connection([&] {
      manager->handleMultiDevicesGroupEvent(static_cast<protocol::MUCBody::Operation>(operation),
                                            groupId, lent);
    });
    connection.join();
  }

  // Returns once every task the delivered events led to has run: theirs, and the list
  // updates those post in turn. The callback thread's id.
  std::thread::id settle() {
    drainCallbackThread();
    return drainCallbackThread();
  }

  // A group that alice joined in an earlier session, owned by olga with bob a member, then
  // `fill`ed: its row is stored and the manager reads the joined groups from the database
  // again on next use, into the object returned (which keeps what the row has no column
  // for: mutes, the white list, the announcement).
  std::shared_ptr<QVGroup> storeJoined(const std::string& id, const Fill& fill = {},
                                       int memberType = QVMucMemberType::MEMBER) {
    std::shared_ptr<QVGroup> made = group(id, memberType);
    made->mPrivate->setOwner("olga");
    made->mPrivate->addMember("bob", false);
    if (fill) fill(*made->mPrivate);
    database->insertGroup(made);
    manager->mIsMyGroupLoaded = false;
    return made;
  }
  bool isJoined(const std::string& id) { return manager->joinedGroupById(id) != nullptr; }

  // One column of the group's row as text ("" without a row).
  std::string storedColumn(const std::string& id, const std::string& column) const {
    return file()->queryText("SELECT " + column + " FROM 'group' WHERE groupid = '" + id + "'");
  }
  long long storedRows(const std::string& id) const {
    return file()->queryInt("SELECT count(*) FROM 'group' WHERE groupid = '" + id + "'");
  }

  RecordingMultiDevicesCallback multiDevices;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_GROUPEVENTSFIXTURE_H

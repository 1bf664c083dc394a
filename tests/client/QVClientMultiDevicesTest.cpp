// Operations the user made on another device, carried to the multi-device listeners on the
// session's callback thread: from the server through the contact and group managers, and
// the delivery itself (who hears an event when the set changes before or during it).
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ClientFixture.h"
#include "FakeWire.h"
#include "QVChatClientImpl.h"
#include "RecordingConnectionListener.h"
#include "RecordingMultiDevicesListener.h"
#include "TaskQueueHold.h"
#include "Waiting.h"

namespace quorvex {
namespace test {
namespace {

using Calls = std::vector<std::string>;

// --- From the server ---

class QVClientMultiDevicesTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    client = makeClient("alice");
    client->addConnectionListener(&connection);
    client->addMultiDevicesListener(&listener);
    logIn(*client, "alice");
    ASSERT_TRUE(connection.waitForConnects(1));
  }
  void TearDown() override {
    if (client) client->removeConnectionListener(&connection);
    client.reset();
  }

  // The thread of the session's callbacks, as the connection listener saw it.
  std::thread::id callbackThread() const { return connection.threads()[0]; }

  RecordingConnectionListener connection;
  RecordingMultiDevicesListener listener;
  std::unique_ptr<QVClient> client;
};

TEST_F(QVClientMultiDevicesTest, AContactOperationOfAnotherDeviceReachesTheListener) {
  client->addMultiDevicesListener(&listener);
  // A contact operation alice made on another device: addressed to herself on a resource
  // other than this client's.
  ASSERT_TRUE(server.pushMetas(server.connectionOf("alice"),
                               {wire::rosterMeta(pb::RosterBody::BAN, wire::jid("hank"),
                                                 {wire::jid("alice", "", "pc")}, 79, "v8")}));
  ASSERT_TRUE(listener.waitForCalls(1));
  EXPECT_EQ(listener.calls(), Calls{"5 hank v8"});
  EXPECT_EQ(listener.threads()[0], callbackThread());
}

TEST_F(QVClientMultiDevicesTest, AGroupOperationOfAnotherDeviceReachesTheListener) {
  // A group operation alice made on another device: sent by herself on that resource.
  ASSERT_TRUE(server.pushMetas(
      server.connectionOf("alice"),
      {wire::mucMeta(pb::MUCBody::KICK, wire::jid("g1"), wire::jid("alice", "", "pc"),
                     {wire::jid("bob"), wire::jid("carol")}, 80)}));
  ASSERT_TRUE(listener.waitForCalls(1));
  EXPECT_EQ(listener.calls(), Calls{"20 g1 bob carol"});
  EXPECT_EQ(listener.threads()[0], callbackThread());
}

// --- The delivery ---

class QVClientMultiDevicesDeliveryTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    impl = std::make_unique<QVChatClientImpl>(testSettings());
    impl->init(makeConfigs("alice"));
    callbackThread = impl->getSessionManager()->getCallbackThread();
  }
  void TearDown() override { impl.reset(); }

  // Returns once everything posted to the callback thread before the call has run.
  bool drainCallbackThread() { return TaskQueueHold(*callbackThread).started(); }

  void contactEvent(const std::string& target) {
    impl->onContactMultiDevicesCallback(QVMultiDevicesListener::CONTACT_REMOVE, target, "v1");
  }

  std::unique_ptr<QVChatClientImpl> impl;
  std::shared_ptr<QVTaskQueue::QVTaskQueueThread> callbackThread;
};

TEST_F(QVClientMultiDevicesDeliveryTest, EachListenerHearsEachEventOnceOnTheCallbackThread) {
  RecordingMultiDevicesListener first;
  RecordingMultiDevicesListener second;
  impl->addMultiDevicesListener(&first);
  impl->addMultiDevicesListener(&first);
  impl->addMultiDevicesListener(&second);
  impl->onGroupMultiDevicesCallback(QVMultiDevicesListener::GROUP_KICK, "g1", {"bob", "carol"});
  impl->onGroupMultiDevicesCallback(QVMultiDevicesListener::GROUP_DESTROY, "g2", {});
  contactEvent("dave");
  ASSERT_TRUE(drainCallbackThread());
  for (const RecordingMultiDevicesListener* each : {&first, &second}) {
    EXPECT_EQ(each->calls(), (Calls{"20 g1 bob carol", "11 g2", "2 dave v1"}));
    for (const std::thread::id thread : each->threads()) {
      EXPECT_NE(thread, std::this_thread::get_id());
    }
  }
  // The callback thread's own id, as a task there sees it.
  std::promise<std::thread::id> seen;
  callbackThread->executeTask([&] { seen.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(first.threads()[0], seen.get_future().get());
}

TEST_F(QVClientMultiDevicesDeliveryTest, TheSetAsItStandsWhenTheDeliveryRunsHearsTheEvent) {
  RecordingMultiDevicesListener removed;
  RecordingMultiDevicesListener added;
  impl->addMultiDevicesListener(&removed);
  {
    // The event waits behind a held callback thread while the set changes.
    TaskQueueHold hold(*callbackThread);
    ASSERT_TRUE(hold.started());
    contactEvent("erin");
    impl->removeMultiDevicesListener(&removed);
    impl->addMultiDevicesListener(&added);
  }
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_TRUE(removed.calls().empty());
  EXPECT_EQ(added.calls(), Calls{"2 erin v1"});
}

TEST_F(QVClientMultiDevicesDeliveryTest, AListenerThatRemovesItselfInItsCallIsHarmless) {
  RecordingMultiDevicesListener leaving;
  RecordingMultiDevicesListener staying;
  leaving.onCall([&] {
    impl->removeMultiDevicesListener(&leaving);
    // Added during the delivery: hears from the next event on.
    impl->addMultiDevicesListener(&staying);
  });
  impl->addMultiDevicesListener(&leaving);
  contactEvent("frank");
  contactEvent("gina");
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(leaving.calls(), Calls{"2 frank v1"});
  EXPECT_EQ(staying.calls(), Calls{"2 gina v1"});
}

TEST_F(QVClientMultiDevicesDeliveryTest, NullIsIgnoredAndAnEmptySetDropsTheEvent) {
  impl->addMultiDevicesListener(nullptr);
  contactEvent("hank");
  ASSERT_TRUE(drainCallbackThread());
  RecordingMultiDevicesListener listener;
  impl->addMultiDevicesListener(&listener);
  impl->removeMultiDevicesListener(nullptr);
  contactEvent("ivan");
  ASSERT_TRUE(drainCallbackThread());
  impl->clearAllMultiDevicesListeners();
  contactEvent("judy");
  ASSERT_TRUE(drainCallbackThread());
  EXPECT_EQ(listener.calls(), Calls{"2 ivan v1"});
}

}  // namespace
}  // namespace test
}  // namespace quorvex

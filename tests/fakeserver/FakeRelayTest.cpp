/*
 * Plays several devices of several users against the relay that runs on the fake server, and
 * checks who gets which frame. An upload is acknowledged to the sender, stored in the recipient's
 * inbox and announced by a notice, after which the recipient asks for the queue and gets the
 * messages as a page. A device reads its frames strictly in order, so a test has to read each
 * expected acknowledgement, notice and page before it can look at the next. That a device gets
 * nothing is checked by waiting a while for silence.
 */
#include "FakeRelay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeWire.h"
#include "FrameBytes.h"
#include "HandClient.h"
#include "messagebody.pb.h"
#include "rosterbody.pb.h"

namespace quorvex {
namespace test {
namespace {

// One device of a user, logged in by hand-made frames, reading what the server says back.
class Device {
 public:
  // Returns only when the login has been answered, so messages sent after construction find the
  // device logged in. A refused login also yields a Device; the refusal shows in loginAnswer().
  Device(FakeMessageServer& server, const std::string& user, const std::string& resource)
      : mClient(server.port()), mUser(user) {
    pb::Provision provision;
    provision.set_auth("$t$token-of-" + user);
    pb::MSync envelope = envelopeOf(pb::MSync_Command_PROVISION, provision.SerializeAsString());
    *envelope.mutable_guid() = wire::jid(user, "chat.test", resource, "org#app");
    mClient.send(frameOf(envelope));
    mLogin = next<pb::Provision>(pb::MSync_Command_PROVISION);
  }

  const pb::Provision& loginAnswer() const { return mLogin; }

  // Only sends; the caller reads the acknowledgement with next(). With roam set, the upload also
  // names the conversation as its queue, and the relay answers it with a page of history in place
  // of a plain acknowledgement.
  void deliver(const pb::Meta& meta, bool roam = false) {
    pb::CommSyncUL upload;
    *upload.mutable_meta() = meta;
    if (roam) {
      upload.set_is_roam(true);
      *upload.mutable_queue() = meta.to();
    }
    sendSync(upload);
  }

  // Without a key the request starts at the oldest stored message; with the next_key of a page it
  // asks for what follows that page.
  void askQueue(const pb::JID& queue, unsigned long long key = 0) {
    pb::CommSyncUL request;
    *request.mutable_queue() = queue;
    if (key != 0) request.set_key(key);
    sendSync(request);
  }

  void askUnread() { mClient.send(frameOf(envelopeOf(pb::MSync_Command_UNREAD, ""))); }

  // The next frame, which must be of the command; its payload decoded (zlib was agreed).
  template <class Message>
  Message next(pb::MSync_Command command) {
    const std::string frame = mClient.readFrame();
    Message message;
    // An empty frame means that nothing came. The failure names the user, since a test has several
    // devices, and an empty message is returned so that the test can go on to its own checks.
    if (frame.empty()) {
      ADD_FAILURE() << mUser << " got no frame";
      return message;
    }
    const pb::MSync envelope = envelopeIn(frame);
    EXPECT_EQ(envelope.command(), command) << mUser;
    EXPECT_TRUE(message.ParseFromString(clearPayloadOf(envelope))) << mUser;
    return message;
  }

  // Notice, then the page of the queue it names: the metas, as a client syncs them.
  std::vector<pb::Meta> fetchNotified() {
    const pb::CommNotice notice = next<pb::CommNotice>(pb::MSync_Command_NOTICE);
    EXPECT_EQ(notice.queue().name(), mUser);
    askQueue(notice.queue());
    const pb::CommSyncDL page = next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
    EXPECT_TRUE(page.is_last());
    return std::vector<pb::Meta>(page.metas().begin(), page.metas().end());
  }

  // Silence can only be shown for the length of the wait, so tests call this after reading the
  // frames they do expect from the device.
  bool quiet() { return mClient.quietFor(200); }

 private:
  void sendSync(const pb::CommSyncUL& request) {
    mClient.send(frameOf(envelopeOf(pb::MSync_Command_SYNC, request.SerializeAsString())));
  }

  HandClient mClient;
  std::string mUser;
  pb::Provision mLogin;
};

pb::Meta chat(pb::MessageBody_Type type, const std::string& from, const std::string& to,
              const std::string& text, unsigned long long id) {
  // The body gets the bare recipient name, while the meta's own recipient is then replaced by a
  // full address with domain and app. The latter is what a history request copies into its queue.
  pb::Meta meta = wire::chatMeta(wire::textBody(type, wire::jid(from), wire::jid(to), text), id);
  *meta.mutable_to() = wire::jid(to, "chat.test", "", "org#app");
  return meta;
}

pb::Meta roster(pb::RosterBody_Operation operation, const std::string& from,
                const std::string& to, const std::string& reason = "") {
  pb::RosterBody body;
  body.set_operation(operation);
  *body.mutable_from() = wire::jid(from);
  *body.add_to() = wire::jid(to);
  if (!reason.empty()) body.set_reason(reason);
  // The fixed id 7 is what the acknowledgement of a contact operation must repeat in meta_id.
  return wire::meta(pb::Meta_NameSpace_ROSTER, &body, 7, wire::jid(from));
}

// Gives the text of the first content only, and an empty string when the body has none.
std::string textOf(const pb::Meta& meta) {
  pb::MessageBody body;
  body.ParseFromString(meta.payload());
  return body.contents_size() > 0 ? body.contents(0).text() : "";
}

pb::RosterBody rosterOf(const pb::Meta& meta) {
  pb::RosterBody body;
  EXPECT_EQ(meta.ns(), pb::Meta_NameSpace_ROSTER);
  body.ParseFromString(meta.payload());
  return body;
}

class FakeRelayTest : public ::testing::Test {
 protected:
  // Declared before the relay because the relay is built on it; members are destroyed in reverse
  // order, so the server also outlives the relay.
  FakeMessageServer server;
  FakeRelay relay{server};
};

TEST_F(FakeRelayTest, ChatMessageIsAcknowledgedThenNoticedAndSyncedToTheRecipient) {
  Device alice(server, "alice", "pc");
  // Bob names no resource and gets one made up: his is the second connection, number 1, hence r1.
  Device bob(server, "bob", "");
  EXPECT_EQ(alice.loginAnswer().resource(), "pc") << "the resource the client named";
  EXPECT_EQ(bob.loginAnswer().resource(), "r1") << "one made up from the connection";
  ASSERT_EQ(bob.loginAnswer().compress_type_size(), 1);

  // The id 4242 is the client's own and comes back only in the acknowledgement, which pairs it
  // with the server's id. Bob sees the message under the server's id alone.
  alice.deliver(chat(pb::MessageBody_Type_CHAT, "alice", "bob", "hello", 4242));
  const pb::CommSyncDL ack = alice.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
  EXPECT_EQ(ack.meta_id(), 4242u);
  EXPECT_EQ(ack.status().error_code(), pb::Status_ErrorCode_OK);
  EXPECT_GE(ack.server_id(), FakeRelay::kFirstServerId);
  EXPECT_GT(ack.timestamp(), 0u);

  const std::vector<pb::Meta> received = bob.fetchNotified();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].id(), ack.server_id()) << "the message travels under the server id";
  EXPECT_EQ(received[0].timestamp(), ack.timestamp());
  EXPECT_EQ(textOf(received[0]), "hello");

  // The fetch has already emptied the inbox although no continuation was sent: handing out the
  // last page is enough here, unlike the kept queues of the server underneath.
  bob.askUnread();
  EXPECT_EQ(bob.next<pb::CommUnreadDL>(pb::MSync_Command_UNREAD).unread_size(), 0)
      << "an empty inbox answers a keep-alive with a pong";
  EXPECT_TRUE(alice.quiet()) << "the sender's only device gets no copy";
}

TEST_F(FakeRelayTest, MessageForAUserWithoutDeviceWaitsForTheLogin) {
  Device alice(server, "alice", "pc");
  alice.deliver(chat(pb::MessageBody_Type_CHAT, "alice", "bob", "while away", 1));
  alice.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);

  // Bob logs in after the message was stored. The first frame after his login answer is the reply
  // to his unread query, so a login alone brings no notice and the client has to ask.
  Device bob(server, "bob", "phone");
  bob.askUnread();
  const pb::CommUnreadDL unread = bob.next<pb::CommUnreadDL>(pb::MSync_Command_UNREAD);
  ASSERT_EQ(unread.unread_size(), 1);
  EXPECT_EQ(unread.unread(0).queue().name(), "bob");
  EXPECT_EQ(unread.unread(0).n(), 1u);
  bob.askQueue(unread.unread(0).queue());
  const pb::CommSyncDL page = bob.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
  ASSERT_EQ(page.metas_size(), 1);
  EXPECT_EQ(textOf(page.metas(0)), "while away");
}

TEST_F(FakeRelayTest, GroupMessageReachesEveryOtherMemberAndTheSendersOtherDevices) {
  // Membership is given by user, delivery goes by device. Three devices therefore get the message,
  // those of bob and carol and alice's phone, while the pc it was sent from gets just the
  // acknowledgement.
  relay.setMembers("g1", {"alice", "bob", "carol"});
  Device alice(server, "alice", "pc");
  Device alicePhone(server, "alice", "phone");
  Device bob(server, "bob", "pc");
  Device carol(server, "carol", "pc");

  alice.deliver(chat(pb::MessageBody_Type_GROUPCHAT, "alice", "g1", "to all", 9));
  EXPECT_EQ(alice.next<pb::CommSyncDL>(pb::MSync_Command_SYNC).status().error_code(), 0);
  for (Device* member : {&bob, &carol, &alicePhone}) {
    const std::vector<pb::Meta> received = member->fetchNotified();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(textOf(received[0]), "to all");
  }
  EXPECT_TRUE(alice.quiet()) << "the sending device gets no copy";
}

TEST_F(FakeRelayTest, RefusedMetasAreAnsweredWithTheirStatusAndGoNowhere) {
  // The group g1 exists without alice and g2 is never set up, which gives the two group rows
  // different reasons.
  relay.setMembers("g1", {"bob"});
  Device alice(server, "alice", "pc");
  Device bob(server, "bob", "pc");
  // Good for one upload only. It hits the first row, a message that would otherwise go through,
  // and the later rows get the relay's own reasons.
  relay.refuseNext("alice", {1, "exceed recall time limit"});
  const struct {
    pb::Meta meta;
    std::string reason;
  } cases[] = {
      {chat(pb::MessageBody_Type_CHAT, "alice", "bob", "x", 1), "exceed recall time limit"},
      {chat(pb::MessageBody_Type_GROUPCHAT, "alice", "g2", "x", 2), "group not found"},
      {chat(pb::MessageBody_Type_GROUPCHAT, "alice", "g1", "x", 3), "not in group or chatroom"},
  };
  for (const auto& row : cases) {
    alice.deliver(row.meta);
    const pb::CommSyncDL ack = alice.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
    EXPECT_EQ(ack.meta_id(), row.meta.id());
    EXPECT_EQ(ack.status().error_code(), pb::Status_ErrorCode_FAIL) << row.reason;
    EXPECT_EQ(ack.status().reason(), row.reason);
  }
  // Bob is the recipient of the first row and a member of g1, so his silence shows that the
  // refused messages were not passed on to him.
  EXPECT_TRUE(bob.quiet());
}

TEST_F(FakeRelayTest, RefusedLoginGetsUnauthorised) {
  // The devices log in as they are constructed, so the authenticator has to be in place before
  // them. It sees the token without the $t$ prefix that the login carries.
  relay.setAuthenticator([](const FakeRelay::Login& login) {
    return login.user == "alice" && login.token == "token-of-alice";
  });
  Device alice(server, "alice", "pc");
  Device mallory(server, "mallory", "pc");
  EXPECT_FALSE(alice.loginAnswer().has_status());
  EXPECT_EQ(mallory.loginAnswer().status().error_code(), pb::Status_ErrorCode_UNAUTHORIZED);
  EXPECT_TRUE(relay.isLoggedIn("alice"));
  EXPECT_FALSE(relay.isLoggedIn("mallory"));
}

TEST_F(FakeRelayTest, ContactOperationsReachBothSidesAndTheActorsOtherDevices) {
  Device alice(server, "alice", "pc");
  Device bob(server, "bob", "pc");
  Device bobPhone(server, "bob", "phone");

  alice.deliver(roster(pb::RosterBody_Operation_ADD, "alice", "bob", "let us talk"));
  EXPECT_EQ(alice.next<pb::CommSyncDL>(pb::MSync_Command_SYNC).meta_id(), 7u);
  for (Device* device : {&bob, &bobPhone}) {
    const pb::RosterBody invitation = rosterOf(device->fetchNotified().at(0));
    EXPECT_EQ(invitation.operation(), pb::RosterBody_Operation_ADD);
    EXPECT_EQ(invitation.from().name(), "alice");
    EXPECT_EQ(invitation.reason(), "let us talk");
  }

  bob.deliver(roster(pb::RosterBody_Operation_ACCEPT, "bob", "alice"));
  bob.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
  // Bob, who accepted, gets the event with alice as its sender: it names the contact it is about
  // and not the one who acted. The version 1 comes from this first change to his contacts.
  const pb::RosterBody confirmed = rosterOf(bob.fetchNotified().at(0));
  EXPECT_EQ(confirmed.operation(), pb::RosterBody_Operation_ACCEPT);
  EXPECT_EQ(confirmed.from().name(), "alice");
  EXPECT_EQ(confirmed.roster_ver(), "1");
  // The same acceptance reaches alice as REMOTE_ACCEPT, which tells her that the other side
  // agreed, and here the sender is bob.
  const pb::RosterBody agreed = rosterOf(alice.fetchNotified().at(0));
  EXPECT_EQ(agreed.operation(), pb::RosterBody_Operation_REMOTE_ACCEPT);
  EXPECT_EQ(agreed.from().name(), "bob");
  // Bob's phone took no part, so its copy is addressed to bob's pc, the device that acted. The
  // client can tell from this that the change was made elsewhere.
  const pb::RosterBody otherDevice = rosterOf(bobPhone.fetchNotified().at(0));
  EXPECT_EQ(otherDevice.operation(), pb::RosterBody_Operation_ACCEPT);
  ASSERT_EQ(otherDevice.to_size(), 1);
  EXPECT_EQ(otherDevice.to(0).name(), "bob");
  EXPECT_EQ(otherDevice.to(0).client_resource(), "pc") << "made on bob's other device";
  EXPECT_EQ(relay.contacts("alice"), std::vector<std::string>{"bob"});
  EXPECT_EQ(relay.contacts("bob"), std::vector<std::string>{"alice"});

  alice.deliver(roster(pb::RosterBody_Operation_BAN, "alice", "bob"));
  alice.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
  EXPECT_EQ(rosterOf(alice.fetchNotified().at(0)).operation(), pb::RosterBody_Operation_BAN);
  EXPECT_EQ(relay.blocked("alice"), std::vector<std::string>{"bob"});
  // The ban works against messages from the banned side. The next frame bob reads is the refusal
  // of his message, so the ban itself was not announced to him.
  bob.deliver(chat(pb::MessageBody_Type_CHAT, "bob", "alice", "still there?", 11));
  EXPECT_EQ(bob.next<pb::CommSyncDL>(pb::MSync_Command_SYNC).status().reason(), "blocked");
}

TEST_F(FakeRelayTest, HistoryRequestGetsItsScriptedPageThenAnEmptyLastOne) {
  Device alice(server, "alice", "pc");
  // History is scripted per user and conversation, and a page is used once. Round 0 gets the old
  // message with key 77 and more to come; round 1 finds nothing left and gets an empty last page
  // with key 0.
  relay.addHistoryPage("alice", "bob",
                       SyncPage{{chat(pb::MessageBody_Type_CHAT, "bob", "alice", "old", 3)}, 77,
                                false});
  for (int round = 0; round < 2; ++round) {
    alice.deliver(chat(pb::MessageBody_Type_CHAT, "alice", "bob", "roam", 50 + round), true);
    const pb::CommSyncDL page = alice.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
    // The answer repeats the id of the request, 50 and then 51, so a client can match a page of
    // history to what it asked.
    EXPECT_EQ(page.meta_id(), 50u + round);
    EXPECT_TRUE(page.is_roam());
    EXPECT_EQ(page.queue().name(), "bob");
    EXPECT_EQ(page.metas_size(), round == 0 ? 1 : 0);
    EXPECT_EQ(page.next_key(), round == 0 ? 77u : 0u);
    EXPECT_EQ(page.is_last(), round == 1);
  }
}

TEST_F(FakeRelayTest, StatisticIsPushedToTheDevicesOfTheResource) {
  Device pc(server, "bob", "pc");
  Device phone(server, "bob", "phone");
  EXPECT_EQ(relay.resources("bob"), (std::vector<std::string>{"pc", "phone"}));
  // Returns how many devices were reached: one here, as the resource leaves out bob's pc, and none
  // for a user who is not logged in. The statistic arrives directly, with no notice before it.
  EXPECT_EQ(relay.pushStatistic("bob", 2, "phone"), 1);
  const pb::CommSyncDL pushed = phone.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
  ASSERT_EQ(pushed.metas_size(), 1);
  EXPECT_EQ(pushed.metas(0).ns(), pb::Meta_NameSpace_STATISTIC);
  EXPECT_TRUE(pc.quiet());
  EXPECT_EQ(relay.pushStatistic("nobody", 2), 0);
}

TEST_F(FakeRelayTest, LongInboxIsPagedWithANextKey) {
  Device bob(server, "bob", "pc");
  // Twenty more than a page holds, so the first page is full and carries a key, and the second has
  // the remaining twenty.
  const std::size_t count = FakeRelay::kPageMetas + 20;
  for (std::size_t i = 0; i < count; ++i) {
    relay.deliver("bob", chat(pb::MessageBody_Type_CHAT, "alice", "bob", "m", i + 1));
  }
  // Each delivery sends its own notice, even while earlier ones are unread. They all have to be
  // read off before the page can be the next frame.
  for (std::size_t i = 0; i < count; ++i) bob.next<pb::CommNotice>(pb::MSync_Command_NOTICE);
  bob.askQueue(wire::jid("bob"));
  const pb::CommSyncDL first = bob.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
  EXPECT_EQ(static_cast<std::size_t>(first.metas_size()), FakeRelay::kPageMetas);
  EXPECT_FALSE(first.is_last());
  ASSERT_NE(first.next_key(), 0u);
  bob.askQueue(wire::jid("bob"), first.next_key());
  const pb::CommSyncDL second = bob.next<pb::CommSyncDL>(pb::MSync_Command_SYNC);
  EXPECT_EQ(second.metas_size(), 20);
  EXPECT_TRUE(second.is_last());
  // The ids run from 1 to count in the order of delivery, so the last entry of the second page
  // must carry the highest.
  EXPECT_EQ(second.metas(19).id(), count) << "in the order delivered";
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// The receive pipeline, fed by the fake message server with metas built from the wire
// format: which events a list produces and in which order, what is stored, which delivery
// acknowledgements go back, group read acknowledgements, rooms and groups the user is not
// in, history pages, and acknowledgements or recalls from somebody else than the peer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Message.h"
#include "QVChatConfigs.h"
#include "QVChatroom.h"
#include "QVDatabase.h"
#include "QVGroup.h"
#include "QVImageMessageBody.h"
#include "QVMucMemberType.h"
#include "QVPathUtil.h"
#include "ReceiveFixture.h"

namespace quorvex {
namespace test {
namespace {

using Metas = std::vector<pb::Meta>;

class QVChatManagerReceiveTest : public ReceiveFixture {
 protected:
  std::vector<std::string> conversationRows() {
    // Sorted by id, so the result does not depend on the order in which rows were written.
    return file().queryColumn("SELECT id FROM conversation ORDER BY id");
  }
};

// --- Orderings: lists in, events and rows out ---

// Names of a case's messages turned into ids of its own, and back.
class CaseIds {
 public:
  // The base itself is not handed out: with 200000 the first new name becomes 200001.
  explicit CaseIds(unsigned long long base) : mNext(base) {}
  // A name gets the next number at its first use and keeps it afterwards, so the pushes, the
  // stored rows and the checks of a case agree on ids.
  unsigned long long operator()(const std::string& name) {
    auto found = mIds.find(name);
    if (found == mIds.end()) found = mIds.emplace(name, ++mNext).first;
    return found->second;
  }
  std::string text(const std::string& name) { return std::to_string((*this)(name)); }
  // An id that was not handed out comes back unchanged, so an unexpected event shows its raw
  // number in the failed comparison.
  std::string nameOf(const std::string& id) const {
    for (const auto& entry : mIds) {
      if (std::to_string(entry.second) == id) return entry.first;
    }
    return id;
  }

 private:
  // Holds the id given out last. It is raised before use.
  unsigned long long mNext;
  std::map<std::string, unsigned long long> mIds;
};

struct OrderCase {
  const char* name;
  // Each list is one push, one handleMessageList call. "M" is stored as the user's message to
  // bob and "X" as bob's message to the user before the pushes.
  std::function<std::vector<Metas>(CaseIds&)> pushes;
  // Compared whole and in order, so an additional event fails the case just as a missing one does.
  std::vector<std::string> events;  // "kind:name,name"
  // Names that must have exactly one row afterwards, which also catches a message stored twice.
  std::vector<std::string> stored;
  // Names without a row afterwards, either because a recall removed it or because commands are not
  // stored.
  std::vector<std::string> absent;
  // Names whose row must carry the isacked mark.
  std::vector<std::string> readAcked;
};

TEST_F(QVChatManagerReceiveTest, ListsGiveTheirEventsInOrderAndStoreTheirMessages) {
  using T = pb::MessageBody;
  const std::vector<OrderCase> cases = {
      {"read ack of M, then N",
       [](CaseIds& id) {
         // The acknowledgement stands first in the list, yet the new message is announced before
         // it.
         return std::vector<Metas>{
             {reference(T::READ_ACK, "bob", id("M")), incoming("bob", id("N"))}};
       },
       {"onReceiveMessages:N", "onReceiveHasReadAcks:M"},
       {"N"},
       {},
       {"M"}},
      {"N from another device of the user, then bob's read ack of it",
       [](CaseIds& id) {
         // The user is the sender and bob the recipient, as for a message written on another
         // device. The acknowledgement behind it must find that message although both come in one
         // list.
         return std::vector<Metas>{{incoming(kUser, id("N"), "sent elsewhere", "bob"),
                                    reference(T::READ_ACK, "bob", id("N"))}};
       },
       {"onReceiveMessages:N", "onReceiveHasReadAcks:N"},
       {"N"},
       {},
       {"N"}},
      {"N1, recall of X, N2",
       [](CaseIds& id) {
         // The recall splits bob's messages into two events, where without it N1 and N2 would
         // share one. X loses its row.
         return std::vector<Metas>{{incoming("bob", id("N1")), reference(T::RECALL, "bob", id("X")),
                                    incoming("bob", id("N2"))}};
       },
       {"onReceiveMessages:N1", "onReceiveRecallMessages:X", "onReceiveMessages:N2"},
       {"N1", "N2"},
       {"X"},
       {}},
      {"one id twice in a list, then again in a later one",
       [](CaseIds& id) {
         // The repeat is dropped within the list, and again in the later push, when the message is
         // already stored.
         return std::vector<Metas>{{incoming("bob", id("N")), incoming("bob", id("N"))},
                                   {incoming("bob", id("N"))}};
       },
       {"onReceiveMessages:N"},
       {"N"},
       {},
       {}},
      {"one command twice in a list, then in two lists",
       [](CaseIds& id) {
         // Commands leave no row to compare with. A repeat within one list is therefore dropped,
         // as for C, but one in a later list is announced again, as for D.
         return std::vector<Metas>{
             {command("bob", id("C")), command("bob", id("C"))}, {command("bob", id("D"))},
             {command("bob", id("D"))}};
       },
       {"onReceiveCmdMessages:C", "onReceiveCmdMessages:D", "onReceiveCmdMessages:D"},
       {},
       {"C", "D"},
       {}},
      {"one list per conversation",
       [](CaseIds& id) {
         // N3 joins N1 in bob's event although carol's message came between them. The events
         // follow the order in which the conversations first appear.
         return std::vector<Metas>{{incoming("bob", id("N1")), incoming("carol", id("N2")),
                                    incoming("bob", id("N3"))}};
       },
       {"onReceiveMessages:N1,N3", "onReceiveMessages:N2"},
       {"N1", "N2", "N3"},
       {},
       {}},
  };
  // Taken before the first push, so that the thread of each event can be compared with it.
  const std::thread::id callbackThread = drainCallbacks();
  unsigned long long base = 100000;
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The base is raised before use, so the first case numbers from 200001 and the second from
    // 300001. The cases share one store, and an id used twice would be taken for a repeat.
    CaseIds id(base += 100000);
    // M and X are named first and so take the first two ids: 200001 and 200002 in the first case,
    // which leaves 200003 for N.
    storedSent(id.text("M"));
    storedReceived(id.text("X"));
    for (const Metas& list : c.pushes(id)) push(list);
    const std::vector<ChatEvent> seen = settle();

    std::vector<std::string> named;
    for (const std::string& line : summary(seen)) {
      const std::string::size_type colon = line.find(':');
      std::string renamed = line.substr(0, colon + 1);
      std::string rest = line.substr(colon + 1);
      // Splits the ids at their commas. For "700003,700005" in the last case, the first comma is
      // at 6 and start becomes 7. The next search finds none and is cut to the length 13, then
      // start becomes 14 and the loop ends with "N1,N3".
      for (std::string::size_type start = 0; start <= rest.size();) {
        const std::string::size_type comma = std::min(rest.find(',', start), rest.size());
        renamed += (start ? "," : "") + id.nameOf(rest.substr(start, comma - start));
        start = comma + 1;
      }
      named.push_back(renamed);
    }
    EXPECT_EQ(named, c.events);
    // Every event of the case has to arrive on the one callback thread.
    for (const ChatEvent& event : seen) EXPECT_EQ(event.thread, callbackThread) << event.kind;
    for (const std::string& name : c.stored) EXPECT_EQ(rowCount(id.text(name)), 1) << name;
    for (const std::string& name : c.absent) EXPECT_EQ(rowCount(id.text(name)), 0) << name;
    for (const std::string& name : c.readAcked) {
      EXPECT_EQ(column(id.text(name), "isacked"), 1) << name;
    }
  }
}

TEST_F(QVChatManagerReceiveTest, ReceivedMessagesFileTheirConversationBeforeTheListenersHear) {
  push({incoming("bob", 5001, "one"), incoming("bob", 5002, "two")});
  const std::vector<ChatEvent> seen = settle();
  ASSERT_EQ(summary(seen), std::vector<std::string>{"onReceiveMessages:5001,5002"});
  // Looked up without creating it, so the conversation found here was made by the push.
  const auto conversation = chat->conversationWithType("bob", QVConversation::CHAT, false);
  ASSERT_TRUE(conversation);
  EXPECT_EQ(conversation->messagesCount(), 2);
  // Both messages count as unread, as nothing has read them yet.
  EXPECT_EQ(conversation->unreadMessagesCount(), 2);
  ASSERT_TRUE(conversation->latestMessage());
  EXPECT_EQ(conversation->latestMessage()->msgId(), "5002");
  EXPECT_EQ(chat->receivedMessageCount(), 3);  // the two, and settle's marker
}

// --- Delivery acknowledgements ---

TEST_F(QVChatManagerReceiveTest, DeliveryAcksAnswerNewOneToOneMessagesOnly) {
  configs->setRequireDeliveryAck(true);
  push({incoming("bob", 6001)});
  push({incoming("bob", 6002, "to the group", "g1", pb::MessageBody::GROUPCHAT)});
  push({incoming("bob", 6003, "to the room", "r1", pb::MessageBody::CHATROOM)});
  // A repeat of the first message, which must not draw a second acknowledgement.
  push({incoming("bob", 6001)});
  settle();

  std::vector<SentMeta> acks;
  ASSERT_TRUE(eventually([&] {
    acks = waitForSent(pb::MessageBody::DELIVER_ACK, 0);
    // The marker message that settle sends is one-to-one and draws an acknowledgement too. Once
    // that one is last, the replies to the pushes before it have had their turn.
    return !acks.empty() && acks.back().body.to().name() == kMarkerUser;
  }));
  // One for 6001 and one for the marker: the group message, the room message and the repeat were
  // not acknowledged.
  ASSERT_EQ(acks.size(), 2u);
  const SentMeta& ack = acks.front();
  EXPECT_EQ(ack.body.ack_message_id(), 6001u);
  EXPECT_EQ(ack.body.from().SerializeAsString(), wire::jid(kUser).SerializeAsString());
  EXPECT_EQ(ack.body.to().SerializeAsString(), wire::jid("bob").SerializeAsString());
  EXPECT_FALSE(ack.body.has_msg_config());
  EXPECT_FALSE(ack.body.has_ack_content());
  expectAddressedTo(ack.meta, "bob", configManager->chatDomain());
  // Marked before it went, so the row holds the mark.
  EXPECT_EQ(column("6001", "isdelivered"), 1);
}

TEST_F(QVChatManagerReceiveTest, NoDeliveryAckUnlessTheConfigurationAsks) {
  configs->setRequireDeliveryAck(false);
  push({incoming("bob", 6101)});
  settle();
  // Not even settle's marker is acknowledged, so the list is empty and not just free of bob.
  EXPECT_TRUE(waitForSent(pb::MessageBody::DELIVER_ACK, 0).empty());
}

TEST_F(QVChatManagerReceiveTest, ADeliveryAckMarksTheUsersMessage) {
  // The row has to exist first, since the acknowledgement only marks a message the user already
  // sent.
  storedSent("6201");
  push({reference(pb::MessageBody::DELIVER_ACK, "bob", 6201)});
  EXPECT_EQ(summary(settle()), std::vector<std::string>{"onReceiveHasDeliveredAcks:6201"});
  EXPECT_EQ(column("6201", "isdelivered"), 1);
}

// --- Group read acknowledgements, rooms, groups ---

pb::KeyValue jsonEntry(const std::string& key, const std::string& text) {
  // The text goes in unparsed, so a test can also pass something that is not JSON.
  pb::KeyValue entry;
  entry.set_key(key);
  entry.set_type(pb::KeyValue::JSON_STRING);
  entry.set_string_value(text);
  return entry;
}

// Builds bob's read acknowledgement of one message, flagged as a group acknowledgement, with the
// given entries attached.
pb::MessageBody groupReadAck(unsigned long long acked, const std::vector<pb::KeyValue>& ext) {
  pb::MessageBody body = wire::referenceBody(pb::MessageBody::READ_ACK, wire::jid("bob"),
                                             wire::jid("alice"), acked);
  body.mutable_msg_config()->set_allow_group_ack(true);
  body.set_ack_content("seen it");
  // The entries keep the order of the vector, and the tests below depend on which one comes first.
  for (const pb::KeyValue& entry : ext) *body.add_ext() = entry;
  return body;
}

TEST_F(QVChatManagerReceiveTest, TwoCountEntriesNamingTheMessageGiveTwoGroupReadAcks) {
  const auto message = storedSent("7001", "g1", QVMessage::GROUP_CHAT);
  message->setIsNeedGroupAck(true);
  // Writes the changed flag back to the row, which was stored before the flag was set.
  database->updateMessage(message);
  // Two entries have the key group_ack_count and give the counts 3 and 4. The one named "other"
  // must be passed over, or a count of 9 would turn up.
  push({withBody(groupReadAck(7001, {jsonEntry("group_ack_count", "{\"7001\":3}"),
                                     jsonEntry("other", "{\"7001\":9}"),
                                     jsonEntry("group_ack_count", "{\"7001\":4}")}),
                 "bob", 1700000000555)});
  const std::vector<ChatEvent> seen = settle();
  // Both acknowledgements travel in a single event and not in one event each.
  ASSERT_EQ(seen.size(), 1u);
  ASSERT_EQ(seen[0].kind, "onReceiveGroupReadAcks");
  ASSERT_EQ(seen[0].acks.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const auto& ack = seen[0].acks[i];
    ASSERT_TRUE(ack->msg);
    EXPECT_EQ(ack->msg->msgId(), "7001");
    EXPECT_EQ(ack->from, "bob");
    EXPECT_EQ(ack->content, "seen it");
    EXPECT_EQ(ack->count, static_cast<int>(3 + i));
    // The time comes from the meta that carried the acknowledgement.
    EXPECT_EQ(ack->timestamp, 1700000000555);
    EXPECT_TRUE(ack->ackId.empty());
  }
  // One count is kept for the message, and the later entry's 4 has replaced the 3.
  EXPECT_EQ(file().queryInt("SELECT groupackcount FROM group_acks WHERE msgid = '7001'"), 4);
}

TEST_F(QVChatManagerReceiveTest, ACountEntryThatIsNoJsonEndsTheGroupReadAck) {
  // The second text is 2 << 20, that is 2,097,152, opening brackets. The parser has to turn such
  // nesting down without exhausting the stack.
  const struct {
    const char* name;
    std::string entry;
  } rows[] = {
      {"broken", "{not json"},
      // A peer writes the entry: nesting as deep as it likes is no JSON either.
      {"2 MB deep", std::string(2 << 20, '[')},
  };
  unsigned long long id = 7100;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Raised before use, so the rows run as 7101 and 7102.
    const std::string msgId = std::to_string(++id);
    const auto message = storedSent(msgId, "g1", QVMessage::GROUP_CHAT);
    message->setIsNeedGroupAck(true);
    database->updateMessage(message);
    // The second entry is valid and would give a count of 4. It must have no effect, because the
    // broken one before it ends the handling.
    push({withBody(groupReadAck(id, {jsonEntry("group_ack_count", row.entry),
                                     jsonEntry("group_ack_count", "{\"" + msgId + "\":4}")}),
                   "bob")});
    EXPECT_TRUE(settle().empty());
    EXPECT_EQ(file().queryInt("SELECT count(*) FROM group_acks WHERE msgid = '" + msgId + "'"), 0);
  }
}

TEST_F(QVChatManagerReceiveTest, AJoinedRoomsMessageComingAsAGroupMessageIsTheRooms) {
  // Makes r1 a joined room before the push. The messages themselves are typed as group messages,
  // so this list is what tells the client otherwise.
  chat->onUpdateMyChatroomList({std::make_shared<QVChatroom>("r1")});
  push({incoming("bob", 7201, "in the room", "r1", pb::MessageBody::GROUPCHAT),
        incoming("bob", 7202, "in the room too", "r1", pb::MessageBody::GROUPCHAT)});
  const std::vector<ChatEvent> seen = settle();
  ASSERT_EQ(summary(seen), std::vector<std::string>{"onReceiveMessages:7201,7202"});
  for (const auto& message : seen[0].messages) {
    // The type is corrected on the message itself, so listeners see a room message.
    EXPECT_EQ(message->chatType(), QVMessage::CHAT_ROOM);
  }
  // Found under the room type without being created here, so the messages were filed with the
  // room.
  const auto room = chat->conversationWithType("r1", QVConversation::CHAT_ROOM, false);
  EXPECT_TRUE(room);
}

TEST_F(QVChatManagerReceiveTest, AMessageOfAGroupTheUserIsNotInReachesNoListener) {
  push({incoming("bob", 7301, "elsewhere", "g9", pb::MessageBody::GROUPCHAT)});
  EXPECT_TRUE(settle().empty());
  // The group is looked up once by its id before the message is dropped.
  EXPECT_EQ(groups.fetched(), std::vector<std::string>{"g9"});
  EXPECT_EQ(groups.allMyGroupsCalls(), 1);
  EXPECT_FALSE(chat->conversationWithType("g9", QVConversation::GROUP_CHAT, false));
  // The conversation file is read as well, in case a row was written that the manager does not
  // return.
  for (const std::string& id : conversationRows()) EXPECT_NE(id, "g9");
}

TEST_F(QVChatManagerReceiveTest, AGroupTheServerNamesTheUserAMemberOfIsJoinedAndFiled) {
  // The server's description names the user a member. That sets this group apart from g9 in the
  // test before, for which none was given.
  groups.setSpecification("g5", QVDatabase::createGroup("g5", "five", "", QVMucSetting::PUBLIC_OPEN_JOIN,
                                                        200, false, "", "bob", {},
                                                        QVMucMemberType::MEMBER, {}, {}, false));
  push({incoming("bob", 7401, "hello group", "g5", pb::MessageBody::GROUPCHAT)});
  EXPECT_EQ(summary(settle()), std::vector<std::string>{"onReceiveMessages:7401"});
  // The group is recorded as the user's own exactly once, and the message is then filed under it.
  ASSERT_EQ(groups.inserted().size(), 1u);
  EXPECT_EQ(groups.inserted()[0]->groupId(), "g5");
  EXPECT_TRUE(chat->conversationWithType("g5", QVConversation::GROUP_CHAT, false));
}

// --- History pages ---

TEST_F(QVChatManagerReceiveTest, AHistoryPageStoresNothingAndAnnouncesNothing) {
  // Switched on so that the missing acknowledgements checked at the end mean something.
  configs->setRequireDeliveryAck(true);
  storedSent("8001");
  storedReceived("8005");
  // Mixes two new messages, a command, a recall and three kinds of acknowledgement, so that each
  // path gets its chance to announce something.
  const std::vector<pb::Meta> page = {
      incoming("bob", 8002, "old"), reference(pb::MessageBody::READ_ACK, "bob", 8001),
      reference(pb::MessageBody::DELIVER_ACK, "bob", 8001), command("bob", 8003),
      reference(pb::MessageBody::RECALL, "bob", 8005),
      reference(pb::MessageBody::CHANNEL_ACK, "bob", 8001, "", kUser),
      incoming("bob", 8004, "older")};
  // Owns the messages while the list of raw pointers is in use, so it has to outlive the call
  // below.
  std::vector<std::unique_ptr<protocol::Message>> nodes;
  std::vector<protocol::Message*> list;
  for (const pb::Meta& meta : page) {
    nodes.push_back(std::make_unique<protocol::Message>(meta));
    list.push_back(nodes.back().get());
  }
  // Called directly, because push delivers live messages. The true marks the list as a history
  // page.
  chat->handleMessageList(list, true, "bob");
  EXPECT_TRUE(settle().empty());
  EXPECT_EQ(rowCount("8002"), 0);
  EXPECT_EQ(rowCount("8004"), 0);
  // The conversation is made, from what the file holds: the page counts for nothing until a
  // fetch stores it.
  const auto conversation = chat->conversationWithType("bob", QVConversation::CHAT, false);
  ASSERT_TRUE(conversation);
  ASSERT_TRUE(conversation->latestMessage());
  EXPECT_EQ(conversation->latestMessage()->msgId(), "8001");
  // Of the stored 8001 and 8005 only the first is left: the recall in the page removed 8005
  // without announcing it.
  EXPECT_EQ(conversation->messagesCount(), 1);
  EXPECT_EQ(conversation->unreadMessagesCount(), 0);
  for (const SentMeta& sent : waitForSent(pb::MessageBody::DELIVER_ACK, 0)) {
    // The marker's own acknowledgement is the only one allowed, so the old messages 8002 and 8004
    // drew none.
    EXPECT_EQ(sent.body.to().name(), kMarkerUser);
  }
}

// --- Who may acknowledge or recall ---

TEST_F(QVChatManagerReceiveTest, AcknowledgementsAndRecallsFromAnybodyButThePeerChangeNothing) {
  // Created without a body. The image is added below, once its path in the conversation's folder
  // is known.
  auto received = QVMessage::createReceiveMessage("bob", kUser, nullptr, QVMessage::CHAT, "9001");
  auto image = std::make_shared<QVImageMessageBody>();
  const std::string folder =
      configManager->getPathUtil()->userAttachmentsPathForConversation(kUser, "bob");
  ASSERT_TRUE(QVPathUtil::makeDirTree(folder));
  image->setLocalPath(folder + "/photo.jpg");
  received->addBody(image);
  ASSERT_TRUE(chat->insertMessages({received}));
  ASSERT_TRUE(QVPathUtil::writeFileAtomically(folder + "/photo.jpg", "jpeg bytes"));
  storedSent("9002");

  using T = pb::MessageBody;
  // Three are written as bob's but delivered by carol, who is not the peer. The fourth recalls the
  // user's message in the user's own name but is delivered by bob.
  push({reference(T::RECALL, "bob", 9001, "carol"), reference(T::READ_ACK, "bob", 9002, "carol"),
        reference(T::DELIVER_ACK, "bob", 9002, "carol"), reference(T::RECALL, kUser, 9002, "bob")});
  EXPECT_TRUE(settle().empty());
  // The ignored recalls leave both rows and the attachment in place, and the ignored
  // acknowledgements leave both marks at 0.
  EXPECT_EQ(rowCount("9001"), 1);
  EXPECT_TRUE(QVPathUtil::isFileExist(folder + "/photo.jpg"));
  EXPECT_EQ(rowCount("9002"), 1);
  EXPECT_EQ(column("9002", "isacked"), 0);
  EXPECT_EQ(column("9002", "isdelivered"), 0);

  // From the peer, or without a delivering address from the body's writer, they hold (the
  // read acknowledgement closes the recall's run: both are announced in the fixed order).
  push({reference(T::RECALL, "bob", 9001), reference(T::READ_ACK, "bob", 9002, "-")});
  EXPECT_EQ(summary(settle()),
            (std::vector<std::string>{"onReceiveHasReadAcks:9002", "onReceiveRecallMessages:9001"}));
  EXPECT_EQ(rowCount("9001"), 0);
  // An accepted recall of a received message deletes its attachment from the disk along with the
  // row.
  EXPECT_FALSE(QVPathUtil::isFileExist(folder + "/photo.jpg"));
  EXPECT_EQ(column("9002", "isacked"), 1);
}

TEST_F(QVChatManagerReceiveTest, AConversationAckNamesWhoDeliveredIt) {
  storedSent("9101");
  // Written as bob's, delivered from carol: carol's conversation, which does not exist.
  push({reference(pb::MessageBody::CHANNEL_ACK, "bob", 9101, "carol")});
  std::vector<ChatEvent> seen = settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, "onReceiveConversationReadAck");
  // The event names carol, who delivered the acknowledgement, and not bob, whom the body gives as
  // its writer.
  EXPECT_EQ(seen[0].from, "carol");
  EXPECT_EQ(seen[0].to, kUser);
  // Bob's conversation is not touched, so the message sent to him stays unacknowledged.
  EXPECT_EQ(column("9101", "isacked"), 0);

  // Created here so that the second acknowledgement finds a conversation whose messages it can
  // mark.
  chat->conversationWithType("bob", QVConversation::CHAT, true);
  push({reference(pb::MessageBody::CHANNEL_ACK, "bob", 9101)});
  seen = settle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].from, "bob");
  EXPECT_EQ(column("9101", "isacked"), 1);
}

TEST_F(QVChatManagerReceiveTest, AReadAckWhoseConversationMayNotBeMadeIsStillReported) {
  // A group message whose group the user is not in, acknowledged without group acks.
  const auto message = storedSent("9201", "g9", QVMessage::GROUP_CHAT);
  push({reference(pb::MessageBody::READ_ACK, "bob", 9201)});
  // The missing conversation does not hold the event back: listeners hear of the acknowledgement
  // even though g9 is not made for it.
  EXPECT_EQ(summary(settle()), std::vector<std::string>{"onReceiveHasReadAcks:9201"});
  EXPECT_FALSE(chat->conversationWithType("g9", QVConversation::GROUP_CHAT, false));
}

// --- Debug commands: who may steer the client ---

struct GateCase {
  const char* name;
  // The sender as written inside the body, which may be empty. The sender the meta was delivered
  // from is kept apart, since the check compares the two.
  const char* bodyFrom;
  const char* deliveredFrom;
  pb::MessageBody_Type type;
  // True for a command that comes from a history page, which must not be obeyed even if everything
  // else fits.
  bool isRoaming;
  bool obeyed;
};

TEST_F(QVChatManagerReceiveTest, OnlyALiveOneToOneCommandFromItsOwnSenderMayBeObeyed) {
  // The first three cases may be obeyed. Each of the others changes one thing in the first: the
  // page flag, the chat type or the delivering sender.
  const std::vector<GateCase> cases = {
      {"live, one-to-one, from its sender", "service", "service", pb::MessageBody::CHAT, false,
       true},
      {"sender's name in other letters", "Service", "service", pb::MessageBody::CHAT, false, true},
      {"no sender in the body: the delivering one", "", "service", pb::MessageBody::CHAT, false,
       true},
      {"in a history page", "service", "service", pb::MessageBody::CHAT, true, false},
      {"in a group", "service", "service", pb::MessageBody::GROUPCHAT, false, false},
      {"in a room", "service", "service", pb::MessageBody::CHATROOM, false, false},
      {"delivered from somebody else", "service", "mallory", pb::MessageBody::CHAT, false, false},
      {"delivered from nobody", "service", "", pb::MessageBody::CHAT, false, false},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The command's name is the same in every case, so the outcome depends only on where the
    // command came from.
    const pb::MessageBody body =
        wire::commandBody(c.type, wire::jid(c.bodyFrom), wire::jid(kUser), "qv_upload_log");
    const protocol::Message node(
        wire::meta(pb::Meta::CHAT, &body, 4242, wire::jid(c.deliveredFrom), wire::jid(kUser)));
    // The check takes both forms: the node still holds the delivering address, and the translated
    // message holds the chat type and the sender.
    const auto message = chat->translateMessage(&node);
    ASSERT_TRUE(message);
    // Only the decision is tested. The command is not pushed through the receive path, so nothing
    // is uploaded here.
    EXPECT_EQ(QVChatManager::mayObeyDebugCommand(node, *message, c.isRoaming), c.obeyed);
  }
}

}  // namespace
}  // namespace test
}  // namespace quorvex

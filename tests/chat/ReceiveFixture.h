// The chat fixture for what reaches the chat manager over the connection: the fake message
// server pushes metas built with the generated classes alone (each push is one sync answer,
// so one handleMessageList call), and settle() returns once everything pushed before it has
// been handled and its events delivered: a marker command from kMarkerUser is pushed after
// it, and its event (always the last, as the connection and callback threads keep their
// order) is awaited.
//
//   push({incoming("bob", 1001, "hi"), reference(pb::MessageBody::READ_ACK, "bob", 900)});
//   const std::vector<ChatEvent> seen = settle();
//
// The acknowledgements the client sends come back decoded with sentMetas(). Ids are decimal
// numbers, as on the wire. Rows are read with the SQLite C API (file()) only while the store
// is idle: after settle() or quiesce(), or after a call that wrote on the test's thread.
#ifndef QUORVEX_TESTS_CHAT_RECEIVEFIXTURE_H
#define QUORVEX_TESTS_CHAT_RECEIVEFIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChatFixture.h"
#include "FakeWire.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "messagebody.pb.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {

// An upload the client delivered: its meta and the body in its payload.
struct SentMeta {
  pb::Meta meta;
  pb::MessageBody body;
};

class ReceiveFixture : public ChatFixture {
 protected:
  static constexpr const char* kMarkerUser = "zz-marker";

  // --- What the server pushes ---
  // A text message from `from` to `to` (the user when empty) of the chat type's body type,
  // delivered from `from` unless `deliveredFrom` says otherwise.
  static pb::Meta incoming(const std::string& from, unsigned long long id,
                           const std::string& text = "hi", const std::string& to = kUser,
                           pb::MessageBody_Type type = pb::MessageBody::CHAT,
                           const std::string& deliveredFrom = "") {
    const pb::MessageBody body = wire::textBody(type, wire::jid(from), wire::jid(to), text);
    return wire::meta(pb::Meta::CHAT, &body, id, wire::jid(deliveredFrom.empty() ? from
                                                                                  : deliveredFrom),
                      wire::jid(to));
  }
  static pb::Meta command(const std::string& from, unsigned long long id,
                          const std::string& action = "refresh") {
    const pb::MessageBody body =
        wire::commandBody(pb::MessageBody::CHAT, wire::jid(from), wire::jid(kUser), action);
    return wire::meta(pb::Meta::CHAT, &body, id, wire::jid(from), wire::jid(kUser));
  }
  // An acknowledgement or recall of message `acked` written by `from`, delivered from
  // `deliveredFrom` (`from` when empty; "-" for a meta that names nobody).
  static pb::Meta reference(pb::MessageBody_Type type, const std::string& from,
                            unsigned long long acked, const std::string& deliveredFrom = "",
                            const std::string& to = kUser) {
    const pb::MessageBody body = wire::referenceBody(type, wire::jid(from), wire::jid(to), acked);
    const std::string metaFrom = deliveredFrom.empty() ? from : deliveredFrom;
    return wire::meta(pb::Meta::CHAT, &body, nextMetaId(),
                      metaFrom == "-" ? pb::JID() : wire::jid(metaFrom), wire::jid(to));
  }
  static pb::Meta withBody(const pb::MessageBody& body, const std::string& deliveredFrom,
                           unsigned long long timestamp = 0) {
    pb::Meta meta = wire::meta(pb::Meta::CHAT, &body, nextMetaId(), wire::jid(deliveredFrom),
                               wire::jid(kUser));
    if (timestamp != 0) meta.set_timestamp(timestamp);
    return meta;
  }

  int userConnection() const { return server.connectionOf(kUser); }
  void push(const std::vector<pb::Meta>& metas) {
    ASSERT_TRUE(server.pushMetas(userConnection(), metas));
  }
  // Everything recorded before the marker's event, which is awaited; the recorder is then
  // emptied.
  std::vector<ChatEvent> settle() {
    const std::string marker = std::to_string(nextMetaId());
    push({command(kMarkerUser, std::stoull(marker))});
    std::vector<ChatEvent> before;
    const bool seen = eventually([&] {
      before.clear();
      for (const ChatEvent& event : events.events()) {
        if (event.kind == "onReceiveCmdMessages" && event.ids() == std::vector<std::string>{marker}) {
          return true;
        }
        before.push_back(event);
      }
      return false;
    });
    EXPECT_TRUE(seen) << "the marker " << marker << " never came";
    drainCallbacks();
    quiesce();
    events.clear();
    return before;
  }
  // Returns once the conversations' queued writes have reached the file. The store keeps no
  // busy wait: a read of the file beside one of its writes would make that write fail.
  void quiesce() {
    EXPECT_TRUE(chat->conversationManager()->taskQueue()->waitForQueuedTasks(kLongEnough));
  }
  // The kinds and ids of events, as "kind:id,id".
  static std::vector<std::string> summary(const std::vector<ChatEvent>& seen) {
    std::vector<std::string> lines;
    for (const ChatEvent& event : seen) {
      std::string line = event.kind + ":";
      const std::vector<std::string> ids = event.ids();
      for (size_t i = 0; i < ids.size(); ++i) line += (i ? "," : "") + ids[i];
      lines.push_back(line);
    }
    return lines;
  }

  // --- What the client sent ---
  // Every meta upload so far, decoded.
  std::vector<SentMeta> sentMetas() const {
    std::vector<SentMeta> sent;
    for (const ReceivedFrame& frame : server.frames()) {
      if (!frame.isMetaUpload()) continue;
      SentMeta item;
      item.meta = frame.sync->meta();
      EXPECT_TRUE(item.body.ParseFromString(item.meta.payload()));
      sent.push_back(item);
    }
    return sent;
  }
  // The receiver of an acknowledgement: the conversation in the application and the domain,
  // on one device only when `resource` is not empty.
  void expectAddressedTo(const pb::Meta& meta, const std::string& name, const std::string& domain,
                         const std::string& resource = "") const {
    EXPECT_EQ(meta.to().name(), name);
    EXPECT_EQ(meta.to().app_key(), kAppKey);
    EXPECT_EQ(meta.to().domain(), domain);
    EXPECT_EQ(meta.to().has_client_resource(), !resource.empty());
    EXPECT_EQ(meta.to().client_resource(), resource);
  }
  // The uploads whose body is of the type, once `count` of them have come.
  std::vector<SentMeta> waitForSent(pb::MessageBody_Type type, size_t count) const {
    std::vector<SentMeta> found;
    eventually([&] {
      found.clear();
      for (const SentMeta& item : sentMetas()) {
        if (item.body.type() == type) found.push_back(item);
      }
      return found.size() >= count;
    });
    return found;
  }

  // --- What the user's store holds ---
  // A message stored as the user sent it to `to`, delivered (status SUCCESS).
  std::shared_ptr<QVMessage> storedSent(const std::string& id, const std::string& to = "bob",
                                        QVMessage::QVChatType type = QVMessage::CHAT) {
    auto message = QVMessage::createSendMessage(kUser, to,
                                                std::make_shared<QVTextMessageBody>("mine"), type);
    message->setMsgId(id);
    message->setStatus(QVMessage::SUCCESS);
    EXPECT_TRUE(chat->insertMessages({message}));
    return message;
  }
  std::shared_ptr<QVMessage> storedReceived(const std::string& id, const std::string& from = "bob") {
    auto message = QVMessage::createReceiveMessage(
        from, kUser, std::make_shared<QVTextMessageBody>("theirs"), QVMessage::CHAT, id);
    EXPECT_TRUE(chat->insertMessages({message}));
    return message;
  }
  // The message as its row holds it, read by the store under its own lock (for a row a
  // queue thread of the manager may be writing at that moment).
  std::shared_ptr<QVMessage> storedMessage(const std::string& id) {
    database->clearMessageCache();
    return database->loadMessage(id);
  }
  long long rowCount(const std::string& id) {
    return file().queryInt("SELECT count(*) FROM message WHERE msgid = '" + id + "'");
  }
  long long column(const std::string& id, const std::string& name) {
    return file().queryInt("SELECT " + name + " FROM message WHERE msgid = '" + id + "'");
  }

  static unsigned long long nextMetaId() {
    static unsigned long long id = 770000000;
    return ++id;
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_RECEIVEFIXTURE_H

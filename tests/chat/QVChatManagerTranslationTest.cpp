// Translation between messages and the chat nodes on the wire. Outgoing nodes are read back
// with the generated protobuf classes; incoming ones are built from them, so neither side
// goes through the node classes' own reading of the bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChatFixture.h"
#include "Message.h"
#include "QVCmdMessageBody.h"
#include "QVCustomMessageBody.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVJsonString.h"
#include "QVLocationMessageBody.h"
#include "QVTextMessageBody.h"
#include "QVTimeUtil.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"
#include "messagebody.pb.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {
namespace {

using Content = pb::MessageBody_Content;

// An empty name or resource is left unset and not set to an empty string, since protobuf tells the
// two apart on the wire.
pb::JID jid(const std::string& name, const std::string& resource = "") {
  pb::JID made;
  if (!name.empty()) made.set_name(name);
  if (!resource.empty()) made.set_client_resource(resource);
  return made;
}

pb::KeyValue stringEntry(const std::string& key, const std::string& value) {
  pb::KeyValue entry;
  entry.set_key(key);
  entry.set_type(pb::KeyValue::STRING);
  entry.set_string_value(value);
  return entry;
}

// A received chat item: the meta as the server delivers it, around the body.
struct Incoming {
  // Sender and receiver exist twice, in the body and in the meta around it. Both pairs start as
  // bob to alice, and a test changes one or the other to show which of them decides.
  pb::MessageBody body;
  pb::JID metaFrom = jid("bob");
  pb::JID metaTo = jid("alice");
  // The number becomes the message id as decimal text, "880001".
  unsigned long long id = 880001;
  unsigned long long timestamp = 1700000000123;
  bool onlineOnly = false;

  Incoming() {
    body.set_type(pb::MessageBody::CHAT);
    *body.mutable_from() = jid("bob");
    *body.mutable_to() = jid("alice");
  }
  // Adds one content of the given type and returns it for the caller to fill; calling it again
  // adds another one and does not replace the first.
  Content& content(Content::Type type) {
    Content* added = body.add_contents();
    added->set_type(type);
    return *added;
  }
  // The body is serialized at the time of this call, so everything a test wants in it must be set
  // before; later changes reach only a new node.
  protocol::Message node() const {
    pb::Meta meta;
    meta.set_id(id);
    *meta.mutable_from() = metaFrom;
    *meta.mutable_to() = metaTo;
    meta.set_timestamp(timestamp);
    meta.set_ns(pb::Meta::CHAT);
    // The payload is a protobuf message of its own, carried as bytes inside the meta, which is why
    // sent() needs two parses to get back to the body.
    meta.set_payload(body.SerializeAsString());
    // Left unset and not given some default value otherwise, so that an ordinary message arrives
    // without any route type.
    if (onlineOnly) meta.set_routetype(pb::Meta::ROUTE_ONLINE);
    return protocol::Message(meta);
  }
};

// What an outgoing node carries, read with the generated classes.
struct Outgoing {
  pb::Meta meta;
  pb::MessageBody body;
};

// received() and sent() are the two directions of translation. The tests reach the manager through
// them almost everywhere and compare only messages on one side and generated protobuf classes on
// the other.
class QVChatManagerTranslationTest : public ChatFixture {
 protected:
  // Gives null for a node that does not become a message, so a caller checks the result before
  // using it.
  std::shared_ptr<QVMessage> received(const Incoming& incoming) {
    const protocol::Message node = incoming.node();
    return chat->translateMessage(&node);
  }

  Outgoing sent(const std::shared_ptr<QVMessage>& message) {
    // The node starts with the receiver's address and no body; the translation puts the body in
    // and may also set the route type.
    protocol::Message node(protocol::JID(message->to()), nullptr, 0);
    chat->translateMessage(message, node);
    Outgoing out;
    // The meta is parsed first and the body then from its payload. A failed parse is reported but
    // does not stop the test, which goes on with whatever was read.
    EXPECT_TRUE(out.meta.ParseFromString(node.serialize2String()));
    EXPECT_TRUE(out.body.ParseFromString(out.meta.payload()));
    return out;
  }

  // The sender is always the login user and the receiver "bob", whatever the chat type, so a group
  // message made here is addressed to bob as well.
  static std::shared_ptr<QVMessage> outgoingWith(std::shared_ptr<QVMessageBody> body,
                                                 QVMessage::QVChatType type = QVMessage::CHAT) {
    return QVMessage::createSendMessage(kUser, "bob", std::move(body), type);
  }
};

// --- Outgoing: the field table, kind by kind ---

struct SendCase {
  // `body` is a function and not a finished object, so each case builds a fresh body when it runs
  // and no case sees another's changes.
  const char* name;
  std::function<std::shared_ptr<QVMessageBody>()> body;
  std::function<void(const Content&)> check;
};

// Fills the image's fields, local paths included, with values that differ from each other, such as
// 1234 and 55 for the two lengths. A field sent in another's place, or one that should stay
// behind, then shows up in the checks.
std::shared_ptr<QVImageMessageBody> fullImage() {
  auto image = std::make_shared<QVImageMessageBody>();
  image->setDisplayName("a.jpg");
  image->setRemotePath("http://files/chatfiles/i1");
  image->setSecretKey("s1");
  image->setFileLength(1234);
  image->setLocalPath("/tmp/a.jpg");
  image->setSize({120, 80});
  image->setThumbnailRemotePath("http://files/chatfiles/t1");
  image->setThumbnailSecretKey("ts1");
  image->setThumbnailFileLength(55);
  image->setThumbnailSize({12, 8});
  image->setThumbnailDisplayName("t.jpg");
  image->setThumbnailLocalPath("/tmp/t.jpg");
  return image;
}

TEST_F(QVChatManagerTranslationTest, OutgoingBodiesCarryTheirFieldsAndNothingElse) {
  const std::vector<SendCase> cases = {
      {"text", [] { return std::make_shared<QVTextMessageBody>("hello"); },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::TEXT);
         EXPECT_EQ(c.text(), "hello");
       }},
      {"image", [] { return fullImage(); },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::IMAGE);
         EXPECT_EQ(c.displayname(), "a.jpg");
         EXPECT_EQ(c.remotepath(), "http://files/chatfiles/i1");
         EXPECT_EQ(c.secretkey(), "s1");
         EXPECT_EQ(c.filelength(), 1234);
         EXPECT_EQ(c.size().width(), 120);
         EXPECT_EQ(c.size().height(), 80);
         EXPECT_EQ(c.thumbnailsize().width(), 12);
         EXPECT_EQ(c.thumbnailsize().height(), 8);
         // Of the thumbnail, only its size and its display name travel.
         EXPECT_EQ(c.thumbnaildisplayname(), "t.jpg");
         // The receiver's file server gives the thumbnail from the file itself.
         EXPECT_FALSE(c.has_thumbnailremotepath());
         EXPECT_FALSE(c.has_thumbnailsecretkey());
         EXPECT_FALSE(c.has_thumbnailfilelength());
       }},
      {"image without sizes or thumbnail name",
       [] {
         // One zero side is enough to drop a size: neither 0 by 80 nor 12 by 0 is sent. An empty
         // thumbnail name is left out in the same way.
         auto image = fullImage();
         image->setSize({0, 80});
         image->setThumbnailSize({12, 0});
         image->setThumbnailDisplayName("");
         return image;
       },
       [](const Content& c) {
         EXPECT_FALSE(c.has_size());
         EXPECT_FALSE(c.has_thumbnailsize());
         EXPECT_FALSE(c.has_thumbnaildisplayname());
       }},
      {"video",
       [] {
         // A video's thumbnail is a file of its own, so its remote path and secret are sent, in
         // contrast to an image's.
         auto video = std::make_shared<QVVideoMessageBody>();
         video->setDisplayName("v.mp4");
         video->setRemotePath("http://files/chatfiles/v1");
         video->setSecretKey("s2");
         video->setFileLength(99999);
         video->setThumbnailRemotePath("http://files/chatfiles/vt1");
         video->setThumbnailSecretKey("vts1");
         video->setDuration(9);
         video->setSize({640, 480});
         return video;
       },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::VIDEO);
         EXPECT_EQ(c.displayname(), "v.mp4");
         EXPECT_EQ(c.remotepath(), "http://files/chatfiles/v1");
         EXPECT_EQ(c.secretkey(), "s2");
         EXPECT_EQ(c.filelength(), 99999);
         EXPECT_EQ(c.thumbnailremotepath(), "http://files/chatfiles/vt1");
         EXPECT_EQ(c.thumbnailsecretkey(), "vts1");
         EXPECT_EQ(c.duration(), 9);
         EXPECT_EQ(c.size().width(), 640);
         EXPECT_EQ(c.size().height(), 480);
         // A video has a size but no separate thumbnail size or thumbnail name on the wire.
         EXPECT_FALSE(c.has_thumbnailsize());
         EXPECT_FALSE(c.has_thumbnaildisplayname());
       }},
      {"video without thumbnail",
       [] {
         auto video = std::make_shared<QVVideoMessageBody>();
         video->setRemotePath("http://files/chatfiles/v2");
         return video;
       },
       [](const Content& c) {
         // What the body does not have is absent from the message altogether, not present as an
         // empty string or a size of 0 by 0.
         EXPECT_FALSE(c.has_thumbnailremotepath());
         EXPECT_FALSE(c.has_thumbnailsecretkey());
         EXPECT_FALSE(c.has_size());
       }},
      {"location",
       [] { return std::make_shared<QVLocationMessageBody>(39.9, 116.4, "Main Street 1"); },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::LOCATION);
         EXPECT_DOUBLE_EQ(c.latitude(), 39.9);
         EXPECT_DOUBLE_EQ(c.longitude(), 116.4);
         EXPECT_EQ(c.address(), "Main Street 1");
       }},
      {"voice",
       [] {
         auto voice = std::make_shared<QVVoiceMessageBody>();
         voice->setDisplayName("r.amr");
         voice->setRemotePath("http://files/chatfiles/r1");
         voice->setSecretKey("s3");
         voice->setFileLength(321);
         voice->setDuration(7);
         return voice;
       },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::VOICE);
         EXPECT_EQ(c.displayname(), "r.amr");
         EXPECT_EQ(c.remotepath(), "http://files/chatfiles/r1");
         EXPECT_EQ(c.secretkey(), "s3");
         EXPECT_EQ(c.filelength(), 321);
         EXPECT_EQ(c.duration(), 7);
       }},
      {"file",
       [] {
         auto file = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
         file->setDisplayName("doc.pdf");
         file->setRemotePath("http://files/chatfiles/d1");
         file->setSecretKey("s4");
         // 2^31 - 1, the largest length that is sent; the next two cases step over each end of the
         // range.
         file->setFileLength(2147483647);
         return file;
       },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::FILE);
         EXPECT_EQ(c.displayname(), "doc.pdf");
         EXPECT_EQ(c.remotepath(), "http://files/chatfiles/d1");
         EXPECT_EQ(c.secretkey(), "s4");
         EXPECT_EQ(c.filelength(), 2147483647);
       }},
      {"file of 2^31 bytes",
       [] {
         auto file = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
         // One more than a signed 32-bit number can hold. The field is left out, so the receiver
         // sees no length at all and not one wrapped to a negative number.
         file->setFileLength(2147483648LL);
         return file;
       },
       [](const Content& c) { EXPECT_FALSE(c.has_filelength()); }},
      {"file of a negative length",
       [] {
         auto file = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
         file->setFileLength(-1);
         return file;
       },
       [](const Content& c) { EXPECT_FALSE(c.has_filelength()); }},
      {"command",
       [] {
         auto command = std::make_shared<QVCmdMessageBody>("refresh");
         // "b" is put before "a" on purpose: the parameters keep the order they were given in and
         // are not sorted by key.
         command->setParams({{"b", "2"}, {"a", "1"}});
         return command;
       },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::COMMAND);
         EXPECT_EQ(c.action(), "refresh");
         // In a lambda, a failed ASSERT returns from the lambda alone; that is enough to keep
         // params(0) and params(1) from being read when they are not there.
         ASSERT_EQ(c.params_size(), 2);
         EXPECT_EQ(c.params(0).key(), "b");
         EXPECT_EQ(c.params(0).type(), pb::KeyValue::STRING);
         EXPECT_EQ(c.params(0).string_value(), "2");
         EXPECT_EQ(c.params(1).key(), "a");
         EXPECT_EQ(c.params(1).string_value(), "1");
       }},
      {"custom",
       [] {
         auto custom = std::make_shared<QVCustomMessageBody>("like");
         // Here too the given order, "z" before "k", must survive.
         custom->setExts({{"z", "last"}, {"k", "v"}});
         return custom;
       },
       [](const Content& c) {
         EXPECT_EQ(c.type(), Content::CUSTOM);
         EXPECT_EQ(c.customevent(), "like");
         ASSERT_EQ(c.customexts_size(), 2);
         EXPECT_EQ(c.customexts(0).key(), "z");
         EXPECT_EQ(c.customexts(0).type(), pb::KeyValue::STRING);
         EXPECT_EQ(c.customexts(0).string_value(), "last");
         EXPECT_EQ(c.customexts(1).key(), "k");
       }},
  };
  for (const SendCase& each : cases) {
    SCOPED_TRACE(each.name);
    // Each body makes the full trip: into a message, through the translation to bytes, and back
    // through the generated classes.
    const Outgoing out = sent(outgoingWith(each.body()));
    // Must hold before the check runs, as contents(0) on an empty list is not allowed.
    ASSERT_EQ(out.body.contents_size(), 1);
    each.check(out.body.contents(0));
  }
}

TEST_F(QVChatManagerTranslationTest, OutgoingAddressingAndChatTypes) {
  struct Case {
    int chatType;
    pb::MessageBody::Type bodyType;
  };
  // 0, 1 and 2 are the three known chat types. 5 is none of them and goes out as a plain CHAT
  // body.
  for (const Case& each : {Case{0, pb::MessageBody::CHAT}, Case{1, pb::MessageBody::GROUPCHAT},
                           Case{2, pb::MessageBody::CHATROOM}, Case{5, pb::MessageBody::CHAT}}) {
    SCOPED_TRACE(each.chatType);
    auto message = outgoingWith(std::make_shared<QVTextMessageBody>("hi"),
                                static_cast<QVMessage::QVChatType>(each.chatType));
    const Outgoing out = sent(message);
    EXPECT_EQ(out.body.type(), each.bodyType);
    EXPECT_EQ(out.body.from().name(), kUser);
    EXPECT_EQ(out.body.to().name(), "bob");
    // Names only: the server adds key, domain and resource.
    EXPECT_FALSE(out.body.from().has_app_key());
    EXPECT_FALSE(out.body.from().has_domain());
    EXPECT_FALSE(out.body.from().has_client_resource());
    EXPECT_FALSE(out.body.to().has_app_key());
    // No configuration is attached when no group acknowledgement is wanted, not even for the group
    // message among the cases.
    EXPECT_FALSE(out.body.has_msg_config());
    EXPECT_EQ(out.body.contents(0).text(), "hi");
  }
}

TEST_F(QVChatManagerTranslationTest, AnEmptySenderBecomesTheLoginUser) {
  auto message = outgoingWith(std::make_shared<QVTextMessageBody>("hi"));
  // createSendMessage() was given a sender, so it is emptied afterwards to reach the case.
  message->setFrom("");
  const Outgoing out = sent(message);
  EXPECT_EQ(out.body.from().name(), kUser);
  // The translation fills the sender into the message object itself and not only into the node, so
  // the caller's copy agrees with what was sent.
  EXPECT_EQ(message->from(), kUser);
}

TEST_F(QVChatManagerTranslationTest, GroupAcknowledgementsAreAskedForOnlyWhenWanted) {
  auto message = outgoingWith(std::make_shared<QVTextMessageBody>("hi"), QVMessage::GROUP_CHAT);
  // The wish is set on the message and travels in the body's configuration, which exists here only
  // because of it.
  message->setIsNeedGroupAck(true);
  const Outgoing out = sent(message);
  ASSERT_TRUE(out.body.has_msg_config());
  EXPECT_TRUE(out.body.msg_config().allow_group_ack());
}

TEST_F(QVChatManagerTranslationTest, OnlineOnlyCommandsSetTheRouteTypeOthersLeaveIt) {
  auto online = std::make_shared<QVCmdMessageBody>("typing");
  online->deliverOnlineOnly(true);
  // The route type belongs to the meta, outside the serialized body, so it can be read without
  // opening the payload.
  EXPECT_EQ(sent(outgoingWith(online)).meta.routetype(), pb::Meta::ROUTE_ONLINE);
  // For a command without the wish, the field is absent and not set to another route.
  EXPECT_FALSE(sent(outgoingWith(std::make_shared<QVCmdMessageBody>("sync"))).meta.has_routetype());
}

TEST_F(QVChatManagerTranslationTest, ExtensionsTravelWithTheirTypesBothWays) {
  // The keys begin with digits so that their sorted order is also the order of the types, which
  // the second half of the test relies on.
  Incoming incoming;
  incoming.content(Content::TEXT).set_text("hi");
  // Returns the new entry so that each line below can set its value in one go; the value has to go
  // into the field that fits the type.
  auto add = [&](const std::string& key, pb::KeyValue::ValueType type) {
    pb::KeyValue* entry = incoming.body.add_ext();
    entry->set_key(key);
    entry->set_type(type);
    return entry;
  };
  add("1bool", pb::KeyValue::BOOL)->set_varint_value(1);
  add("2int", pb::KeyValue::INT)->set_varint_value(-5);
  // Above 2147483647, so it would turn negative if it were read as a signed 32-bit number. The
  // next value, -9000000000, needs 64 bits.
  add("3uint", pb::KeyValue::UINT)->set_varint_value(4000000000LL);
  add("4int64", pb::KeyValue::LLINT)->set_varint_value(-9000000000LL);
  add("5float", pb::KeyValue::FLOAT)->set_float_value(1.5f);
  add("6double", pb::KeyValue::DOUBLE)->set_double_value(2.25);
  add("7string", pb::KeyValue::STRING)->set_string_value("text");
  add("8json", pb::KeyValue::JSON_STRING)->set_string_value("{\"a\":1}");
  // An entry without a type, and a later entry replacing an earlier one of the same key.
  pb::KeyValue* untyped = incoming.body.add_ext();
  // Has a value but no type. Without one there is nothing to say how the value should be read, and
  // the entry is dropped.
  untyped->set_key("9untyped");
  untyped->set_string_value("x");
  *incoming.body.add_ext() = stringEntry("7string", "replaced");

  const std::shared_ptr<QVMessage> message = received(incoming);
  ASSERT_NE(message, nullptr);
  const QVMessage::Attributes ext = message->ext();
  // Ten entries came in: the untyped one is dropped and the second "7string" takes the place of
  // the first, which leaves eight.
  ASSERT_EQ(ext.size(), 8u);
  EXPECT_TRUE(ext.at("1bool")->is<bool>());
  EXPECT_TRUE(ext.at("1bool")->value<bool>());
  EXPECT_TRUE(ext.at("2int")->is<int>());
  EXPECT_EQ(ext.at("2int")->value<int>(), -5);
  EXPECT_TRUE(ext.at("3uint")->is<unsigned int>());
  EXPECT_EQ(ext.at("3uint")->value<unsigned int>(), 4000000000U);
  EXPECT_TRUE(ext.at("4int64")->is<long long>());
  EXPECT_EQ(ext.at("4int64")->value<long long>(), -9000000000LL);
  EXPECT_TRUE(ext.at("5float")->is<float>());
  EXPECT_FLOAT_EQ(ext.at("5float")->value<float>(), 1.5f);
  EXPECT_TRUE(ext.at("6double")->is<double>());
  EXPECT_DOUBLE_EQ(ext.at("6double")->value<double>(), 2.25);
  EXPECT_TRUE(ext.at("7string")->is<std::string>());
  EXPECT_EQ(ext.at("7string")->value<std::string>(), "replaced");
  // A JSON string and a plain string both read as std::string, so only type() shows that the
  // difference was kept.
  EXPECT_EQ(ext.at("8json")->type(), QVAttributeValue::JSONSTRING);
  EXPECT_EQ(ext.at("8json")->value<std::string>(), "{\"a\":1}");

  // Sent back: in key order, each with its wire type.
  const Outgoing out = sent(message);
  ASSERT_EQ(out.body.ext_size(), 8);
  // Lined up with the sorted keys: types[0] belongs to "1bool" and types[7] to "8json".
  const pb::KeyValue::ValueType types[] = {
      pb::KeyValue::BOOL,  pb::KeyValue::INT,    pb::KeyValue::UINT,   pb::KeyValue::LLINT,
      pb::KeyValue::FLOAT, pb::KeyValue::DOUBLE, pb::KeyValue::STRING, pb::KeyValue::JSON_STRING};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(out.body.ext(i).key());
    EXPECT_EQ(out.body.ext(i).type(), types[i]);
  }
  EXPECT_EQ(out.body.ext(0).varint_value(), 1);
  EXPECT_EQ(out.body.ext(1).varint_value(), -5);
  // The cast keeps the low 32 bits, so the check holds whether the value was widened as 4000000000
  // or, with a sign, as -294967296.
  EXPECT_EQ(static_cast<unsigned int>(out.body.ext(2).varint_value()), 4000000000U);
  EXPECT_EQ(out.body.ext(3).varint_value(), -9000000000LL);
  EXPECT_FLOAT_EQ(out.body.ext(4).float_value(), 1.5f);
  EXPECT_DOUBLE_EQ(out.body.ext(5).double_value(), 2.25);
  EXPECT_EQ(out.body.ext(6).string_value(), "replaced");
  EXPECT_EQ(out.body.ext(7).string_value(), "{\"a\":1}");
}

TEST_F(QVChatManagerTranslationTest, AttributesTheWireCannotCarryAreNotSent) {
  auto message = outgoingWith(std::make_shared<QVTextMessageBody>("hi"));
  // None of these three types has a counterpart on the wire. They are left out without spoiling
  // the message, and "kept" shows that the attributes after them still go.
  message->setAttribute("char", 'c');
  message->setAttribute("short", static_cast<short>(3));
  message->setAttribute("uint64", 5ULL);
  message->setAttribute("kept", std::string("yes"));
  const Outgoing out = sent(message);
  ASSERT_EQ(out.body.ext_size(), 1);
  EXPECT_EQ(out.body.ext(0).key(), "kept");
}

// --- Incoming: the field table, kind by kind ---

struct ReceiveCase {
  // `build` gets the whole Incoming and not just a content, because some cases also change what
  // lies outside the body, such as the route type.
  const char* name;
  std::function<void(Incoming&)> build;
  std::function<void(const QVMessageBody&)> check;
};

TEST_F(QVChatManagerTranslationTest, IncomingContentsBecomeBodiesOfTheirKind) {
  const std::vector<ReceiveCase> cases = {
      {"text", [](Incoming& in) { in.content(Content::TEXT).set_text("hello"); },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::TEXT);
         EXPECT_EQ(body.cast<QVTextMessageBody>()->text(), "hello");
       }},
      {"image",
       [](Incoming& in) {
         // All thumbnail fields are filled here, so none of the image's values can come from a
         // fallback.
         Content& c = in.content(Content::IMAGE);
         c.set_displayname("a.jpg");
         c.set_remotepath("http://files/chatfiles/i1");
         c.set_secretkey("s1");
         c.set_filelength(1234);
         c.mutable_size()->set_width(120);
         c.mutable_size()->set_height(80);
         c.set_thumbnailremotepath("http://files/chatfiles/t1");
         c.set_thumbnailsecretkey("ts1");
         c.mutable_thumbnailsize()->set_width(12);
         c.mutable_thumbnailsize()->set_height(8);
         c.set_thumbnailfilelength(55);
         c.set_thumbnaildisplayname("t.jpg");
       },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::IMAGE);
         const auto* image = body.cast<QVImageMessageBody>();
         EXPECT_EQ(image->displayName(), "a.jpg");
         EXPECT_EQ(image->remotePath(), "http://files/chatfiles/i1");
         EXPECT_EQ(image->secretKey(), "s1");
         EXPECT_EQ(image->fileLength(), 1234);
         EXPECT_EQ(image->size().width, 120);
         EXPECT_EQ(image->size().height, 80);
         EXPECT_EQ(image->thumbnailRemotePath(), "http://files/chatfiles/t1");
         EXPECT_EQ(image->thumbnailSecretKey(), "ts1");
         EXPECT_EQ(image->thumbnailSize().width, 12);
         EXPECT_EQ(image->thumbnailSize().height, 8);
         EXPECT_EQ(image->thumbnailFileLength(), 55);
         EXPECT_EQ(image->thumbnailDisplayName(), "t.jpg");
         // Nothing has been fetched when a message arrives, so the file and its thumbnail both
         // wait for their download.
         EXPECT_EQ(image->downloadStatus(), QVFileMessageBody::PENDING);
         EXPECT_EQ(image->thumbnailDownloadStatus(), QVFileMessageBody::PENDING);
       }},
      {"image without thumbnail fields",
       [](Incoming& in) {
         // Only the file's own path and key are given. The image then uses them for its thumbnail
         // as well, so there is something to download for it.
         Content& c = in.content(Content::IMAGE);
         c.set_remotepath("http://files/chatfiles/i2");
         c.set_secretkey("s2");
       },
       [](const QVMessageBody& body) {
         const auto* image = body.cast<QVImageMessageBody>();
         EXPECT_EQ(image->thumbnailRemotePath(), "http://files/chatfiles/i2");
         EXPECT_EQ(image->thumbnailSecretKey(), "s2");
       }},
      {"video",
       [](Incoming& in) {
         // The thumbnail fields are left unset, as in the image case above, to show that a video
         // treats this differently.
         Content& c = in.content(Content::VIDEO);
         c.set_displayname("v.mp4");
         c.set_remotepath("http://files/chatfiles/v1");
         c.set_secretkey("s3");
         c.set_filelength(99999);
         c.set_duration(9);
         c.mutable_size()->set_width(640);
         c.mutable_size()->set_height(480);
       },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::VIDEO);
         const auto* video = body.cast<QVVideoMessageBody>();
         EXPECT_EQ(video->displayName(), "v.mp4");
         EXPECT_EQ(video->remotePath(), "http://files/chatfiles/v1");
         EXPECT_EQ(video->secretKey(), "s3");
         EXPECT_EQ(video->fileLength(), 99999);
         EXPECT_EQ(video->duration(), 9);
         EXPECT_EQ(video->size().width, 640);
         // A video's thumbnail fields come as they are: no fallback to the file's.
         EXPECT_EQ(video->thumbnailRemotePath(), "");
         EXPECT_EQ(video->thumbnailSecretKey(), "");
       }},
      {"location",
       [](Incoming& in) {
         Content& c = in.content(Content::LOCATION);
         c.set_latitude(39.9);
         c.set_longitude(116.4);
         c.set_address("Main Street 1");
       },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::LOCATION);
         const auto* location = body.cast<QVLocationMessageBody>();
         EXPECT_DOUBLE_EQ(location->latitude(), 39.9);
         EXPECT_DOUBLE_EQ(location->longitude(), 116.4);
         EXPECT_EQ(location->address(), "Main Street 1");
       }},
      {"voice",
       [](Incoming& in) {
         Content& c = in.content(Content::VOICE);
         c.set_displayname("r.amr");
         c.set_remotepath("http://files/chatfiles/r1");
         c.set_secretkey("s4");
         c.set_filelength(321);
         c.set_duration(7);
       },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::VOICE);
         const auto* voice = body.cast<QVVoiceMessageBody>();
         EXPECT_EQ(voice->displayName(), "r.amr");
         EXPECT_EQ(voice->remotePath(), "http://files/chatfiles/r1");
         EXPECT_EQ(voice->secretKey(), "s4");
         EXPECT_EQ(voice->fileLength(), 321);
         EXPECT_EQ(voice->duration(), 7);
       }},
      {"file",
       [](Incoming& in) {
         Content& c = in.content(Content::FILE);
         c.set_displayname("doc.pdf");
         c.set_remotepath("http://files/chatfiles/d1");
         c.set_secretkey("s5");
         // The same upper limit as on the sending side, 2^31 - 1, must arrive unchanged.
         c.set_filelength(2147483647);
       },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::FILE);
         const auto* file = body.cast<QVFileMessageBody>();
         EXPECT_EQ(file->displayName(), "doc.pdf");
         EXPECT_EQ(file->remotePath(), "http://files/chatfiles/d1");
         EXPECT_EQ(file->secretKey(), "s5");
         EXPECT_EQ(file->fileLength(), 2147483647);
       }},
      {"command",
       [](Incoming& in) {
         Content& c = in.content(Content::COMMAND);
         c.set_action("refresh");
         *c.add_params() = stringEntry("b", "2");
         // A parameter that is not a string stands between two that are. It is skipped, and the
         // others keep their order, "b" before "a".
         pb::KeyValue* number = c.add_params();
         number->set_key("n");
         number->set_type(pb::KeyValue::INT);
         number->set_varint_value(3);
         *c.add_params() = stringEntry("a", "1");
       },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::COMMAND);
         const auto* command = body.cast<QVCmdMessageBody>();
         EXPECT_EQ(command->action(), "refresh");
         EXPECT_EQ(command->params(), (QVCmdMessageBody::Params{{"b", "2"}, {"a", "1"}}));
         EXPECT_FALSE(command->isDeliverOnlineOnly());
       }},
      {"command for online devices",
       [](Incoming& in) {
         in.content(Content::COMMAND).set_action("typing");
         // The wish is not part of the command's content; it comes from the route type in the
         // meta, and the translation has to carry it over into the body.
         in.onlineOnly = true;
       },
       [](const QVMessageBody& body) {
         EXPECT_TRUE(body.cast<QVCmdMessageBody>()->isDeliverOnlineOnly());
       }},
      {"custom",
       [](Incoming& in) {
         Content& c = in.content(Content::CUSTOM);
         c.set_customevent("like");
         *c.add_customexts() = stringEntry("k", "v");
         // As with the command's parameters, an entry of another type than string is left out of
         // the custom body.
         pb::KeyValue* flag = c.add_customexts();
         flag->set_key("f");
         flag->set_type(pb::KeyValue::BOOL);
         flag->set_varint_value(1);
       },
       [](const QVMessageBody& body) {
         ASSERT_EQ(body.type(), QVMessageBody::CUSTOM);
         const auto* custom = body.cast<QVCustomMessageBody>();
         EXPECT_EQ(custom->event(), "like");
         EXPECT_EQ(custom->exts(), (QVCustomMessageBody::Exts{{"k", "v"}}));
       }},
  };
  for (const ReceiveCase& each : cases) {
    SCOPED_TRACE(each.name);
    Incoming incoming;
    each.build(incoming);
    // The body classes are reached only through the translation, so each case also covers the
    // unpacking of the payload.
    const std::shared_ptr<QVMessage> message = received(incoming);
    ASSERT_NE(message, nullptr);
    // Exactly one content was added, so a second body would mean that the translation had made one
    // up; the check below needs the first to exist.
    ASSERT_EQ(message->bodies().size(), 1u);
    each.check(*message->bodies()[0]);
  }
}

TEST_F(QVChatManagerTranslationTest, ContentsOfNoKnownTypeGiveNoBody) {
  Incoming incoming;
  incoming.content(Content::TEXT).set_text("kept");
  // A content with a text but no type. The text does not make it a text body, and the message is
  // still accepted with the one body that has a type.
  incoming.body.add_contents()->set_text("no type");
  const std::shared_ptr<QVMessage> message = received(incoming);
  ASSERT_NE(message, nullptr);
  ASSERT_EQ(message->bodies().size(), 1u);
  EXPECT_EQ(message->bodies()[0]->cast<QVTextMessageBody>()->text(), "kept");
}

TEST_F(QVChatManagerTranslationTest, OnlyChatGroupAndRoomBodiesBecomeMessages) {
  // These are valid bodies with a readable text, so it is the type alone that keeps them from
  // becoming messages.
  for (const auto type : {pb::MessageBody::NORMAL, pb::MessageBody::READ_ACK,
                          pb::MessageBody::DELIVER_ACK, pb::MessageBody::RECALL,
                          pb::MessageBody::CHANNEL_ACK}) {
    SCOPED_TRACE(type);
    Incoming incoming;
    incoming.body.set_type(type);
    incoming.content(Content::TEXT).set_text("hi");
    EXPECT_EQ(received(incoming), nullptr);
  }
  // A meta that carries no payload at all gives null as well, and not an empty message.
  pb::Meta withoutBody;
  withoutBody.set_id(5);
  withoutBody.set_ns(pb::Meta::CHAT);
  const protocol::Message node(withoutBody);
  EXPECT_EQ(chat->translateMessage(&node), nullptr);
}

TEST_F(QVChatManagerTranslationTest, IncomingMessageFields) {
  Incoming incoming;
  // Only the body's addressee is changed to the group while the meta still names alice, so to()
  // giving "g1" shows that the body's address comes first.
  incoming.body.set_type(pb::MessageBody::GROUPCHAT);
  *incoming.body.mutable_to() = jid("g1");
  incoming.body.mutable_msg_config()->set_allow_group_ack(true);
  incoming.content(Content::TEXT).set_text("hi all");
  // Taken before the translation, because the local time is the moment of arrival, while
  // timestamp() is the server's. The test can only say that it is not earlier.
  const long long before = QVTimeUtil::intTimestamp();
  const std::shared_ptr<QVMessage> message = received(incoming);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->msgId(), "880001");
  EXPECT_EQ(message->from(), "bob");
  EXPECT_EQ(message->to(), "g1");
  EXPECT_EQ(message->chatType(), QVMessage::GROUP_CHAT);
  EXPECT_EQ(message->msgDirection(), QVMessage::RECEIVE);
  // A group message belongs to the group's conversation, not to that of its sender, bob.
  EXPECT_EQ(message->conversationId(), "g1");
  EXPECT_EQ(message->timestamp(), 1700000000123);
  EXPECT_GE(message->localTime(), before);
  EXPECT_EQ(message->status(), QVMessage::SUCCESS);
  EXPECT_TRUE(message->isNeedGroupAck());
  EXPECT_FALSE(message->isRead());
}

struct DirectionCase {
  const char* name;
  // The device's own resource is known only at run time, so it is handed to the case and not
  // written into the table.
  std::function<void(Incoming&, const std::string& ownResource)> build;
  QVMessage::QVMessageDirection direction;
  std::string from;
  std::string conversationId;
};

TEST_F(QVChatManagerTranslationTest, DirectionAndConversationFollowTheSender) {
  // The sender decides the direction. A message from another user is received and filed under that
  // user; one from alice is sent and filed under its addressee. When alice writes to herself, the
  // resource in the meta tells whether it came from this device.
  const std::vector<DirectionCase> cases = {
      {"from a peer", [](Incoming&, const std::string&) {}, QVMessage::RECEIVE, "bob", "bob"},
      {"from the user",
       [](Incoming& in, const std::string&) {
         *in.body.mutable_from() = jid("alice");
         *in.body.mutable_to() = jid("bob");
         // The meta's addressee stays alice in this case, so the conversation "bob" can only come
         // from the body.
         in.metaFrom = jid("alice");
       },
       QVMessage::SEND, "alice", "bob"},
      {"from the user, body sender empty",
       [](Incoming& in, const std::string&) {
         // With no sender in the body, the one in the meta is used, and the result is the same as
         // in the case before.
         in.body.clear_from();
         *in.body.mutable_to() = jid("bob");
         in.metaFrom = jid("alice");
       },
       QVMessage::SEND, "alice", "bob"},
      {"to himself from another device",
       [](Incoming& in, const std::string&) {
         *in.body.mutable_from() = jid("alice");
         *in.body.mutable_to() = jid("alice");
         // Another device of the same user counts as a peer: the message is received, and its
         // conversation is named by user and resource, "alice/laptop", to keep it apart from other
         // devices.
         in.metaFrom = jid("alice", "laptop");
       },
       QVMessage::RECEIVE, "alice", "alice/laptop"},
      {"to himself from this device",
       [](Incoming& in, const std::string& ownResource) {
         *in.body.mutable_from() = jid("alice");
         *in.body.mutable_to() = jid("alice");
         // The same addresses, but the resource is this device's own, so the message counts as
         // sent and the conversation is plain "alice".
         in.metaFrom = jid("alice", ownResource);
       },
       QVMessage::SEND, "alice", "alice"},
      {"peer with body addresses empty",
       [](Incoming& in, const std::string&) {
         // With both body addresses gone, bob and alice come from the meta, and the outcome equals
         // the first case.
         in.body.clear_from();
         in.body.clear_to();
       },
       QVMessage::RECEIVE, "bob", "bob"},
  };
  const std::string ownResource = configManager->clientResource();
  // jid() leaves an empty resource unset, so without this check the case for this device would no
  // longer test what it is named for.
  ASSERT_FALSE(ownResource.empty());
  for (const DirectionCase& each : cases) {
    SCOPED_TRACE(each.name);
    Incoming incoming;
    incoming.content(Content::TEXT).set_text("hi");
    each.build(incoming, ownResource);
    const std::shared_ptr<QVMessage> message = received(incoming);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->msgDirection(), each.direction);
    EXPECT_EQ(message->from(), each.from);
    EXPECT_EQ(message->conversationId(), each.conversationId);
  }
}

TEST_F(QVChatManagerTranslationTest, ConversationTypesOfChatTypes) {
  EXPECT_EQ(QVChatManager::conversationTypeFromMessageChatType(QVMessage::CHAT),
            QVConversation::CHAT);
  EXPECT_EQ(QVChatManager::conversationTypeFromMessageChatType(QVMessage::GROUP_CHAT),
            QVConversation::GROUP_CHAT);
  EXPECT_EQ(QVChatManager::conversationTypeFromMessageChatType(QVMessage::CHAT_ROOM),
            QVConversation::CHAT_ROOM);
  // An unknown chat type counts as a group conversation here, while an outgoing body with an
  // unknown type is sent as a plain chat.
  EXPECT_EQ(
      QVChatManager::conversationTypeFromMessageChatType(static_cast<QVMessage::QVChatType>(7)),
      QVConversation::GROUP_CHAT);
}

TEST_F(QVChatManagerTranslationTest, ReceivedAttachmentsGetLocalPaths) {
  Incoming incoming;
  Content& c = incoming.content(Content::IMAGE);
  // Two dots in the name: only what follows the last one, "jpg", is used as the extension.
  c.set_displayname("a.b.jpg");
  c.set_remotepath("http://files/chatfiles/N1");
  // Ends in the same segment, N1, as the file's own URL, so the two local names would be alike but
  // for the extension.
  c.set_thumbnailremotepath("http://files/thumbs/N1");
  const std::shared_ptr<QVMessage> message = received(incoming);
  ASSERT_NE(message, nullptr);
  const auto* image = message->bodies()[0]->cast<QVImageMessageBody>();
  const std::string folder = attachmentsRoot() + "/bob";
  // The local name is made from the URL's last segment and the display name's extension, N1 and
  // .jpg, inside the folder of the conversation with bob; the rest of the display name is not
  // used.
  EXPECT_EQ(image->localPath(), folder + "/N1.jpg");
  // The "thumb_" in front keeps the thumbnail apart from the file. No extension is added to it.
  EXPECT_EQ(image->thumbnailLocalPath(), folder + "/thumb_N1");
}

}  // namespace
}  // namespace test
}  // namespace quorvex

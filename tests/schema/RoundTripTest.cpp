// Every message with every field set: the records it writes (number and wire type, in
// order, read back by our own decoder), then parse, compare, copy.
#include "Hex.h"
#include "WireTags.h"
#include "conferencebody.pb.h"
#include "jid.pb.h"
#include "keyvalue.pb.h"
#include "messagebody.pb.h"
#include "msync.pb.h"
#include "mucbody.pb.h"
#include "rosterbody.pb.h"
#include "statisticsbody.pb.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvex {
namespace {

using test::kFixed32;
using test::kFixed64;
using test::kLengthDelimited;
using test::kVarint;
using test::WireTag;

// What one run of a case produced, as plain strings and flags. It carries no message type, so one
// test body can judge the results of all the schema's messages.
struct RoundTripResult {
  std::string typeName;
  std::string bytes;        // the filled message
  std::string reparsed;     // parsed from `bytes`, serialised again
  std::string copied;       // copy-constructed from the parsed one, serialised
  std::string merged;       // merged into an empty message, serialised
  bool parsed = false;
  // Covers the outermost message only; unknown data inside a submessage would not show here.
  bool unknownEmpty = false;
  // Taken before the message is filled: with nothing set, nothing may be written, whatever
  // defaults the getters return.
  bool emptyIsNoBytes = false;
  // IsInitialized() of the filled message, which would be false if a required field were still
  // unset.
  bool initialised = false;
};

// One parameter of the test suite: the name, the records expected on the wire, and a closure that
// does the typed work.
struct RoundTripCase {
  std::string name;
  // Top-level records only, in the order written. A submessage counts as one length-delimited
  // record, and a repeated field appears once per element.
  std::vector<WireTag> tags;
  std::function<RoundTripResult()> run;
};

// Wraps the work on one message type in a closure, so that cases of different types fit in one
// vector. The type has to be named at the call, because it cannot be deduced from a lambda passed
// as the fill function. Nothing is built or checked here; that happens when the test calls run().
template <class Message>
RoundTripCase roundTrip(std::string name, std::function<void(Message&)> fill,
                        std::vector<WireTag> tags) {
  // Captures fill by value, since the closure outlives this call.
  auto run = [fill]() {
    RoundTripResult result;
    Message message;
    // Must come before fill(), while the message is still empty.
    result.emptyIsNoBytes = message.SerializeAsString().empty();
    fill(message);
    result.typeName = message.GetTypeName();
    result.initialised = message.IsInitialized();
    message.SerializeToString(&result.bytes);

    Message parsed;
    // A failed parse is only recorded. The steps below still run on whatever was read, and the
    // test stops at this flag before it looks at their results.
    result.parsed = parsed.ParseFromString(result.bytes);
    result.unknownEmpty = parsed.unknown_fields().empty();
    parsed.SerializeToString(&result.reparsed);
    // Copies the parsed message and not the original, so the copy has to carry over what the
    // parser stored. The merge below starts from the same source.
    Message copy(parsed);
    copy.SerializeToString(&result.copied);
    Message merged;
    // Merging into an empty message must give every field, so a field that merging skips makes
    // these bytes differ.
    merged.MergeFrom(parsed);
    merged.SerializeToString(&result.merged);
    return result;
  };
  return RoundTripCase{std::move(name), std::move(tags), run};
}

// Sets all four identity fields. The tag differs between identities in one message, so a sender
// and a receiver that were swapped would change the bytes.
void fillJid(pb::JID& jid, const std::string& tag) {
  jid.set_app_key("org#app" + tag);
  jid.set_name("user" + tag);
  jid.set_domain("example.test");
  jid.set_client_resource("desktop" + tag);
}

// Fills a text pair. The key is the same in all of them, so repeated pairs differ only by value
// and their order can be seen.
void fillKeyValue(pb::KeyValue& pair, const std::string& value) {
  pair.set_key("k");
  pair.set_type(pb::KeyValue::STRING);
  pair.set_string_value(value);
}

void fillSize(pb::MessageBody_Content_Size& size) {
  // Both numbers have an exact binary form, and the negative height shows that the sign is kept.
  size.set_width(640.5);
  size.set_height(-480.25);
}

// Fills all 20 fields of a content. Both repeated fields, params and customexts, get two elements,
// so a lost or reordered element changes the bytes.
void fillContent(pb::MessageBody_Content& content) {
  content.set_type(pb::MessageBody_Content::CUSTOM);
  content.set_text("text");
  content.set_latitude(48.1);
  content.set_longitude(-11.5);
  content.set_address("address");
  content.set_displayname("name.jpg");
  content.set_remotepath("https://files.test/a");
  content.set_secretkey("secret");
  // The smallest 32-bit integer, written as a subtraction because 2147483648 does not fit an int
  // and its negation would be of a wider type.
  content.set_filelength(-2147483647 - 1);
  content.set_action("action");
  fillKeyValue(*content.add_params(), "p1");
  fillKeyValue(*content.add_params(), "p2");
  content.set_duration(2147483647);
  fillSize(*content.mutable_size());
  content.set_thumbnailremotepath("https://files.test/t");
  content.set_thumbnailsecretkey("thumb secret");
  content.set_thumbnaildisplayname("thumb.jpg");
  // Negative, so it is written as a ten-byte varint, in contrast to the five bytes of the duration
  // above.
  content.set_thumbnailfilelength(-7);
  fillSize(*content.mutable_thumbnailsize());
  content.set_customevent("event");
  fillKeyValue(*content.add_customexts(), "c1");
  fillKeyValue(*content.add_customexts(), "c2");
}

// The two lists each hold one full and one sparse element, so presence is tested for each element
// and not just for the list.
void fillMessageBody(pb::MessageBody& body) {
  body.set_type(pb::MessageBody::CHANNEL_ACK);
  fillJid(*body.mutable_from(), "1");
  fillJid(*body.mutable_to(), "2");
  fillContent(*body.add_contents());
  body.add_contents()->set_text("second");
  fillKeyValue(*body.add_ext(), "e1");
  // A pair with neither key nor type: the value alone is enough for the pair to be written.
  body.add_ext()->set_double_value(2.5);
  // The largest unsigned 64-bit number, all bits set, which needs the full ten varint bytes.
  body.set_ack_message_id(18446744073709551615ull);
  body.mutable_msg_config()->set_allow_group_ack(true);
  body.set_ack_content("content");
}

// Fills every field of the meta. CommSyncUL and CommSyncDL use it too, so a change here alters the
// bytes of three cases, but not their expected tags.
void fillMeta(pb::Meta& meta) {
  meta.set_id(1234567890123456789ull);
  fillJid(*meta.mutable_from(), "1");
  fillJid(*meta.mutable_to(), "2");
  meta.set_timestamp(1700000000000ull);
  meta.set_ns(pb::Meta::CONFERENCE);
  // The explicit length keeps the leading zero byte; built from the literal alone, the string
  // would end there and be empty.
  meta.set_payload(std::string("\x00\xff\x01", 3));
  meta.set_routetype(pb::Meta::ROUTE_ONLINE);
}

// Two redirect targets make field 3 appear twice in the expected tags. The status is embedded in
// three other cases as a single record.
void fillStatus(pb::Status& status) {
  status.set_error_code(pb::Status::MESSAGE_BLOCKED);
  status.set_reason("blocked");
  pb::RedirectInfo* first = status.add_redirect_info();
  first->set_host("10.0.0.1");
  first->set_port(443);
  pb::RedirectInfo* second = status.add_redirect_info();
  second->set_host("im.example.test");
  // The port field is an unsigned 32-bit number, so its largest value is far above any real port
  // and must still come back intact.
  second->set_port(4294967295u);
}

// Covers all eight fields of the body. The setting and the status are filled only in part, since
// each has a case of its own that sets every field.
void fillMuc(pb::MUCBody& body) {
  fillJid(*body.mutable_muc_id(), "g");
  body.set_operation(pb::MUCBody::REMOVE_BAN_GROUP);
  fillJid(*body.mutable_from(), "1");
  fillJid(*body.add_to(), "2");
  fillJid(*body.add_to(), "3");
  pb::MUCBody_Setting* setting = body.mutable_setting();
  setting->set_name("group");
  setting->set_type(pb::MUCBody_Setting::TYPE_4);
  body.set_reason("reason");
  body.set_is_chatroom(true);
  body.mutable_status()->set_error_code(pb::MUCBody_Status::ERROR_5);
}

// The status carries just a code here; its description is covered by the separate
// RosterBody_Status case.
void fillRoster(pb::RosterBody& body) {
  body.set_operation(pb::RosterBody::REMOTE_DECLINE);
  body.mutable_status()->set_error_code(pb::RosterBody_Status::ERROR_3);
  fillJid(*body.mutable_from(), "1");
  fillJid(*body.add_to(), "2");
  fillJid(*body.add_to(), "3");
  body.set_reason("reason");
  body.set_roster_ver("v7");
  body.set_bi_direction(true);
}

// Reaches up to field 16, whose tag takes two bytes, so the decoder has to read tags as varints
// and not as single bytes.
void fillConference(pb::ConferenceBody& body) {
  body.set_session_id("session");
  body.set_operation(pb::ConferenceBody::MEDIA_REQUEST);
  body.set_conference_id("conference");
  body.set_type(pb::ConferenceBody::VIDEO);
  body.set_content("content");
  body.set_network("wifi");
  body.set_version("1.0");
  body.set_identity(pb::ConferenceBody::CALLEE);
  body.set_duration("61");
  body.set_peer_name("peer");
  body.set_end_reason(pb::ConferenceBody::OFFLINE);
  // The code is a signed number and not an enumeration, so a negative value is an ordinary one and
  // must not turn into unknown data.
  body.mutable_status()->set_error_code(-2);
  body.set_is_direct(true);
  body.set_control_type(pb::ConferenceBody::RESUME_VIDEO);
  body.set_route_flag(-1);
  body.set_route_key("route");
}

// Turns a brace list into the vector that roundTrip() takes, which keeps the table below short. An
// empty list means that no record is expected.
std::vector<WireTag> tags(std::initializer_list<WireTag> list) { return list; }

// Shorthands for an expected record, one per wire type, so that a case reads like the bytes: V(1),
// L(2) is a varint in field 1, then a length-delimited field 2.
const WireTag V(int field) { return {field, kVarint}; }
const WireTag L(int field) { return {field, kLengthDelimited}; }
const WireTag F64(int field) { return {field, kFixed64}; }
const WireTag F32(int field) { return {field, kFixed32}; }

// The table of cases. The expected tags are typed in by hand and not derived from the schema: if a
// field changed its number, writer and parser would change together and the round trip would still
// succeed, so this list is what notices. A new message needs its own entry, and a new field needs
// a line in the fill function and a tag here.
std::vector<RoundTripCase> everyMessage() {
  return {
      roundTrip<pb::JID>("JID", [](pb::JID& m) { fillJid(m, ""); },
                         tags({L(1), L(2), L(3), L(4)})),
      roundTrip<pb::KeyValue>("KeyValue_varint",
                              [](pb::KeyValue& m) {
                                m.set_key("k");
                                m.set_type(pb::KeyValue::LLINT);
                                // The smallest 64-bit integer, again as a subtraction. As a varint
                                // it is nine bytes 80 and a final 01. The value members share one
                                // slot, so each of them needs a separate case; setting two in one
                                // message would leave only the later.
                                m.set_varint_value(-9223372036854775807ll - 1);
                              },
                              tags({L(1), V(2), V(3)})),
      roundTrip<pb::KeyValue>("KeyValue_float",
                              [](pb::KeyValue& m) {
                                m.set_key("k");
                                m.set_type(pb::KeyValue::FLOAT);
                                // A sum of powers of two, so it is exact as a float, here with the
                                // sign bit set.
                                m.set_float_value(-0.375f);
                              },
                              tags({L(1), V(2), F32(4)})),
      roundTrip<pb::KeyValue>("KeyValue_double",
                              [](pb::KeyValue& m) {
                                m.set_key("k");
                                m.set_type(pb::KeyValue::DOUBLE);
                                // Far beyond the range of a float, so a value narrowed on the way
                                // would not return the same bytes.
                                m.set_double_value(1e300);
                              },
                              tags({L(1), V(2), F64(5)})),
      roundTrip<pb::KeyValue>("KeyValue_string",
                              [](pb::KeyValue& m) {
                                m.set_key("k");
                                m.set_type(pb::KeyValue::JSON_STRING);
                                m.set_string_value("{\"a\":1}");
                              },
                              tags({L(1), V(2), L(6)})),
      roundTrip<pb::MessageBody>(
          "MessageBody", fillMessageBody,
          tags({V(1), L(2), L(3), L(4), L(4), L(5), L(5), V(6), L(7), L(8)})),
      roundTrip<pb::MessageBody_Content>(
          "MessageBody_Content", fillContent,
          tags({V(1), L(2), F64(3), F64(4), L(5), L(6), L(7), L(8), V(9), L(10), L(11), L(11),
                V(12), L(13), L(14), L(15), L(16), V(17), L(18), L(19), L(20), L(20)})),
      roundTrip<pb::MessageBody_Content_Size>("MessageBody_Content_Size", fillSize,
                                              tags({F64(1), F64(2)})),
      roundTrip<pb::MessageBody_MessageConfig>(
          "MessageBody_MessageConfig",
          [](pb::MessageBody_MessageConfig& m) { m.set_allow_group_ack(true); }, tags({V(1)})),
      roundTrip<pb::MSync>("MSync",
                           [](pb::MSync& m) {
                             m.set_version(pb::MSync::MSYNC_V2);
                             fillJid(*m.mutable_guid(), "");
                             m.set_auth("token");
                             m.set_compress_algorimth(1);
                             // The largest unsigned 32-bit number takes five varint bytes; read as
                             // a signed -1 it would be written in ten.
                             m.set_crypto(4294967295u);
                             m.set_user_agent("agent");
                             m.set_pov(18446744073709551615ull);
                             m.set_command(pb::MSync::PROVISION);
                             // Starts with a zero byte, so the length is given to keep all three
                             // bytes.
                             m.set_payload(std::string("\x00\x01\x02", 3));
                             m.set_device_id(7);
                             // Two elements give two V(11) records, because the list is written
                             // unpacked. A packed list would be a single L(11) and fail the
                             // comparison of tags.
                             m.add_encrypt_type(pb::ENCRYPT_AES_256_CBC);
                             m.add_encrypt_type(pb::ENCRYPT_NONE);
                             m.set_encrypt_key("wrapped key");
                           },
                           tags({V(1), L(2), L(3), V(4), V(5), L(6), V(7), V(8), L(9), V(10),
                                 V(11), V(11), L(12)})),
      roundTrip<pb::CommSyncUL>("CommSyncUL",
                                [](pb::CommSyncUL& m) {
                                  fillMeta(*m.mutable_meta());
                                  // 300 is above 127, so the key takes more than one varint byte:
                                  // 300 = 44 + 2 * 128, written ac 02.
                                  m.set_key(300);
                                  fillJid(*m.mutable_queue(), "q");
                                  m.set_is_roam(true);
                                  m.set_last_full_roam_key(301);
                                },
                                tags({L(1), V(2), L(3), V(4), V(5)})),
      roundTrip<pb::CommSyncDL>("CommSyncDL",
                                [](pb::CommSyncDL& m) {
                                  fillStatus(*m.mutable_status());
                                  m.set_meta_id(1);
                                  m.set_server_id(2);
                                  fillMeta(*m.add_metas());
                                  // A second element with just an id, next to the full one, so
                                  // absent fields in a list element must stay absent.
                                  m.add_metas()->set_id(3);
                                  m.set_next_key(4);
                                  fillJid(*m.mutable_queue(), "q");
                                  m.set_is_last(true);
                                  m.set_timestamp(5);
                                  m.set_is_roam(true);
                                },
                                tags({L(1), V(2), V(3), L(4), L(4), V(5), L(6), V(7), V(8),
                                      V(9)})),
      roundTrip<pb::CommNotice>("CommNotice",
                                [](pb::CommNotice& m) { fillJid(*m.mutable_queue(), "q"); },
                                tags({L(1)})),
      roundTrip<pb::CommUnreadUL>("CommUnreadUL", [](pb::CommUnreadUL&) {}, tags({})),
      roundTrip<pb::CommUnreadDL>("CommUnreadDL",
                                  [](pb::CommUnreadDL& m) {
                                    fillStatus(*m.mutable_status());
                                    pb::MetaQueue* queue = m.add_unread();
                                    fillJid(*queue->mutable_queue(), "q");
                                    queue->set_n(3);
                                    // An entry with no queue and an explicit zero count; the zero
                                    // is present and has to be written.
                                    m.add_unread()->set_n(0);
                                    m.set_timestamp(6);
                                  },
                                  tags({L(1), L(2), L(2), V(3)})),
      roundTrip<pb::MetaQueue>("MetaQueue",
                               [](pb::MetaQueue& m) {
                                 fillJid(*m.mutable_queue(), "q");
                                 m.set_n(4294967295u);
                               },
                               tags({L(1), V(2)})),
      roundTrip<pb::Meta>("Meta", fillMeta, tags({V(1), L(2), L(3), V(4), V(5), L(6), V(7)})),
      roundTrip<pb::Status>("Status", fillStatus, tags({V(1), L(2), L(3), L(3)})),
      roundTrip<pb::RedirectInfo>("RedirectInfo",
                                  [](pb::RedirectInfo& m) {
                                    m.set_host("host");
                                    // One more than 16 bits can hold, so a port narrowed to 16
                                    // bits would come back as zero.
                                    m.set_port(65536);
                                  },
                                  tags({L(1), V(2)})),
      roundTrip<pb::Provision>("Provision",
                               [](pb::Provision& m) {
                                 m.set_os_type(pb::Provision::OS_TYPE_16);
                                 m.set_version("3.2.0");
                                 m.set_network_type(pb::Provision::NETWORK_TYPE_5);
                                 m.set_app_sign("sign");
                                 // Both lists of the provision are written one record per element,
                                 // in the order added, hence V(5), V(5), V(6), V(6).
                                 m.add_compress_type(pb::Provision::COMPRESS_ZLIB);
                                 m.add_compress_type(pb::Provision::COMPRESS_NONE);
                                 m.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
                                 m.add_encrypt_type(pb::ENCRYPT_AES_256_CBC);
                                 m.set_encrypt_key("-----BEGIN PUBLIC KEY-----");
                                 fillStatus(*m.mutable_status());
                                 m.set_device_uuid("uuid");
                                 m.set_is_manual_login(true);
                                 m.set_password("password");
                                 m.set_device_name("device");
                                 m.set_resource("resource");
                                 m.set_auth("$t$token");
                                 m.set_app_id("app");
                               },
                               tags({V(1), L(2), V(3), L(4), V(5), V(5), V(6), V(6), L(7), L(8),
                                     L(9), V(10), L(11), L(12), L(13), L(14), L(15)})),
      roundTrip<pb::MUCBody>("MUCBody", fillMuc,
                             tags({L(1), V(2), L(3), L(4), L(4), L(5), L(6), V(7), L(8)})),
      roundTrip<pb::MUCBody_Setting>("MUCBody_Setting",
                                     [](pb::MUCBody_Setting& m) {
                                       m.set_name("name");
                                       m.set_desc("desc");
                                       m.set_type(pb::MUCBody_Setting::TYPE_2);
                                       // A signed field: the negative limit is sign-extended on
                                       // the wire and has to read back as -3.
                                       m.set_max_users(-3);
                                       m.set_owner("owner");
                                     },
                                     tags({L(1), L(2), V(3), V(4), L(5)})),
      roundTrip<pb::MUCBody_Status>("MUCBody_Status",
                                    [](pb::MUCBody_Status& m) {
                                      m.set_error_code(pb::MUCBody_Status::ERROR_1);
                                      m.set_description("description");
                                    },
                                    tags({V(1), L(2)})),
      roundTrip<pb::RosterBody>("RosterBody", fillRoster,
                                tags({V(1), L(2), L(3), L(4), L(4), L(5), L(6), V(7)})),
      roundTrip<pb::RosterBody_Status>("RosterBody_Status",
                                       [](pb::RosterBody_Status& m) {
                                         m.set_error_code(pb::RosterBody_Status::ERROR_2);
                                         m.set_description("description");
                                       },
                                       tags({V(1), L(2)})),
      roundTrip<pb::ConferenceBody>("ConferenceBody", fillConference,
                                    tags({L(1), V(2), L(3), V(4), L(5), L(6), L(7), V(8), L(9),
                                          L(10), V(11), L(12), V(13), V(14), V(15), L(16)})),
      roundTrip<pb::ConferenceBody_Status>(
          "ConferenceBody_Status",
          [](pb::ConferenceBody_Status& m) { m.set_error_code(-2147483647 - 1); }, tags({V(1)})),
      roundTrip<pb::StatisticsBody>("StatisticsBody",
                                    [](pb::StatisticsBody& m) {
                                      m.set_operation(pb::StatisticsBody::USER_KICKED_BY_OTHER_DEVICE);
                                      // A declared number above a gap in the enumeration. An
                                      // undeclared one would come back as unknown data and fail
                                      // the check for that.
                                      m.set_os(pb::StatisticsBody::OS_TYPE_16);
                                      m.set_version("3.2.0");
                                      m.set_network(pb::StatisticsBody::NETWORK_TYPE_5);
                                      m.set_im_time(4294967295u);
                                      m.set_chat_time(1);
                                      m.set_location("{\"acks\":[]}");
                                    },
                                    tags({V(1), V(2), L(3), V(4), V(5), V(6), L(7)})),
  };
}

// GoogleTest finds this by the argument's namespace, so it has to stay beside RoundTripCase.
// Failures then show the case name instead of a dump of the object's bytes.
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

// No fixture state: each instance gets its case from GetParam().
class EveryMessage : public ::testing::TestWithParam<RoundTripCase> {};

// Checks the records first and the round trip second. The order matters when something fails,
// because the two ASSERT lines stop the test where the later comparisons would mean nothing.
TEST_P(EveryMessage, WritesEachFieldAndParsesBackUnchanged) {
  const RoundTripCase& c = GetParam();
  RoundTripResult result = c.run();

  EXPECT_TRUE(result.emptyIsNoBytes);
  EXPECT_TRUE(result.initialised);
  std::vector<WireTag> written;
  // The project's own decoder reads the bytes here, so the check does not depend on the protobuf
  // parser. On failure the bytes are printed in hex.
  ASSERT_TRUE(test::readWireTags(result.bytes, written)) << test::toHex(result.bytes);
  EXPECT_EQ(written, c.tags) << test::toHex(result.bytes);

  ASSERT_TRUE(result.parsed);
  // Byte equality alone would miss this: unknown data is written back too, so a field with a
  // number or value the parser does not recognise could still give identical bytes.
  EXPECT_TRUE(result.unknownEmpty) << "a field came back as unknown data";
  // Compared as hex because the strings hold binary data, including zero bytes, and a difference
  // can then be read in the output.
  EXPECT_EQ(test::toHex(result.reparsed), test::toHex(result.bytes));
  EXPECT_EQ(test::toHex(result.copied), test::toHex(result.bytes));
  EXPECT_EQ(test::toHex(result.merged), test::toHex(result.bytes));
}

INSTANTIATE_TEST_SUITE_P(Schema, EveryMessage, ::testing::ValuesIn(everyMessage()),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) {
                           // Becomes the last part of the test's name, as in
                           // Schema/EveryMessage.WritesEachFieldAndParsesBackUnchanged/JID.
                           // GoogleTest accepts only letters, digits and underscores here and
                           // requires unique names, which is why the pairs are called
                           // KeyValue_varint, KeyValue_float and so on.
                           return info.param.name;
                         });

}  // namespace
}  // namespace quorvex

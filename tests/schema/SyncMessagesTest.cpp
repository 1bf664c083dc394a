// Synchronisation, unread and notice messages and the meta, on the wire.
#include "SchemaTestUtil.h"
#include "msync.pb.h"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using test::parseHex;
using test::reserialisedHex;
using test::wireHex;

// The caller owns the returned object and must hand it to a set_allocated_ setter, whose message
// then deletes it; otherwise it leaks.
pb::JID* queueNamed(const char* name) {
  auto* queue = new pb::JID;
  queue->set_name(name);
  return queue;
}

// A pull from the start leaves the key out instead of sending 0. With key 300 the bytes ac 02 (44
// + 2 * 128) come before the queue, although the queue was set first.
TEST(SyncWire, PullFromTheStartAndFromAKey) {
  pb::CommSyncUL pull;
  pull.set_allocated_queue(queueNamed("abc"));
  EXPECT_EQ(wireHex(pull), "1a 05 12 03 61 62 63");

  pull.set_key(300);
  EXPECT_EQ(wireHex(pull), "10 ac 02 1a 05 12 03 61 62 63");
}

// The roam flag and the last full roam key are fields 4 and 5, so they follow the parts an
// ordinary pull also has.
TEST(SyncWire, HistoryRequest) {
  pb::CommSyncUL request;
  auto* meta = new pb::Meta;
  meta->set_id(7);
  request.set_allocated_meta(meta);
  request.set_key(5);
  request.set_allocated_queue(queueNamed("c"));
  request.set_is_roam(true);
  request.set_last_full_roam_key(9);
  EXPECT_EQ(wireHex(request), "0a 02 08 07 10 05 1a 03 12 01 63 20 01 28 09");
}

// 40 00 is a timestamp sent as zero, so it counts as present. The absent meta_id reads 0 as well;
// a reader that tells batches from acknowledgements must therefore ask has_meta_id(), not compare
// the value.
TEST(SyncWire, LastBatchWithZeroTimestampIsNoAcknowledgement) {
  pb::CommSyncDL batch;
  ASSERT_TRUE(parseHex("38 01 40 00", batch));
  EXPECT_TRUE(batch.is_last());
  EXPECT_TRUE(batch.has_timestamp());
  EXPECT_EQ(batch.timestamp(), 0u);
  EXPECT_FALSE(batch.has_meta_id());
  EXPECT_EQ(batch.meta_id(), 0u);
  EXPECT_EQ(batch.metas_size(), 0);
  EXPECT_FALSE(batch.has_status());
  EXPECT_EQ(&batch.status(), &pb::Status::default_instance());
}

// A bool is a varint on the wire. Parsing reduces it to true or false, so the original 2 is lost
// and the bytes do not survive a round trip.
TEST(SyncWire, AnyNonZeroBoolReadsTrueAndIsWrittenAsOne) {
  pb::CommSyncDL batch;
  ASSERT_TRUE(parseHex("38 02", batch));
  EXPECT_TRUE(batch.is_last());
  EXPECT_EQ(wireHex(batch), "38 01");
}

TEST(SyncWire, MetasKeepTheirOrder) {
  pb::CommSyncDL batch;
  ASSERT_TRUE(parseHex("22 02 08 01 22 02 08 02", batch));
  ASSERT_EQ(batch.metas_size(), 2);
  EXPECT_EQ(batch.metas(0).id(), 1u);
  EXPECT_EQ(batch.metas(1).id(), 2u);
  EXPECT_EQ(wireHex(batch), "22 02 08 01 22 02 08 02");
}

// The status is nested, so its length 05 covers both the code (08 01) and the reason (12 01 72).
TEST(SyncWire, Acknowledgement) {
  pb::CommSyncDL ack;
  ack.mutable_status()->set_error_code(pb::Status::FAIL);
  ack.mutable_status()->set_reason("r");
  ack.set_meta_id(1);
  ack.set_server_id(2);
  ack.set_timestamp(3);
  EXPECT_EQ(wireHex(ack), "0a 05 08 01 12 01 72 10 01 18 02 40 03");
}

// Namespace 7 is not declared, so ns() returns the default STATISTIC. Only has_ns() shows that the
// sender did not mean statistics, while the 7 itself stays in the message.
TEST(MetaWire, UndeclaredNamespaceIsUnknownData) {
  pb::Meta meta;
  ASSERT_TRUE(parseHex("08 01 28 07", meta));
  EXPECT_EQ(meta.id(), 1u);
  EXPECT_FALSE(meta.has_ns());
  EXPECT_EQ(meta.ns(), pb::Meta::STATISTIC);
  EXPECT_EQ(wireHex(meta), "08 01 28 07");
}

// An undeclared route type cannot be told from an absent one through the accessors: both read as
// ROUTE_ALL with has_routetype() false.
TEST(MetaWire, UndeclaredRouteTypeReadsAsRouteAll) {
  pb::Meta meta;
  ASSERT_TRUE(parseHex("38 02", meta));
  EXPECT_FALSE(meta.has_routetype());
  EXPECT_EQ(meta.routetype(), pb::Meta::ROUTE_ALL);
}

// The route type is set first but has number 7, so the namespace (5) precedes it and a payload (6)
// added later lands between them.
TEST(MetaWire, NamespaceThenPayloadThenRouteType) {
  pb::Meta meta;
  meta.set_routetype(pb::Meta::ROUTE_ONLINE);
  meta.set_ns(pb::Meta::CHAT);
  EXPECT_EQ(wireHex(meta), "28 01 38 01");
  meta.set_payload("x");
  EXPECT_EQ(wireHex(meta), "28 01 32 01 78 38 01");
}

// The largest 64-bit id takes ten bytes: nine carry 63 bits and the last holds the remaining one.
// An id kept in a signed or narrower type would not come back like this.
TEST(MetaWire, AddressedChatMeta) {
  pb::Meta meta;
  meta.set_id(18446744073709551615ull);
  meta.set_allocated_from(queueNamed("a"));
  meta.set_allocated_to(queueNamed("b"));
  meta.set_timestamp(1);
  EXPECT_EQ(wireHex(meta),
            "08 ff ff ff ff ff ff ff ff ff 01 12 03 12 01 61 1a 03 12 01 62 20 01");
}

TEST(UnreadWire, EmptyRequestIsNoBytesAndKeepsWhateverItIsGiven) {
  pb::CommUnreadUL request;
  EXPECT_EQ(wireHex(request), "");
  // One record of each shape: a varint, a one-byte string, four fixed bytes and eight fixed bytes.
  // All must return unchanged and in the order they came.
  const char* input = "08 01 12 01 61 1d 00 00 80 3f 29 00 00 00 00 00 00 f0 3f";
  ASSERT_TRUE(parseHex(input, request));
  EXPECT_EQ(wireHex(request), input);
}

// The second entry, 0a 00, holds a queue of length zero. That queue is present though empty,
// whereas the count is absent, so a reader has to check has_n() and the name separately.
TEST(UnreadWire, AnswerWithRedirectAndQueues) {
  pb::CommUnreadDL answer;
  ASSERT_TRUE(parseHex("0a 02 08 05 12 07 0a 03 12 01 61 10 02 12 02 0a 00 18 09", answer));
  EXPECT_EQ(answer.status().error_code(), pb::Status::REDIRECT);
  ASSERT_EQ(answer.unread_size(), 2);
  EXPECT_EQ(answer.unread(0).queue().name(), "a");
  EXPECT_EQ(answer.unread(0).n(), 2u);
  EXPECT_TRUE(answer.unread(1).has_queue());
  EXPECT_FALSE(answer.unread(1).has_n());
  EXPECT_EQ(answer.timestamp(), 9u);
}

// A record with field number 2 after the queue is kept when the notice is written again.
TEST(NoticeWire, QueueOnly) {
  pb::CommNotice notice;
  notice.set_allocated_queue(queueNamed("q"));
  EXPECT_EQ(wireHex(notice), "0a 03 12 01 71");
  EXPECT_EQ(reserialisedHex<pb::CommNotice>("0a 03 12 01 71 10 01"), "0a 03 12 01 71 10 01");
}

}  // namespace
}  // namespace quorvex

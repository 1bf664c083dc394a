/*
 * Covers both directions of a sync exchange and the queue counter. SyncUL is built in three forms:
 * a pull from a queue, a delivery of one meta, and a history request that combines both. SyncDL is
 * read from bytes and must tell an empty answer, which is valid, from a broken one, which is not
 * and shows no fields. Wherever a meta is handed in, the frame keeps a copy, so the caller may
 * change or destroy the original.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Hex.h"
#include "MetaQueue.h"
#include "SyncDL.h"
#include "SyncUL.h"

namespace quorvex {
namespace protocol {
namespace {

using test::toHex;

// Builds outgoing metas the way the typed metas do.
class OutgoingMeta : public Meta {
 public:
  explicit OutgoingMeta(NameSpace ns) : Meta(ns) {}
};

// Sets just the identifier and the namespace, so the expected dumps stay short.
pb::Meta wireMeta(unsigned long long id, pb::Meta_NameSpace ns) {
  pb::Meta meta;
  meta.set_id(id);
  meta.set_ns(ns);
  return meta;
}

// 1a 05 opens field 3 with five bytes, which hold 12 03 and the three letters of abc. Key 0 means
// from the start and is left off the wire. Key 300 is 2 * 128 + 44, so field 2 is written as 10 ac
// 02.
TEST(SyncULTest, PullFromTheStartAndFromAKey) {
  const JID queue("abc");
  EXPECT_EQ(toHex(SyncUL(queue, 0).serialize2String()), "1a 05 12 03 61 62 63");
  EXPECT_EQ(toHex(SyncUL(queue, 300).serialize2String()), "10 ac 02 1a 05 12 03 61 62 63");
  EXPECT_EQ(SyncUL(queue, 300).toString(), "{ key : 300, queue : abc }");
}

TEST(SyncULTest, DeliveryCarriesACopyOfTheMeta) {
  auto meta = std::make_unique<OutgoingMeta>(Meta::CHAT);
  meta->setTo(JID("bob"));
  SyncUL upload(*meta);
  const std::string before = upload.serialize2String();
  // Saved now because the meta is destroyed below, before its identifier is compared.
  const unsigned long long id = meta->metaId();
  meta->setTo(JID("carol"));
  meta.reset();
  EXPECT_EQ(upload.serialize2String(), before);
  ASSERT_TRUE(upload.pb()->has_meta());
  EXPECT_EQ(upload.pb()->meta().id(), id);
  // A delivery must not look like a pull, so the queue, the key and the roam flag all stay absent.
  EXPECT_FALSE(upload.pb()->has_queue());
  EXPECT_FALSE(upload.pb()->has_key());
  EXPECT_FALSE(upload.pb()->has_is_roam());
  EXPECT_EQ(upload.toString(),
            "{ meta : { id : " + std::to_string(id) + ", to : bob, ns : CHAT } }");
}

// The roam flag is set even when both keys are 0, while the keys themselves are sent only when
// they are not zero. In the second request 5 is the key to read from and 9 goes into
// last_full_roam_key.
TEST(SyncULTest, HistoryRequestAlwaysRoams) {
  OutgoingMeta meta(Meta::CHAT);
  SyncUL fromStart(meta, JID("abc"), 0, 0);
  EXPECT_TRUE(fromStart.pb()->is_roam());
  EXPECT_FALSE(fromStart.pb()->has_key());
  EXPECT_FALSE(fromStart.pb()->has_last_full_roam_key());

  SyncUL page(meta, JID("abc"), 5, 9);
  EXPECT_EQ(page.pb()->key(), 5u);
  EXPECT_EQ(page.pb()->last_full_roam_key(), 9u);
  EXPECT_EQ(page.toString(), "{ meta : { id : " + std::to_string(meta.metaId()) +
                                 ", ns : CHAT }, key : 5, queue : abc, is_roam : true, "
                                 "last_full_roam_key : 9 }");
}

TEST(SyncDLTest, PageWithNextKeyMetasAndLast) {
  pb::CommSyncDL wire;
  *wire.add_metas() = wireMeta(0x101, pb::Meta_NameSpace_CHAT);
  *wire.add_metas() = wireMeta(0x201, pb::Meta_NameSpace_ROSTER);
  wire.set_next_key(77);
  wire.mutable_queue()->set_name("abc");
  wire.set_is_last(true);
  // The timestamp does not fit in 32 bits, so the test also catches any narrowing on the way to
  // serverTime() or the dump.
  wire.set_timestamp(1700000000123ULL);

  SyncDL page(wire.SerializeAsString());
  EXPECT_TRUE(page.isValid());
  EXPECT_EQ(page.status(), nullptr);
  EXPECT_EQ(page.nextKey(), 77u);
  EXPECT_TRUE(page.isLast());
  EXPECT_EQ(JID(page.queue()).userName(), "abc");
  ASSERT_EQ(page.metaSize(), 2);
  EXPECT_EQ(page.meta(0).id(), 0x101u);
  EXPECT_EQ(page.meta(1).ns(), pb::Meta_NameSpace_ROSTER);
  EXPECT_EQ(page.serverTime(), 1700000000123ULL);
  // This page acknowledges nothing: an absent meta id reads as 0.
  EXPECT_EQ(page.metaId(), 0u);
  EXPECT_FALSE(page.isRoam());
  EXPECT_EQ(page.serialize2String(), wire.SerializeAsString());
  // Identifiers are dumped in decimal, so 0x101 appears as 257 and 0x201 as 513.
  EXPECT_EQ(page.toString(),
            "{ metas : [ { id : 257, ns : CHAT }, { id : 513, ns : ROSTER } ], next_key : 77, "
            "queue : abc, is_last : true, timestamp : 1700000000123 }");
}

// The status is set last but printed first. Its code 0 also shows that a successful status is
// still a present one, so the pointer is not null.
TEST(SyncDLTest, AcknowledgementWithStatusPrintsTheStatusFirst) {
  pb::CommSyncDL wire;
  wire.set_meta_id(4865);
  wire.set_server_id(99887766);
  wire.mutable_status()->set_error_code(pb::Status_ErrorCode_OK);
  SyncDL ack(wire.SerializeAsString());
  ASSERT_NE(ack.status(), nullptr);
  EXPECT_EQ(ack.status()->statusCode(), 0);
  EXPECT_EQ(ack.metaId(), 4865u);
  EXPECT_EQ(ack.serverId(), 99887766u);
  EXPECT_EQ(ack.toString(),
            "{ status : { error_code : 0 }, meta_id : 4865, server_id : 99887766 }");
}

TEST(SyncDLTest, ZeroBytesAreAnEmptyAnswer) {
  SyncDL empty("");
  EXPECT_TRUE(empty.isValid());
  EXPECT_EQ(empty.status(), nullptr);
  EXPECT_EQ(empty.metaId(), 0u);
  EXPECT_EQ(empty.serverId(), 0u);
  EXPECT_EQ(empty.nextKey(), 0u);
  EXPECT_EQ(empty.serverTime(), 0u);
  EXPECT_FALSE(empty.isLast());
  EXPECT_FALSE(empty.isRoam());
  EXPECT_EQ(empty.metaSize(), 0);
  EXPECT_EQ(JID(empty.queue()).full(), "");
  EXPECT_EQ(empty.toString(), "{  }");
}

TEST(SyncDLTest, TruncatedAnswerIsAParseFailureWithNoFields) {
  pb::CommSyncDL wire;
  wire.mutable_status()->set_error_code(pb::Status_ErrorCode_OK);
  wire.set_meta_id(4865);
  pb::Meta* item = wire.add_metas();
  item->set_id(1);
  item->set_payload("a payload that the frame lost half of");
  const std::string whole = wire.SerializeAsString();
  // Ten bytes are dropped from the end, so a length announced earlier runs past the data. Fields
  // that were already decoded before the cut must not remain visible, or the client would take
  // 4865 as acknowledged.
  SyncDL cut(whole.substr(0, whole.size() - 10));
  EXPECT_FALSE(cut.isValid());
  // Not an acknowledgement of 4865, not a success: nothing at all.
  EXPECT_EQ(cut.status(), nullptr);
  EXPECT_EQ(cut.metaId(), 0u);
  EXPECT_EQ(cut.metaSize(), 0);
  EXPECT_EQ(cut.toString(), "{  }");
}

TEST(SyncDLTest, BuiltFromAMetaHoldsOneCopy) {
  OutgoingMeta meta(Meta::MUC);
  SyncDL single(meta);
  EXPECT_TRUE(single.isValid());
  EXPECT_EQ(single.status(), nullptr);
  ASSERT_EQ(single.metaSize(), 1);
  EXPECT_EQ(single.meta(0).id(), meta.metaId());
  // Changing the original after construction shows that the frame does not refer back to it.
  meta.setMetaId(1);
  EXPECT_NE(single.meta(0).id(), 1u);
}

// Both indexes are outside an empty page. The result is a meta without fields, so callers should
// test has_id() or has_ns() before using it.
TEST(SyncDLTest, IndexOutsideThePageGivesAnEmptyMeta) {
  SyncDL empty("");
  EXPECT_FALSE(empty.meta(0).has_id());
  EXPECT_FALSE(empty.meta(-1).has_ns());
}

TEST(MetaQueueTest, ReadsCountAndQueue) {
  pb::MetaQueue wire;
  wire.mutable_queue()->set_name("abc");
  wire.set_n(3);
  MetaQueue entry(wire);
  EXPECT_EQ(entry.queue().userName(), "abc");
  EXPECT_EQ(entry.number(), 3u);
  // The count has to survive the copy constructor, and the clone is compared as bytes so that the
  // queue is covered as well.
  MetaQueue copy(entry);
  EXPECT_EQ(copy.number(), 3u);
  std::unique_ptr<pb::MetaQueue> cloned(copy.clone());
  EXPECT_EQ(cloned->SerializeAsString(), wire.SerializeAsString());
}

// Each field is left out in turn: a missing count reads as 0, and a missing queue gives an address
// whose full form is empty.
TEST(MetaQueueTest, AbsentFields) {
  pb::MetaQueue noCount;
  noCount.mutable_queue()->set_name("abc");
  EXPECT_EQ(MetaQueue(noCount).number(), 0u);
  pb::MetaQueue noQueue;
  noQueue.set_n(2);
  EXPECT_EQ(MetaQueue(noQueue).queue().full(), "");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

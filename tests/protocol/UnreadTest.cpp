/*
 * Drives the UnreadUL, UnreadDL and Notice wrappers from bytes to accessors and printed text.
 * Where an answer has content, the test fills the matching protobuf message, serialises it and
 * hands the bytes to the wrapper; entries fetched with queue() go through MetaQueue to be read.
 * Cutting bytes off a serialised message exercises the failure path, where isValid() is false and
 * nothing may be left to read. toString() is compared whole, so spacing, field order and the
 * omission of absent fields are all part of the contract.
 */
#include <gtest/gtest.h>

#include <string>

#include "MetaQueue.h"
#include "Notice.h"
#include "UnreadDL.h"
#include "UnreadUL.h"

namespace quorvex {
namespace protocol {
namespace {

// Appends one entry and leaves out what the caller does not give. With a null name mutable_queue()
// is never called, so the queue stays absent, and a negative n leaves the count unset. Zero is not
// such a marker: it is stored as a present count.
void addQueue(pb::CommUnreadDL& wire, const char* name, int n) {
  pb::MetaQueue* entry = wire.add_unread();
  if (name) entry->mutable_queue()->set_name(name);
  if (n >= 0) entry->set_n(static_cast<unsigned int>(n));
}

TEST(UnreadULTest, SerialisesToZeroBytes) {
  UnreadUL request;
  EXPECT_EQ(request.serialize2String(), "");
  EXPECT_EQ(request.toString(), "{  }");
}

TEST(UnreadDLTest, TwoQueuesWithoutStatus) {
  pb::CommUnreadDL wire;
  addQueue(wire, "abc", 2);
  addQueue(wire, "def", 1);
  UnreadDL answer(wire.SerializeAsString());
  EXPECT_TRUE(answer.isValid());
  EXPECT_EQ(answer.status(), nullptr);
  ASSERT_EQ(answer.queueCount(), 2);
  EXPECT_EQ(MetaQueue(answer.queue(0)).queue().userName(), "abc");
  EXPECT_EQ(MetaQueue(answer.queue(0)).number(), 2u);
  EXPECT_EQ(MetaQueue(answer.queue(1)).queue().userName(), "def");
  EXPECT_EQ(MetaQueue(answer.queue(1)).number(), 1u);
  EXPECT_EQ(answer.toString(), "{ unread : [ { n : 2, queue : abc }, { n : 1, queue : def } ] }");
}

TEST(UnreadDLTest, StatusWithoutEntries) {
  pb::CommUnreadDL wire;
  wire.mutable_status()->set_error_code(pb::Status_ErrorCode_REDIRECT);
  wire.set_timestamp(7);
  UnreadDL answer(wire.SerializeAsString());
  ASSERT_NE(answer.status(), nullptr);
  EXPECT_EQ(answer.status()->statusCode(), 5);
  EXPECT_EQ(answer.queueCount(), 0);
  EXPECT_EQ(answer.serverTime(), 7u);
  EXPECT_EQ(answer.toString(), "{ status : { error_code : 5 }, timestamp : 7 }");
}

TEST(UnreadDLTest, EntriesPrintOnlyWhatTheyHold) {
  pb::CommUnreadDL wire;
  addQueue(wire, "abc", -1);
  addQueue(wire, nullptr, 4);
  EXPECT_EQ(UnreadDL(wire.SerializeAsString()).toString(),
            "{ unread : [ { queue : abc }, { n : 4 } ] }");
}

TEST(UnreadDLTest, TruncatedAnswerIsAParseFailureWithNoEntries) {
  pb::CommUnreadDL wire;
  wire.mutable_status()->set_error_code(pb::Status_ErrorCode_OK);
  addQueue(wire, "abc", 2);
  addQueue(wire, "a-queue-name-the-frame-cut", 1);
  const std::string whole = wire.SerializeAsString();
  // The last six bytes are the second entry's count (two bytes) and the final four characters of
  // its name. That entry's length then runs past the end, and the intact status and first entry
  // must not show either.
  UnreadDL answer(whole.substr(0, whole.size() - 6));
  EXPECT_FALSE(answer.isValid());
  EXPECT_EQ(answer.status(), nullptr);
  EXPECT_EQ(answer.queueCount(), 0);
  EXPECT_EQ(answer.toString(), "{  }");
}

TEST(UnreadDLTest, IndexOutsideTheListGivesAnEmptyEntry) {
  UnreadDL answer("");
  EXPECT_TRUE(answer.isValid());
  EXPECT_EQ(MetaQueue(answer.queue(0)).number(), 0u);
}

TEST(NoticeTest, NamesTheQueue) {
  pb::CommNotice wire;
  wire.mutable_queue()->set_name("abc");
  wire.mutable_queue()->set_domain("quorvex.im");
  Notice notice(wire.SerializeAsString());
  EXPECT_TRUE(notice.isValid());
  EXPECT_EQ(notice.queue().bare(), "abc@quorvex.im");
  EXPECT_EQ(notice.toString(), "{ queue : abc@quorvex.im }");
}

TEST(NoticeTest, ZeroBytesGiveAnEmptyQueue) {
  Notice notice("");
  EXPECT_TRUE(notice.isValid());
  EXPECT_EQ(notice.queue().full(), "");
  EXPECT_EQ(notice.toString(), "{  }");
}

TEST(NoticeTest, TruncatedNoticeIsAParseFailure) {
  pb::CommNotice wire;
  wire.mutable_queue()->set_name("abc");
  const std::string whole = wire.SerializeAsString();
  // Seven bytes become six: the queue still announces five bytes but only four follow.
  Notice notice(whole.substr(0, whole.size() - 1));
  EXPECT_FALSE(notice.isValid());
  EXPECT_EQ(notice.queue().full(), "");
  EXPECT_EQ(notice.toString(), "{  }");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

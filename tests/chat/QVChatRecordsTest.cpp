// The chat subsystem's plain records and its listener interfaces: what a caller gets before
// anything fills them, and listeners that override nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QVChatManagerInterface.h"
#include "QVChatManagerListener.h"
#include "QVConversation.h"
#include "QVCursorResultRaw.h"
#include "QVEncryptProviderInterface.h"
#include "QVError.h"
#include "QVGroupManagerListener.h"
#include "QVGroupReadAck.h"
#include "QVMyGroupsInterface.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"

namespace quorvex {
namespace {

// make_shared with no arguments value-initializes the record, so a class with an implicit
// constructor reads as zeros here; a plain local variable would need initializers in the class for
// the same result.
TEST(QVGroupReadAckTest, StartsZeroFilled) {
  auto ack = std::make_shared<QVGroupReadAck>();
  EXPECT_EQ(ack->ackId, "");
  EXPECT_EQ(ack->msg, nullptr);
  EXPECT_EQ(ack->from, "");
  EXPECT_EQ(ack->content, "");
  EXPECT_EQ(ack->count, 0);
  EXPECT_EQ(ack->timestamp, 0);
}

TEST(QVCursorResultRawTest, EmptyPageHasNoNextCursor) {
  QVCursorResultRaw<std::string> page;
  EXPECT_TRUE(page.result().empty());
  EXPECT_EQ(page.nextPageCursor(), "");
}

TEST(QVCursorResultRawTest, CopiesKeepThePageAndItsCursor) {
  QVCursorResultRaw<std::string> page({"bob", "carol"}, "cursor-2");
  QVCursorResultRaw<std::string> copy = page;
  // The parentheses keep the macro from splitting its arguments at the comma inside the braces,
  // which the preprocessor does not treat as grouping.
  EXPECT_EQ(copy.result(), (std::vector<std::string>{"bob", "carol"}));
  EXPECT_EQ(copy.nextPageCursor(), "cursor-2");
  // The binding keeps heap copies and deletes them through the common base.
  QVBaseObject* held = new QVCursorResultRaw<std::string>(page);
  // The base pointer carries no element type, so cast has to name the whole template instance
  // before result() can be reached.
  EXPECT_EQ(held->cast<QVCursorResultRaw<std::string>>()->result().size(), 2u);
  // This delete is defined only while QVBaseObject's destructor is virtual, which is also what
  // lets the page's strings be released.
  delete held;
}

TEST(QVChatManagerListenerTest, ListenerOverridingNothingTakesEveryEvent) {
  // The interface is instantiated directly, so a pure virtual method added to it would stop this
  // line from compiling.
  QVChatManagerListener listener;
  // The vector is const but the message it points at is not, so a default handler could still
  // change it; the status check at the end looks for that.
  const std::vector<std::shared_ptr<QVMessage>> messages = {QVMessage::createSendMessage(
      "alice", "bob", std::make_shared<QVTextMessageBody>("hi"), QVMessage::CHAT)};
  auto error = std::make_shared<QVError>(0, "");
  listener.onReceiveMessages(messages);
  listener.onReceiveCmdMessages(messages);
  listener.onMessageStatusChanged(messages[0], error);
  listener.onMessageAttachmentsStatusChanged(messages[0], error);
  listener.onReceiveHasReadAcks(messages);
  listener.onReceiveGroupReadAcks({std::make_shared<QVGroupReadAck>()});
  listener.onReceiveHasDeliveredAcks(messages);
  listener.onReceiveRecallMessages(messages);
  listener.onReceiveConversationReadAck("bob", "alice");
  listener.onUpdateConversationList(
      {std::make_shared<QVConversation>("bob", QVConversation::CHAT, "")});
  listener.onUpdateGroupReadAcks();
  listener.onReceivePrivateMessages(messages);
  // No call here sets a status: onMessageStatusChanged only reports one, so the message must still
  // be NEW.
  EXPECT_EQ(messages[0]->status(), QVMessage::NEW);
}

// Reaching the last line is most of the test, since a default handler that threw or crashed on its
// arguments would end it earlier.
TEST(QVGroupManagerListenerTest, ListenerOverridingNothingTakesEveryEvent) {
  QVGroupManagerListener listener;
  auto group = std::make_shared<QVGroup>("g1");
  const std::vector<std::string> names = {"bob"};
  listener.onReceiveInviteFromGroup("g1", "bob", "join us");
  listener.onReceiveInviteAcceptionFromGroup(group, "bob");
  listener.onReceiveInviteDeclineFromGroup(group, "bob", "busy");
  listener.onAutoAcceptInvitationFromGroup(group, "bob", "");
  listener.onLeaveGroup(group, QVMuc::DESTROYED);
  listener.onReceiveJoinGroupApplication(group, "bob", "");
  listener.onReceiveAcceptionFromGroup(group);
  listener.onReceiveRejectionFromGroup("g1", "no");
  listener.onUpdateMyGroupList({group});
  listener.onAddMutesFromGroup(group, names, 1000);
  listener.onRemoveMutesFromGroup(group, names);
  listener.onAddWhiteListFromGroup(group, names);
  listener.onRemoveWhiteListFromGroup(group, names);
  listener.onAllMembersMuteChangedFromGroup(group, true);
  listener.onAddAdminFromGroup(group, "bob");
  listener.onRemoveAdminFromGroup(group, "bob");
  listener.onAssignOwnerFromGroup(group, "bob", "alice");
  listener.onMemberJoinedGroup(group, "bob");
  listener.onMemberLeftGroup(group, "bob");
  listener.onUpdateAnnouncementFromGroup(group, "");
  // With a null file here, the default handler has to return without dereferencing it.
  listener.onUploadSharedFileFromGroup(group, nullptr);
  listener.onDeleteSharedFileFromGroup(group, "f1");
  EXPECT_EQ(group->groupId(), "g1");
}

}  // namespace
}  // namespace quorvex

// QVDatabase: conversations, groups and chat rooms built from plain fields, their import, and
// a participant's id replaced wherever the store holds it.
#include <sqlite3.h>

#include <utility>

#include "QVChatroom.h"
#include "QVDatabase.h"
#include "QVDatabaseSchema.h"
#include "QVGroup.h"
#include "QVLog.h"
#include "QVMucPrivate.h"
#include "QVTransaction.h"

namespace quorvex {

namespace {

using Schema = QVDatabaseSchema;

// A participant's id in a table: the column that holds it.
struct ParticipantColumn {
  // Both members refer to the schema's own strings rather than copying them, so an entry may only
  // be built from strings that outlive it, not from a temporary.
  const std::string& table;
  const std::string& column;
  // "UPDATE <table> SET <column>=? WHERE <column>=?", bound to the new id, then the old one.
  std::string updateSql() const {
    // The column is passed twice because it is both the one set and the one matched. Only the
    // names are put into the text; the two ids stay as ? and are bound when the statement runs.
    return Schema::sqlText("UPDATE %s SET %s=? WHERE %s=?", {table, column, column});
  }
};

// This list decides how far a rename reaches: updateParticipant runs one UPDATE per entry, and a
// column that is not listed keeps the old id.
const ParticipantColumn kParticipantColumns[] = {
    {Schema::kTableMessage, Schema::kColumnConversation},
    {Schema::kTableConversation, Schema::kColumnId},
    {Schema::kTableContact, Schema::kColumnUserName},
    {Schema::kTableBlacklist, Schema::kColumnUserName},
};

}  // namespace

// --- Builders ---

std::shared_ptr<QVConversation> QVDatabase::createConversation(
    const std::string& conversationId, QVConversation::QVConversationType type,
    const std::string& extField) {
  return std::make_shared<QVConversation>(conversationId, type, extField);
}

// Builds the object only and stores nothing; importGroup passes the result to insertGroup for
// that. The three lists are moved from, so a caller must not count on their contents afterwards.
std::shared_ptr<QVGroup> QVDatabase::createGroup(
    const std::string& groupId, const std::string& subject, const std::string& description,
    QVMucSetting::QVMucStyle style, int maxUserCount, bool inviteNeedConfirm,
    const std::string& extension, const std::string& owner, std::vector<std::string>&& admins,
    int memberType, std::vector<std::string>&& members, std::vector<std::string>&& bans,
    bool isMessageBlocked) {
  auto group = std::make_shared<QVGroup>(groupId);
  QVMucPrivate& state = *group->mPrivate;
  state.setSubject(subject);
  state.setDescription(description);
  state.setOwner(owner);
  // Style, member limit, invite confirmation and extension travel together in one settings object,
  // unlike the other fields, which are set one by one.
  state.setSetting(
      std::make_shared<QVMucSetting>(style, maxUserCount, inviteNeedConfirm, extension));
  state.setAdmins(std::move(admins));
  state.setMemberType(memberType);
  state.setMembers(std::move(members));
  state.setBans(std::move(bans));
  state.setIsMessageBlocked(isMessageBlocked);
  return group;
}

// Sets fewer fields than createGroup: settings, members, bans and the blocked flag are left as the
// constructor made them.
std::shared_ptr<QVChatroom> QVDatabase::createChatroom(const std::string& chatroomId,
                                                       const std::string& subject,
                                                       const std::string& description,
                                                       const std::string& owner,
                                                       std::vector<std::string>&& admins,
                                                       int memberType) {
  auto chatroom = std::make_shared<QVChatroom>(chatroomId);
  QVMucPrivate& state = *chatroom->mPrivate;
  state.setSubject(subject);
  state.setDescription(description);
  state.setOwner(owner);
  state.setMemberType(memberType);
  state.setAdmins(std::move(admins));
  return chatroom;
}

// --- Import ---

bool QVDatabase::importGroup(const std::string& groupId, int style, const std::string& owner,
                             const std::string& subject, const std::string& description,
                             const QVVector<std::string>& members, bool isMessageBlocked,
                             int maxUserCount) {
  if (groupId.empty()) return false;
  // Only the number of members is kept, and the size is read inside the synchronize callback.
  size_t memberCount = 0;
  synchronize(members, [&] { memberCount = members.size(); });
  auto group = createGroup(groupId, subject, description,
                           static_cast<QVMucSetting::QVMucStyle>(style), maxUserCount, true, "",
                           owner, {}, QVMucMemberType::NONE, {}, {}, isMessageBlocked);
  // The group was built with an empty member list, so the count is set separately: three imported
  // names give a count of 3 and no names in the list.
  group->mPrivate->setMembersCount(static_cast<int>(memberCount));
  return insertGroup(group);
}

bool QVDatabase::importChatroom(const std::string& chatroomId, const std::string& owner,
                                const std::string& subject, const std::string& description,
                                const QVVector<std::string>& /*members*/, int) {
  if (chatroomId.empty()) return false;
  auto chatroom =
      createChatroom(chatroomId, subject, description, owner, {}, QVMucMemberType::NONE);
  return insertChatroom(chatroom);
}

// --- Participants ---

bool QVDatabase::updateParticipant(const std::string& from, const std::string& to) {
  QVLog::getInstance(0)->getDebugLogStream() << "from " << from << " changeTo" << to;
  // The && stops at an empty id before any connection is used. An empty old id would otherwise
  // match rows whose column is empty.
  const bool result =
      !from.empty() && !to.empty() && withConnection(false, [&](Connection& connection) {
        // All the updates share this transaction, so a return before the commit leaves every table
        // as it was.
        QVTransaction transaction(connection);
        if (!transaction.isActive()) return false;
        for (const ParticipantColumn& participant : kParticipantColumns) {
          // The order is new id, then old id, as updateSql expects. An UPDATE that matches no row
          // also ends in SQLITE_DONE, so a participant without a contact row is no failure. If the
          // contact column is unique and both "a" and "b" have rows, renaming "a" to "b" fails at
          // the third entry, and the message and conversation updates before it are undone.
          if (connection.StepSql(participant.updateSql(), {to, from}) == SQLITE_DONE) continue;
          // Half a rename would leave the messages under the new id and the conversation,
          // contact or block-list row under the old one.
          QVLog::getInstance(0)->getErrorLogStream()
              << "updateParticipant: " << participant.table << " refused the new id ("
              << sqlite3_errmsg(connection.handle()) << "), nothing changed";
          return false;
        }
        // The spellings are read again only after this succeeds, so they are never taken from a
        // rename that was rolled back.
        if (!transaction.commit()) return false;
        // The messages may be filed under another spelling now.
        readOtherSpellings(connection);
        // True says that every update ran and was committed, not that any row held the old id.
        return true;
      });
  QVLog::getInstance(0)->getLogStream() << "updateParticipant run : " << result;
  return result;
}

}  // namespace quorvex

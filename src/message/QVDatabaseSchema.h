// The layout of the per-user database file: the name of every table and column, the
// statements that create a file of the current version, the version kept in PRAGMA
// user_version, and the steps that bring an older file up to it.
//
// SQL text that names tables or columns is built with sqlText() from a template whose "%s"
// places are filled with the name constants below, in order; values never enter the text
// and are bound as parameters.
//
// The functions work on a Connection they are given and begin no transaction of their own:
// QVDatabase runs each group of them in one QVTransaction under its lock. No state; safe
// from any thread that holds the connection.
#ifndef QUORVEX_QVDATABASESCHEMA_H
#define QUORVEX_QVDATABASESCHEMA_H

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "QVAttributeValue.h"
#include "QVLasting.h"

namespace quorvex {

class Connection;

class QVDatabaseSchema {
 public:
  // The version a new file receives and every older file is brought to. 0 is a new file.
  static constexpr int kVersion = 6;

  // --- Tables and the one index ---
  static inline const std::string& kTableProfile = lasting("profile");
  static inline const std::string& kTableMessage = lasting("message");
  static inline const std::string& kTableGroupAcks = lasting("group_acks");
  static inline const std::string& kIndexMessage = lasting("message_index");
  // Made at every open, outside the versions (queryIndexStatements).
  static inline const std::string& kIndexMessageServerTime =
      lasting("message_servertime_index");
  static inline const std::string& kIndexMessageLocalTime =
      lasting("message_msgtime_index");
  static inline const std::string& kIndexMessageRead = lasting("message_isread_index");
  static inline const std::string& kIndexConversationNocase =
      lasting("conversation_id_nocase_index");
  static inline const std::string& kTableConversation = lasting("conversation");
  static inline const std::string& kTableContact = lasting("contact");
  static inline const std::string& kTableBlacklist = lasting("blacklist");
  // An SQL keyword: statements name it in single quotes ('group').
  static inline const std::string& kTableGroup = lasting("group");
  static inline const std::string& kTableChatroom = lasting("chatroom");
  static inline const std::string& kTableKey = lasting("key");

  // --- profile (contact and blacklist have only username) ---
  static inline const std::string& kColumnUserName = lasting("username");
  static inline const std::string& kColumnToken = lasting("token");
  static inline const std::string& kColumnTokenSavedTime = lasting("token_savedtime");
  static inline const std::string& kColumnRosterVersion = lasting("rosterversion");
  static inline const std::string& kColumnPublicKey = lasting("publickey");
  static inline const std::string& kColumnEncryptType = lasting("encrypt_type");

  // --- message (group_acks shares msgid) ---
  static inline const std::string& kColumnMsgId = lasting("msgid");
  static inline const std::string& kColumnMsgTime = lasting("msgtime");
  static inline const std::string& kColumnMsgDirection = lasting("msgdirection");
  static inline const std::string& kColumnConversation = lasting("conversation");
  static inline const std::string& kColumnIsRead = lasting("isread");
  static inline const std::string& kColumnIsAcked = lasting("isacked");
  static inline const std::string& kColumnIsNeedGroupAck = lasting("isneedgroupack");
  static inline const std::string& kColumnIsDelivered = lasting("isdelivered");
  static inline const std::string& kColumnIsListened = lasting("islistened");
  static inline const std::string& kColumnStatus = lasting("status");
  static inline const std::string& kColumnMsgBody = lasting("msgbody");
  static inline const std::string& kColumnMsgType = lasting("msgtype");
  static inline const std::string& kColumnBodyType = lasting("bodytype");
  static inline const std::string& kColumnServerTime = lasting("servertime");

  // --- group_acks ---
  static inline const std::string& kColumnGroupAckCount = lasting("groupackcount");

  // --- conversation ---
  static inline const std::string& kColumnId = lasting("id");
  static inline const std::string& kColumnType = lasting("type");
  static inline const std::string& kColumnExt = lasting("ext");
  static inline const std::string& kColumnUnreadCount = lasting("unreadcount");

  // --- group ---
  static inline const std::string& kColumnGroupId = lasting("groupid");
  static inline const std::string& kColumnGroupSubject = lasting("groupsubject");
  static inline const std::string& kColumnGroupDescription =
      lasting("groupdescription");
  static inline const std::string& kColumnGroupStyle = lasting("groupstyle");
  static inline const std::string& kColumnMaxUsersCount = lasting("maxuserscount");
  static inline const std::string& kColumnGroupInviteNeedConfirm =
      lasting("groupinviteneedconfirm");
  static inline const std::string& kColumnGroupCustom = lasting("groupcustom");
  static inline const std::string& kColumnGroupOwner = lasting("groupowner");
  static inline const std::string& kColumnGroupAdmins = lasting("groupadmins");
  static inline const std::string& kColumnGroupMemberType = lasting("groupmembertype");
  static inline const std::string& kColumnMembers = lasting("members");
  static inline const std::string& kColumnBannedList = lasting("bannedlist");
  static inline const std::string& kColumnIsBlocked = lasting("isblocked");
  static inline const std::string& kColumnMembersCount = lasting("memberscount");

  // --- chatroom ---
  static inline const std::string& kColumnChatroomId = lasting("chatroomid");
  static inline const std::string& kColumnChatroomOwner = lasting("chatroomowner");
  static inline const std::string& kColumnChatroomAdmins = lasting("chatroomadmins");
  static inline const std::string& kColumnChatroomMemberType =
      lasting("chatroommembertype");
  static inline const std::string& kColumnChatroomSubject = lasting("chatroomsubject");
  static inline const std::string& kColumnChatroomDescription =
      lasting("chatroomdescription");

  // --- key (the password table, which nothing reads or writes) ---
  static inline const std::string& kColumnKey = lasting("key");

  // Separates the user names of a stored name list (group members, admins, bans).
  static inline const std::string& kListSeparator = lasting(",");

  // Column types that migrations add.
  static inline const std::string& kTypeText = lasting("TEXT");
  static inline const std::string& kTypeInt1 = lasting("INT1");
  static inline const std::string& kTypeInt8 = lasting("INT8");

  using Names = std::initializer_list<std::reference_wrapper<const std::string>>;
  // `sqlTemplate` with each "%s", in order, replaced by the next name. A template with more
  // places than names keeps the extra "%s", which then fails to prepare.
  static std::string sqlText(const char* sqlTemplate, Names names);

  // The ids a conversation's message rows are found under: its own, then the other
  // spellings of a one-to-one id that the file holds (QVDatabase::conversationIdsOf).
  using ConversationIds = std::vector<std::string>;
  // "conversation=?" for one id, "conversation IN (?, ?, ...)" for several, so that the text
  // for one id is the one it has always been.
  static std::string conversationIn(size_t ids);
  // The values of a statement whose conversation condition stands between `before` and
  // `after`.
  static std::vector<QVAttributeValue> withIds(std::vector<QVAttributeValue> before,
                                               const ConversationIds& ids,
                                               const std::vector<QVAttributeValue>& after = {});

  // PRAGMA user_version. readVersion is false when the file cannot be read (it is then not
  // an SQLite database, or is locked or damaged).
  static bool readVersion(Connection& connection, int& version);
  static bool writeVersion(Connection& connection, int version);

  // The statements of a current file, in their order.
  static const std::vector<std::string>& creationStatements();
  // Runs every creation statement (each makes only what is missing); false at the first
  // that fails.
  static bool createTables(Connection& connection);
  static bool createPasswordTable(Connection& connection);

  // Indexes that only make reads fast. They belong to no version: every open makes the
  // ones missing (after the migrations, so that their columns exist), and a file without
  // them is still a file of its version. On message: by conversation and a time column (and
  // then, as every index, by rowid), the order of the newest-first reads of a conversation,
  // and by conversation and read flag, the counts; on conversation: the id without regard
  // to case.
  static const std::vector<std::string>& queryIndexStatements();
  // Runs every statement of queryIndexStatements; false when one fails (the others still
  // run).
  static bool createQueryIndexes(Connection& connection);

  // The steps from version N to N + 1, each false at its first failing statement. A column
  // that is already there is not added again, so a step can run on a file it has partly
  // changed before.
  static bool migrateFromVersion1(Connection& connection);
  static bool migrateFromVersion2(Connection& connection);
  static bool migrateFromVersion3(Connection& connection);
  // `userName` is the user whose file is open: that user's row receives an empty key.
  static bool migrateFromVersion4(Connection& connection, const std::string& userName);
  static bool migrateFromVersion5(Connection& connection);

  // Whether `table` has `column`; false also when the table is missing.
  static bool hasColumn(Connection& connection, const std::string& table,
                        const std::string& column);
  // ALTER TABLE ... ADD unless the column is there already.
  static bool addColumnIfMissing(Connection& connection, const std::string& table,
                                 const std::string& column, const std::string& type);
};

}  // namespace quorvex

#endif  // QUORVEX_QVDATABASESCHEMA_H

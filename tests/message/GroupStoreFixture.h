// A store opened for "alice" with the group and chat-room caches its callers keep, groups
// and rooms to write, and their rows read through the SQLite C API (RawSqlite).
#ifndef QUORVEX_TESTS_GROUPSTOREFIXTURE_H
#define QUORVEX_TESTS_GROUPSTOREFIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include "MessageStoreFixture.h"
#include "QVChatroom.h"
#include "QVGroup.h"
#include "QVMucPrivate.h"
#include "qvstl.h"

namespace quorvex {
namespace test {

class GroupStoreFixture : public MessageStoreFixture {
 protected:
  using GroupCache = QVMap<std::string, std::weak_ptr<QVGroup>>;
  using ChatroomCache = QVMap<std::string, std::weak_ptr<QVChatroom>>;
  using Names = std::vector<std::string>;

  // A group with a subject and members, owned by "alice", without a setting.
  static std::shared_ptr<QVGroup> group(const std::string& id, const std::string& subject = "",
                                        Names members = {}) {
    auto made = std::make_shared<QVGroup>(id);
    made->mPrivate->setSubject(subject);
    made->mPrivate->setOwner("alice");
    made->mPrivate->setMembers(std::move(members));
    return made;
  }
  static std::shared_ptr<QVChatroom> chatroom(const std::string& id,
                                              const std::string& subject = "") {
    auto made = std::make_shared<QVChatroom>(id);
    made->mPrivate->setSubject(subject);
    made->mPrivate->setOwner("carol");
    return made;
  }

  // Every column of the row of the id, as text ("<NULL>" for NULL); empty without a row.
  Names groupRow(const std::string& id) {
    return file().queryRow("SELECT * FROM 'group' WHERE groupid = '" + id + "'");
  }
  Names chatroomRow(const std::string& id) {
    return file().queryRow("SELECT * FROM 'chatroom' WHERE chatroomid = '" + id + "'");
  }
  // The ids of the table's rows in row order.
  Names groupIds() { return file().queryColumn("SELECT groupid FROM 'group' ORDER BY rowid"); }
  Names chatroomIds() {
    return file().queryColumn("SELECT chatroomid FROM 'chatroom' ORDER BY rowid");
  }

  // Every row of the table, each as its columns' SQL literals, in row order: for "unchanged"
  // comparisons of a whole table.
  Names tableRows(const std::string& table) {
    std::string columns;
    for (const auto& column : file().columns(table)) {
      columns += (columns.empty() ? "quote(" : " || ',' || quote(") + column.first + ")";
    }
    return file().queryColumn("SELECT " + columns + " FROM '" + table + "' ORDER BY rowid");
  }

  // Makes every insert of the id into the table fail, as a full disk or a constraint would.
  void refuseInsert(const std::string& table, const std::string& idColumn,
                    const std::string& id) {
    file().exec("CREATE TRIGGER refuse_" + id + " BEFORE INSERT ON '" + table + "' WHEN NEW." +
                idColumn + " = '" + id + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }

  // The callers' caches of live objects (the group and chat-room managers' in the client).
  GroupCache groupCache;
  ChatroomCache chatroomCache;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_GROUPSTOREFIXTURE_H

// A store opened for "alice" over a work folder of its own, messages to put into it, and the
// file read beside it through the SQLite C API (RawSqlite).
#ifndef QUORVEX_TESTS_MESSAGESTOREFIXTURE_H
#define QUORVEX_TESTS_MESSAGESTOREFIXTURE_H

#include <memory>
#include <string>

#include "DatabaseFixture.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "RawSqlite.h"

namespace quorvex {
namespace test {

class MessageStoreFixture : public DatabaseFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(database->open(user, "device", false)); }

  // A message of the one-to-one conversation with `peer`: received from the peer, or sent by
  // the store's user. A null body leaves it without bodies.
  std::shared_ptr<QVMessage> message(const std::string& id, const std::string& peer,
                                     QVMessage::QVMessageDirection direction,
                                     std::shared_ptr<QVMessageBody> body,
                                     long long serverTime = 1000, long long localTime = 1000) {
    const bool sent = direction == QVMessage::SEND;
    auto made = std::make_shared<QVMessage>(id, QVMessage::CHAT);
    made->setFrom(sent ? user : peer);
    made->setTo(sent ? peer : user);
    made->setConversationId(peer);
    made->setMsgDirection(direction);
    made->addBody(body);
    made->setTimestamp(serverTime);
    made->setLocalTime(localTime);
    return made;
  }
  std::shared_ptr<QVMessage> text(const std::string& id, const std::string& peer,
                                  QVMessage::QVMessageDirection direction = QVMessage::RECEIVE,
                                  long long serverTime = 1000, long long localTime = 1000) {
    return message(id, peer, direction, std::make_shared<QVTextMessageBody>("text of " + id),
                   serverTime, localTime);
  }

  // The store's file through the C API, opened on first use.
  RawSqlite& file() {
    if (!mFile) mFile = std::make_unique<RawSqlite>(dbFile(user));
    return *mFile;
  }
  // One column of the row of a message id, as text.
  std::string column(const std::string& id, const std::string& name) {
    return file().queryText("SELECT " + name + " FROM message WHERE msgid = '" + id + "'");
  }
  long long rowCount(const std::string& where = "1") {
    return file().queryInt("SELECT count(*) FROM message WHERE " + where);
  }
  // The file refuses every `operation` (INSERT, DELETE, UPDATE) on `table`, or those whose
  // row meets `when` (an SQL condition on NEW or OLD), as on a full disk, until
  // stopRefusing(): with ABORT the statement fails and its transaction goes on, with ROLLBACK
  // the transaction ends with it, so that its commit fails. Only while the store is idle, as
  // stopRefusing().
  void refuse(const std::string& operation, const std::string& table, const std::string& raise,
              const std::string& when = std::string()) {
    file().exec("CREATE TRIGGER refusal BEFORE " + operation + " ON " + table +
                (when.empty() ? std::string() : " WHEN " + when) + " BEGIN SELECT RAISE(" +
                raise + ", 'disk full'); END;");
  }
  void stopRefusing() { file().exec("DROP TRIGGER refusal;"); }

  std::string user = "alice";

 private:
  std::unique_ptr<RawSqlite> mFile;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_MESSAGESTOREFIXTURE_H

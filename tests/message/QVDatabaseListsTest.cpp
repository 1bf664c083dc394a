// The contact list and the block list.
#include <algorithm>
#include <gtest/gtest.h>

#include "DatabaseFixture.h"
#include "RawSqlite.h"

namespace quorvex {
namespace {

using test::RawSqlite;
using Names = std::vector<std::string>;

// Changes the contact and block lists of an open store and reads them back, to pin down which
// calls replace a list and which add to it. A trigger planted through a second connection makes
// one chosen name fail, which shows whether a list is written as a whole or not at all.
class QVDatabaseListsTest : public test::DatabaseFixture {
 protected:
  void SetUp() override { ASSERT_TRUE(database->open("alice", "device", false)); }

  // The lists are compared without regard to the order in which the store returns the rows.
  static Names sorted(Names names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // Makes every insert of the name into the table fail, as a full disk would.
  void refuseInsertOf(const std::string& table, const std::string& name) {
    // ABORT undoes only the failing insert and leaves the transaction open, so the names written
    // before it vanish only if the store rolls back. The trigger stays in the file for the rest of
    // the test. The name is placed between single quotes and so must contain none.
    RawSqlite(dbFile("alice"))
        .exec("CREATE TRIGGER refuse_" + table + " BEFORE INSERT ON " + table +
              " WHEN NEW.username = '" + name + "' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
};

TEST_F(QVDatabaseListsTest, BlackListIsReplacedByTheListGiven) {
  database->addToBlackList("old");
  // Of the four entries two rows remain: the second "eve" and the empty name are skipped without
  // failing the call, and "old" is gone because it is not in the list.
  database->saveBlackList(QVVector<std::string>{"eve", "mallory", "eve", ""});
  EXPECT_EQ((Names{"eve", "mallory"}), sorted(database->getBlackList()));
  EXPECT_EQ(1, RawSqlite(dbFile("alice"))
                   .queryInt("SELECT count(*) FROM blacklist WHERE username = 'eve'"));

  // An empty list is a valid replacement and clears the table, whereas saveContactList with an
  // empty list changes nothing.
  database->saveBlackList(QVVector<std::string>{});
  EXPECT_TRUE(database->getBlackList().empty());
}

TEST_F(QVDatabaseListsTest, BlackListFailingHalfWayKeepsTheOldList) {
  database->saveBlackList(QVVector<std::string>{"eve", "mallory"});
  refuseInsertOf("blacklist", "bad");
  // "trent" comes before the refused name, so both the removal of the old names and an insert have
  // to be undone.
  database->saveBlackList(QVVector<std::string>{"trent", "bad", "victor"});
  EXPECT_EQ((Names{"eve", "mallory"}), sorted(database->getBlackList()));
}

TEST_F(QVDatabaseListsTest, SingleBlackListChanges) {
  database->addToBlackList("eve");
  database->addToBlackList("eve");
  database->addToBlackList("");
  EXPECT_EQ((Names{"eve"}), database->getBlackList());
  database->removeFromBlackList("");
  database->removeFromBlackList("nobody");
  database->removeFromBlackList("eve");
  EXPECT_TRUE(database->getBlackList().empty());
  database->addToBlackList("eve");
  EXPECT_TRUE(database->clearBlackList());
  EXPECT_TRUE(database->getBlackList().empty());
}

TEST_F(QVDatabaseListsTest, ContactListAddsAndKeepsWhatIsStored) {
  database->saveContact("bob");
  // Adds to what is stored: "bob" is already there and stays a single row, the empty name is
  // skipped, and two new names make three.
  database->saveContactList(QVVector<std::string>{"carol", "bob", "", "dave"});
  EXPECT_EQ((Names{"bob", "carol", "dave"}), sorted(database->loadContacts()));
  database->saveContactList(QVVector<std::string>{});
  EXPECT_EQ(3u, database->loadContacts().size());
}

TEST_F(QVDatabaseListsTest, ContactListFailingHalfWayAddsNothing) {
  database->saveContact("bob");
  refuseInsertOf("contact", "bad");
  database->saveContactList(QVVector<std::string>{"carol", "bad", "dave"});
  EXPECT_EQ((Names{"bob"}), database->loadContacts());
}

TEST_F(QVDatabaseListsTest, ContactListIsReplacedByTheListGiven) {
  database->saveContactList(QVVector<std::string>{"bob", "carol"});
  // "carol" goes, "bob" is in both lists and stays, and "dave" is stored once although given
  // twice.
  EXPECT_TRUE(database->replaceContacts({"dave", "", "bob", "dave"}));
  EXPECT_EQ((Names{"bob", "dave"}), sorted(database->loadContacts()));
  EXPECT_TRUE(database->replaceContacts({}));
  EXPECT_TRUE(database->loadContacts().empty());
}

TEST_F(QVDatabaseListsTest, ContactListReplacementFailingHalfWayKeepsTheOldList) {
  database->saveContactList(QVVector<std::string>{"bob", "carol"});
  refuseInsertOf("contact", "bad");
  // Unlike saveContactList, the replacement reports its failure, and a closed store gives the same
  // false below.
  EXPECT_FALSE(database->replaceContacts({"dave", "bad", "erin"}));
  EXPECT_EQ((Names{"bob", "carol"}), sorted(database->loadContacts()));
  database->close();
  EXPECT_FALSE(database->replaceContacts({"dave"}));
}

TEST_F(QVDatabaseListsTest, SingleContactChanges) {
  database->saveContact("bob");
  database->saveContact("bob");
  database->saveContact("");
  database->saveContact("carol");
  database->deleteContact("");
  database->deleteContact("bob");
  EXPECT_EQ((Names{"carol"}), database->loadContacts());
  EXPECT_TRUE(database->clearAllContacts());
  EXPECT_TRUE(database->loadContacts().empty());
}

}  // namespace
}  // namespace quorvex

// Attachment files of removed messages and cleared conversations: only what lies inside the
// conversation's own folder goes, and only once the clear is committed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "MessageStoreFixture.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"

namespace quorvex {
namespace {

namespace fs = std::filesystem;

class QVDatabaseAttachmentTest : public test::MessageStoreFixture {
 protected:
  // The download folder of alice; bob's conversation folder below it.
  std::string userFolder() const { return dir.path() + "/appdata/alice"; }
  std::string bobFolder() const { return userFolder() + "/bob"; }

  // Makes the file (and its folders) and returns its path.
  static std::string made(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    test::TempDir::writeFile(path, "bytes");
    return path;
  }
  static bool exists(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
  }
  std::shared_ptr<QVMessage> fileMessage(const std::string& id, const std::string& peer,
                                         const std::string& path) {
    return message(id, peer, QVMessage::RECEIVE,
                   std::make_shared<QVFileMessageBody>(path, QVMessageBody::FILE));
  }
};

TEST_F(QVDatabaseAttachmentTest, OnlyFilesInsideTheConversationsFolderAreRemoved) {
  fs::create_directories(bobFolder());
  fs::create_directories(dir.file("elsewhere"));
  ASSERT_EQ(0, symlink(dir.file("elsewhere").c_str(), (bobFolder() + "/linked").c_str()));

  struct Case {
    const char* name;
    std::string path;     // the body's local path
    std::string target;   // the file that must go or stay
    bool removed;
  };
  const std::string target = dir.file("elsewhere/kept.bin");
  const std::vector<Case> cases = {
      {"in the folder", bobFolder() + "/photo.jpg", bobFolder() + "/photo.jpg", true},
      {"in a folder inside it", bobFolder() + "/2024/clip.mp4", bobFolder() + "/2024/clip.mp4",
       true},
      {"in the folder of bobby", userFolder() + "/bobby/photo.jpg",
       userFolder() + "/bobby/photo.jpg", false},
      {"behind ../", bobFolder() + "/../bobby/other.jpg", userFolder() + "/bobby/other.jpg",
       false},
      {"behind a link", bobFolder() + "/linked/kept.bin", target, false},
      {"sent from another folder", dir.file("sent/report.pdf"), dir.file("sent/report.pdf"),
       false},
  };
  int id = 0;
  for (const Case& c : cases) {
    made(c.target);
    database->removeMessageAttachments(fileMessage("m" + std::to_string(++id), "bob", c.path));
    EXPECT_EQ(!c.removed, exists(c.target)) << c.name;
  }
  EXPECT_TRUE(exists(bobFolder() + "/linked"));
}

TEST_F(QVDatabaseAttachmentTest, ALinkInTheFolderGoesAndWhatItPointsToStays) {
  const std::string target = made(dir.file("elsewhere/original.jpg"));
  fs::create_directories(bobFolder());
  const std::string link = bobFolder() + "/shortcut.jpg";
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
  database->removeMessageAttachments(fileMessage("m1", "bob", link));
  EXPECT_FALSE(exists(link));
  EXPECT_TRUE(exists(target));
}

TEST_F(QVDatabaseAttachmentTest, AnImageLosesItsFileButNotAThumbnailFromElsewhere) {
  const std::string image = made(bobFolder() + "/photo.jpg");
  const std::string thumbnail = made(dir.file("thumbs/photo.jpg"));
  database->removeMessageAttachments(message(
      "m1", "bob", QVMessage::RECEIVE, std::make_shared<QVImageMessageBody>(image, thumbnail)));
  EXPECT_FALSE(exists(image));
  EXPECT_TRUE(exists(thumbnail));
}

TEST_F(QVDatabaseAttachmentTest, AClearedConversationLosesRowsFolderAndLiveEntries) {
  auto first = fileMessage("m1", "bob", made(bobFolder() + "/a.bin"));
  auto second = text("m2", "bob");
  auto other = fileMessage("m3", "bobby", made(userFolder() + "/bobby/b.bin"));
  bool reported = false;
  QVCallbackObserverHandle handle;
  auto appCallback = std::make_shared<QVCallback>(
      handle, [&reported] { return reported = true; },
      [&reported](std::shared_ptr<QVError>) { return reported = true; });
  second->setCallback(appCallback);
  first->setIsNeedGroupAck(true);
  ASSERT_TRUE(database->insertMessages({first, second, other}, true));
  ASSERT_TRUE(database->updateGroupReadAckCount(first, 2, true));
  made(bobFolder() + "/inner/c.bin");

  ASSERT_TRUE(database->clearAllConversationMessages("bob"));
  EXPECT_EQ(0, rowCount("conversation = 'bob'"));
  EXPECT_FALSE(exists(bobFolder()));
  EXPECT_EQ(1, file().queryInt("SELECT count(*) FROM group_acks WHERE msgid = 'm1'"));
  // Held here, yet no longer the store's.
  EXPECT_FALSE(database->isMessageAlreadyExist("m1"));
  EXPECT_FALSE(database->isMessageAlreadyExist("m2"));
  EXPECT_NE(appCallback, second->callback());
  EXPECT_TRUE(second->callback()->onFail(std::make_shared<QVError>()));
  EXPECT_FALSE(reported);
  second->setIsRead(true);
  EXPECT_TRUE(second->isRead());

  // The other conversation keeps everything.
  EXPECT_EQ(other, database->loadMessage("m3"));
  EXPECT_TRUE(exists(userFolder() + "/bobby/b.bin"));
}

// A clear whose transaction cannot commit (the file ends it, as on a full disk) leaves what
// the file still holds as it was: the folder, the live objects with their callbacks, the
// messages on their way and the rows under another spelling. A clear that commits takes them.
TEST_F(QVDatabaseAttachmentTest, AClearThatIsNotCommittedLeavesFolderAndLiveEntries) {
  const struct {
    const char* name;
    std::function<bool(QVDatabase&)> clear;
  } cases[] = {
      {"cleared", [](QVDatabase& db) { return db.clearAllConversationMessages("bob"); }},
      {"its conversation removed",
       [](QVDatabase& db) { return db.removeConversation("bob", true); }},
  };
  QVCallbackObserverHandle handle;
  auto appCallback = std::make_shared<QVCallback>(
      handle, [] { return true; }, [](std::shared_ptr<QVError>) { return true; });
  const auto row = [](const std::string& id) {
    return std::make_shared<QVConversation>(id, QVConversation::CHAT, "");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto live = fileMessage("m1", "bob", made(bobFolder() + "/a.bin"));
    live->setCallback(appCallback);
    ASSERT_TRUE(database->insertMessages({live, text("m2", "Bob")}, true));
    ASSERT_TRUE(database->insertConversation(row("bob")));
    auto queued = text("m3", "bob");
    const unsigned long long note = database->noteQueuedInsert(queued);

    refuse("INSERT", "conversation", "ROLLBACK");
    EXPECT_FALSE(database->writeInOneTransaction([&] {
      EXPECT_TRUE(c.clear(*database));
      database->insertConversation(row("carol"));
    }));
    stopRefusing();
    EXPECT_EQ(2, database->conversationMessagesCount("bob"));
    EXPECT_TRUE(exists(bobFolder() + "/a.bin"));
    EXPECT_EQ(live, database->loadMessage("m1"));
    EXPECT_EQ(appCallback, live->callback());
    EXPECT_EQ(queued, database->queuedMessage("m3"));

    // Alone, it commits at once.
    EXPECT_TRUE(c.clear(*database));
    EXPECT_EQ(0, rowCount());
    EXPECT_FALSE(exists(bobFolder()));
    EXPECT_FALSE(database->isMessageAlreadyExist("m1"));
    EXPECT_NE(appCallback, live->callback());
    EXPECT_EQ(nullptr, database->queuedMessage("m3"));
    EXPECT_TRUE(database->insertQueuedMessage(queued, "m3", note));
    EXPECT_EQ(0, rowCount());
  }
}

TEST_F(QVDatabaseAttachmentTest, ClearingRemovesNothingOutsideTheUsersFolders) {
  const std::string outside = made(dir.file("elsewhere/keep.bin"));
  fs::create_directories(userFolder());
  // A conversation folder that is a link to another folder: the link is not ours to follow.
  ASSERT_EQ(0, symlink(dir.file("elsewhere").c_str(), bobFolder().c_str()));
  ASSERT_TRUE(database->insertMessage(text("m1", "bob"), true));
  ASSERT_TRUE(database->clearAllConversationMessages("bob"));
  EXPECT_TRUE(exists(outside));
  EXPECT_EQ(0, rowCount());

  // Ids that read as paths stay one folder below the user's.
  for (const std::string id : {"..", ".", "../alice", "/"}) {
    ASSERT_TRUE(database->clearAllConversationMessages(id)) << id;
  }
  EXPECT_TRUE(exists(outside));
  EXPECT_TRUE(exists(userFolder()));
  EXPECT_TRUE(exists(dbFile("alice")));
}

}  // namespace
}  // namespace quorvex

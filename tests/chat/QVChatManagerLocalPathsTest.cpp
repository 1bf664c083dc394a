// Local names of received attachments: the file's from its URL and the extension of its
// display name, the thumbnail's from its own URL, all inside the folder of the login user
// and the conversation, whatever the peer put into the names.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ChatFixture.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {
namespace test {
namespace {

namespace fs = std::filesystem;

// The tests build a received message, let the manager fill in the local paths of its bodies and
// compare the result with folder(), or only check where the path leads when the names are hostile.
class QVChatManagerLocalPathsTest : public ChatFixture {
 protected:
  // The conversation is both the sender and the conversation id, and it names the folder. The
  // paths are written into the body itself, so callers read them from the returned message.
  std::shared_ptr<QVMessage> receivedWith(std::shared_ptr<QVMessageBody> body,
                                          const std::string& conversation = "bob") {
    auto message = QVMessage::createReceiveMessage(conversation, kUser, body, QVMessage::CHAT,
                                                   "700");
    message->setConversationId(conversation);
    chat->updateMessageLocalPath(message);
    return message;
  }
  static std::shared_ptr<QVImageMessageBody> image(const std::string& remote,
                                                   const std::string& thumbnailRemote,
                                                   const std::string& displayName) {
    auto made = std::make_shared<QVImageMessageBody>();
    made->setRemotePath(remote);
    made->setThumbnailRemotePath(thumbnailRemote);
    made->setDisplayName(displayName);
    return made;
  }
  std::string folder(const std::string& conversation = "bob") const {
    return attachmentsRoot() + "/" + conversation;
  }
  // True when the path names an entry directly inside a conversation folder of the user,
  // judged on the resolved path.
  bool insideAConversationFolder(const std::string& path) const {
    const fs::path resolved = fs::weakly_canonical(fs::path(path));
    const fs::path name = resolved.filename();
    // A path such as root/bob/ can keep an empty last name. Its parent is then root/bob and its
    // grandparent the root, so the comparison below would accept a path that names no file.
    if (name.empty() || name == "." || name == "..") return false;
    return resolved.parent_path().parent_path() == fs::canonical(attachmentsRoot());
  }
};

TEST_F(QVChatManagerLocalPathsTest, OrdinaryNamesStayAsTheyAre) {
  struct Case {
    const char* displayName;
    const char* localName;
  };
  // The extension runs from the last dot, so "a.b.jpg" gives ".jpg" and "x." gives just the dot.
  // Without a dot the URL's last part, N1, stands alone.
  for (const Case& each : {Case{"a.b.jpg", "N1.jpg"}, Case{"photo", "N1"}, Case{"x.", "N1."},
                           Case{"", "N1"}}) {
    SCOPED_TRACE(each.displayName);
    auto message = receivedWith(
        image("http://files/chatfiles/N1", "http://files/thumbs/T1", each.displayName));
    const auto* body = message->bodies()[0]->cast<QVImageMessageBody>();
    EXPECT_EQ(body->localPath(), folder() + "/" + each.localName);
    // The thumbnail gets no extension.
    EXPECT_EQ(body->thumbnailLocalPath(), folder() + "/T1");
  }
  // The test never creates this folder, so setting the path has to leave it in place for the file
  // to be stored.
  EXPECT_TRUE(fs::is_directory(folder()));
}

// What counts is the last part of the two URLs, not the finished names: N.png and N would already
// differ, yet the thumbnail still becomes thumb_N.
TEST_F(QVChatManagerLocalPathsTest, AThumbnailNamedLikeItsFileIsPrefixed) {
  auto pictured = receivedWith(image("http://files/a/N", "http://files/b/N", "n.png"));
  const auto* picture = pictured->bodies()[0]->cast<QVImageMessageBody>();
  EXPECT_EQ(picture->localPath(), folder() + "/N.png");
  EXPECT_EQ(picture->thumbnailLocalPath(), folder() + "/thumb_N");

  auto video = std::make_shared<QVVideoMessageBody>();
  video->setRemotePath("http://files/v/V");
  video->setThumbnailRemotePath("http://files/v/V");
  video->setDisplayName("clip.mp4");
  auto filmed = receivedWith(video);
  EXPECT_EQ(video->localPath(), folder() + "/V.mp4");
  EXPECT_EQ(video->thumbnailLocalPath(), folder() + "/thumb_V");
}

TEST_F(QVChatManagerLocalPathsTest, EveryAttachmentKindGetsAPathOthersNone) {
  auto voice = std::make_shared<QVVoiceMessageBody>();
  voice->setRemotePath("http://files/r/R");
  voice->setDisplayName("r.amr");
  auto file = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
  file->setRemotePath("http://files/d/D");
  file->setDisplayName("doc.pdf");
  // A path that is already set must be replaced, not kept.
  file->setLocalPath("/earlier/path");
  auto message = QVMessage::createReceiveMessage("g1", "g1", voice, QVMessage::GROUP_CHAT, "701");
  message->addBody(std::make_shared<QVTextMessageBody>("caption"));
  message->addBody(file);
  message->setConversationId("g1");
  // Called directly because receivedWith builds a one-to-one message with a single body. Here a
  // text body sits between two attachments and must not stop the second from getting its path.
  chat->updateMessageLocalPath(message);
  EXPECT_EQ(voice->localPath(), folder("g1") + "/R.amr");
  EXPECT_EQ(file->localPath(), folder("g1") + "/D.pdf");
}

TEST_F(QVChatManagerLocalPathsTest, NamesFromPeersStayInsideTheConversationFolder) {
  struct Case {
    const char* name;
    // std::string keeps an embedded NUL; a plain character pointer would end the text there.
    std::string remote;
    std::string thumbnailRemote;
    std::string displayName;
    std::string conversation;
  };
  // Each row would lead astray if used as it stands. Conversation "..", for example, would give
  // root/../N5, a file beside the root instead of two levels below it.
  const std::vector<Case> cases = {
      {"URL ending in ..", "http://files/chatfiles/..", "http://files/thumbs/..", "a.jpg", "bob"},
      {"URL ending in .", "http://files/chatfiles/.", "http://files/thumbs/.", "", "bob"},
      {"URL ending in /", "http://files/chatfiles/", "", "a.jpg", "bob"},
      {"display name reaching out", "http://files/chatfiles/N2", "", "x./../../y", "bob"},
      {"display name with a backslash", "http://files/chatfiles/N3", "", "x.\\..\\y", "bob"},
      {"conversation reaching out", "http://files/chatfiles/N4", "", "a.jpg", "../../z"},
      {"conversation ..", "http://files/chatfiles/N5", "", "a.jpg", ".."},
      {"embedded NUL", std::string("http://files/chatfiles/a") + '\0' + "b",
       std::string("http://files/t/b") + '\0', std::string("q.j") + '\0' + "pg",
       std::string("c") + '\0' + "d"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    auto message = receivedWith(image(each.remote, each.thumbnailRemote, each.displayName),
                                each.conversation);
    const auto* body = message->bodies()[0]->cast<QVImageMessageBody>();
    // The thumbnail path is checked even where the thumbnail URL is empty, so that case too must
    // yield a named entry inside the folder.
    for (const std::string& path : {body->localPath(), body->thumbnailLocalPath()}) {
      SCOPED_TRACE(path);
      // Checked on the string itself, because file system calls stop reading a path at the first
      // NUL and would not see what follows.
      EXPECT_EQ(path.find('\0'), std::string::npos);
      EXPECT_TRUE(insideAConversationFolder(path));
    }
  }
}

// From the last dot on, "x./../../y" would add "./y" to the name. The extension is dropped whole
// rather than cleaned up, leaving plain N6.
TEST_F(QVChatManagerLocalPathsTest, AReachingExtensionIsDropped) {
  auto message = receivedWith(image("http://files/chatfiles/N6", "", "x./../../y"));
  EXPECT_EQ(message->bodies()[0]->cast<QVImageMessageBody>()->localPath(), folder() + "/N6");
}

}  // namespace
}  // namespace test
}  // namespace quorvex

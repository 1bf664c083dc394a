// The body kinds: what each constructor sets, the codec each body owns, and the thumbnail
// rules of the image body.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BodyDescription.h"
#include "QVCmdMessageBody.h"
#include "QVCustomMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVLocationMessageBody.h"
#include "QVMessageBodyPrivate.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"
#include "TempDir.h"

namespace quorvex {
namespace {

// The numbers appear as they are in the texts of test::describe, such as type=3 for a location, so
// a reordered enum would break the expectations that spell them out.
static_assert(QVMessageBody::TEXT == 0 && QVMessageBody::IMAGE == 1 && QVMessageBody::VIDEO == 2 &&
                  QVMessageBody::LOCATION == 3 && QVMessageBody::VOICE == 4 &&
                  QVMessageBody::FILE == 5 && QVMessageBody::COMMAND == 6 &&
                  QVMessageBody::CUSTOM == 7,
              "body types");
// These numbers are stored in documents as "attachmentDownloadStatus" and
// "thumbnailDownloadStatus". Renumbering them would change the meaning of messages already
// written.
static_assert(QVFileMessageBody::DOWNLOADING == 0 && QVFileMessageBody::SUCCEEDED == 1 &&
                  QVFileMessageBody::FAILED == 2 && QVFileMessageBody::PENDING == 3,
              "download statuses");

// What a body's codec writes inside its object.
std::string encodedMembers(QVMessageBody& body) {
  rapidjson::StringBuffer buffer;
  QVJsonMemberWriter::Writer writer(buffer);
  // The codec writes only keys and values, not the braces around them, so the object has to be
  // opened before the call and closed after it.
  writer.StartObject();
  body.codec()->encode(writer, false);
  writer.EndObject();
  return buffer.GetString();
}

// The make function builds the body through one particular constructor, so a kind with several
// constructors can have several rows with the same text and type.
struct KindCase {
  const char* kindText;
  QVMessageBody::QVMessageBodyType type;
  std::function<std::shared_ptr<QVMessageBody>()> make;
};

TEST(QVMessageBodyTest, EveryBodyOwnsACodecOfItsOwnKind) {
  // Image, voice and video appear twice, once built from local paths and once for receiving,
  // because each constructor has to set both the type and the codec. The paths need not exist for
  // this.
  const KindCase cases[] = {
      {"txt", QVMessageBody::TEXT, [] { return std::make_shared<QVTextMessageBody>("t"); }},
      {"loc", QVMessageBody::LOCATION, [] { return std::make_shared<QVLocationMessageBody>(); }},
      {"cmd", QVMessageBody::COMMAND, [] { return std::make_shared<QVCmdMessageBody>("a"); }},
      {"custom", QVMessageBody::CUSTOM, [] { return std::make_shared<QVCustomMessageBody>(); }},
      {"file", QVMessageBody::FILE,
       [] { return std::make_shared<QVFileMessageBody>("/x", QVMessageBody::FILE); }},
      {"img", QVMessageBody::IMAGE, [] { return std::make_shared<QVImageMessageBody>("/x", ""); }},
      {"img", QVMessageBody::IMAGE, [] { return std::make_shared<QVImageMessageBody>(); }},
      {"audio", QVMessageBody::VOICE, [] { return std::make_shared<QVVoiceMessageBody>("/x", 1); }},
      {"audio", QVMessageBody::VOICE, [] { return std::make_shared<QVVoiceMessageBody>(); }},
      {"video", QVMessageBody::VIDEO,
       [] { return std::make_shared<QVVideoMessageBody>("/x", "/y"); }},
      {"video", QVMessageBody::VIDEO, [] { return std::make_shared<QVVideoMessageBody>(); }},
  };
  for (const auto& kind : cases) {
    auto body = kind.make();
    EXPECT_EQ(kind.type, body->type()) << kind.kindText;
    // Checked before encodedMembers, which calls through this pointer.
    ASSERT_NE(nullptr, body->codec()) << kind.kindText;
    const std::string prefix = std::string("{\"type\":\"") + kind.kindText + "\"";
    // With start position 0, rfind can match only at the very beginning: it returns 0 if the text
    // starts with the prefix and npos otherwise. This also requires "type" to be the first member.
    EXPECT_EQ(0u, encodedMembers(*body).rfind(prefix, 0)) << encodedMembers(*body);
  }
}

TEST(QVMessageBodyTest, ABodyDecodingAnotherKindsObjectTakesOnlyTheMembersItKnows) {
  QVTextMessageBody text("before");
  // The codec does not compare the "type" member with its own kind: "msg" is taken although the
  // object says "loc", the coordinates are ignored, and the body stays a text body.
  text.codec()->decode(R"({"type":"loc","msg":"after","lat":1.0,"lng":2.0})");
  EXPECT_EQ(QVMessageBody::TEXT, text.type());
  EXPECT_EQ("after", text.text());

  QVLocationMessageBody location;
  // The reverse case: the position is read from an object that calls itself "txt", and the
  // address, which the object lacks, keeps its default.
  location.codec()->decode(R"({"type":"txt","msg":"x","lat":1.0,"lng":2.0})");
  EXPECT_EQ("type=3 lat=1 lng=2 addr=", test::describe(location));
}

TEST(QVMessageBodyTest, TextThatDoesNotParseChangesNothing) {
  QVTextMessageBody text("kept");
  // One body goes through the whole list, so a change made by an earlier text would still show
  // later. The array and the bare string are valid JSON but not objects. The text with trailing
  // characters begins with a usable "msg", and still x must not be taken, so nothing may be
  // applied before the whole text is accepted.
  for (const char* bad : {"", "{", "[\"msg\"]", "{\"msg\":\"x\"} trailing", "\"msg\""}) {
    text.codec()->decode(bad);
    EXPECT_EQ("kept", text.text()) << bad;
  }
}

TEST(QVMessageBodyTest, DefaultLocationHasNoPosition) {
  QVLocationMessageBody location;
  // The value lies outside the ranges of latitude (90 either way) and longitude (180 either way),
  // so it cannot be confused with a real place, as 0, 0 could.
  EXPECT_EQ(-999.0, location.latitude());
  EXPECT_EQ(-999.0, location.longitude());
  EXPECT_EQ("", location.address());
}

TEST(QVMessageBodyTest, CommandParamsReplacedWholeAndOnlineOnlyOffByDefault) {
  QVCmdMessageBody command("act");
  EXPECT_FALSE(command.isDeliverOnlineOnly());
  // Params is an ordered list of pairs, not a map: the key k occurs twice and both entries must
  // stay.
  const QVCmdMessageBody::Params params = {{"k", "1"}, {"k", "2"}};
  command.setParams(params);
  // Giving the body its own params back must leave two entries; appending instead of replacing
  // would make four.
  command.setParams(command.params());
  EXPECT_EQ(params, command.params());
  command.deliverOnlineOnly(true);
  EXPECT_TRUE(command.isDeliverOnlineOnly());
}

TEST(QVMessageBodyTest, FileBodyFromAPathTakesItsNameAndLength) {
  test::TempDir dir;
  test::TempDir::writeFile(dir.file("c.txt"), "12345");
  struct Case {
    std::string path;
    std::string displayName;
    long long length;
  };
  // The name is what follows the last slash or backslash, so a path that ends in a slash has an
  // empty name. Only c.txt in the temporary folder is created, with 5 bytes; a file that is
  // missing gives length 0 and no error.
  const Case cases[] = {
      {dir.file("c.txt"), "c.txt", 5},
      {"/a/b/c.txt", "c.txt", 0},  // missing: no length, still SUCCEEDED
      {"plain.txt", "plain.txt", 0},
      {"C:\\docs\\win.txt", "win.txt", 0},
      {"/a/b/", "", 0},
      {dir.path(), dir.path().substr(dir.path().rfind('/') + 1), 0},  // a folder has no length
  };
  for (const auto& c : cases) {
    QVFileMessageBody file(c.path, QVMessageBody::FILE);
    EXPECT_EQ(c.displayName, file.displayName()) << c.path;
    EXPECT_EQ(c.path, file.localPath());
    EXPECT_EQ(c.length, file.fileLength()) << c.path;
    // The status is the same for every row: a body built from a path counts as SUCCEEDED without
    // regard to whether the file was found.
    EXPECT_EQ(QVFileMessageBody::SUCCEEDED, file.downloadStatus());
    EXPECT_EQ("", file.remotePath());
    EXPECT_EQ("", file.secretKey());
  }
}

TEST(QVMessageBodyTest, BodiesMadeForReceivingArePending) {
  // Given only a type, the constructor makes the receiving form: no name or path, length 0 and
  // status 3, which is PENDING. The two-argument form used above starts as SUCCEEDED. For image
  // and video the thumbnail has a status of its own, which must start as PENDING too.
  QVFileMessageBody file(QVMessageBody::FILE);
  QVImageMessageBody image;
  QVVideoMessageBody video;
  QVVoiceMessageBody voice;
  EXPECT_EQ("type=5 name= local= remote= secret= length=0 status=3", test::describe(file));
  EXPECT_EQ(
      "type=1 name= local= remote= secret= length=0 status=3 size=0x0 thumbName= thumbLocal= "
      "thumbRemote= thumbSecret= thumbSize=0x0 thumbLength=0 thumbStatus=3",
      test::describe(image));
  EXPECT_EQ(
      "type=2 name= local= remote= secret= length=0 status=3 size=0x0 duration=0 thumbLocal= "
      "thumbRemote= thumbSecret= thumbStatus=3",
      test::describe(video));
  EXPECT_EQ("type=4 name= local= remote= secret= length=0 status=3 duration=0",
            test::describe(voice));
}

// The two files have different lengths, 11 and 5 bytes, so a length in a test tells which file was
// measured.
class QVImageMessageBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::TempDir::writeFile(imagePath, "image-bytes");  // 11 bytes
    test::TempDir::writeFile(thumbnailPath, "thumb");    // 5 bytes
  }
  // Declared before the two paths, because members are initialized in order of declaration and
  // both paths are made from dir.
  test::TempDir dir;
  const std::string imagePath = dir.file("photo.jpg");
  const std::string thumbnailPath = dir.file("small.jpg");
};

// With no thumbnail path given, the thumbnail's path, name, length and status are all taken from
// the image file, so both lengths are 11.
TEST_F(QVImageMessageBodyTest, WithoutAThumbnailTheImageIsItsOwn) {
  QVImageMessageBody image(imagePath, "");
  EXPECT_EQ(imagePath, image.thumbnailLocalPath());
  EXPECT_EQ("photo.jpg", image.thumbnailDisplayName());
  EXPECT_EQ(11, image.thumbnailFileLength());
  EXPECT_EQ(11, image.fileLength());
  EXPECT_EQ(QVFileMessageBody::SUCCEEDED, image.thumbnailDownloadStatus());
  EXPECT_EQ(QVFileMessageBody::SUCCEEDED, image.downloadStatus());
}

TEST_F(QVImageMessageBodyTest, AGivenThumbnailDescribesThatFile) {
  QVImageMessageBody image(imagePath, thumbnailPath);
  EXPECT_EQ(thumbnailPath, image.thumbnailLocalPath());
  EXPECT_EQ("small.jpg", image.thumbnailDisplayName());
  EXPECT_EQ(5, image.thumbnailFileLength());
  EXPECT_EQ("", image.thumbnailRemotePath());
  // The constructor gets only paths, so the dimensions stay 0 until setSize and setThumbnailSize
  // are called.
  EXPECT_EQ(0, image.size().width);
  EXPECT_EQ(0, image.thumbnailSize().height);
}

// A length of 0 or below counts as unknown and is replaced by the 5 bytes on disk once the status
// is SUCCEEDED. A known length such as 3 is kept even though the file differs, and FAILED or
// DOWNLOADING leaves 0 alone although the file exists.
TEST_F(QVImageMessageBodyTest, OnlyASucceededThumbnailWithoutLengthTakesTheFileLength) {
  struct Case {
    long long lengthBefore;
    QVFileMessageBody::QVDownloadStatus status;
    long long lengthAfter;
  };
  const Case cases[] = {
      {0, QVFileMessageBody::SUCCEEDED, 5},   {-1, QVFileMessageBody::SUCCEEDED, 5},
      {3, QVFileMessageBody::SUCCEEDED, 3},   {0, QVFileMessageBody::FAILED, 0},
      {0, QVFileMessageBody::DOWNLOADING, 0},
  };
  for (const auto& c : cases) {
    QVImageMessageBody image;
    // Path and length are set before the status, so the body already holds both when the status
    // arrives; the file length can only be found from a path that is known by then.
    image.setThumbnailLocalPath(thumbnailPath);
    image.setThumbnailFileLength(c.lengthBefore);
    image.setThumbnailDownloadStatus(c.status);
    EXPECT_EQ(c.lengthAfter, image.thumbnailFileLength()) << c.lengthBefore << " " << c.status;
    EXPECT_EQ(c.status, image.thumbnailDownloadStatus());
  }
}

// Neither path is created here, yet both statuses are SUCCEEDED: they follow from the constructor
// used, not from a look at the disk. The duration stays 0 until setDuration is called.
TEST(QVVideoMessageBodyTest, FromLocalFilesTheThumbnailIsThere) {
  QVVideoMessageBody video("/v/clip.mp4", "/v/clip.jpg");
  EXPECT_EQ("clip.mp4", video.displayName());
  EXPECT_EQ("/v/clip.jpg", video.thumbnailLocalPath());
  EXPECT_EQ(QVFileMessageBody::SUCCEEDED, video.thumbnailDownloadStatus());
  EXPECT_EQ(QVFileMessageBody::SUCCEEDED, video.downloadStatus());
  EXPECT_EQ(0, video.duration());
}

}  // namespace
}  // namespace quorvex

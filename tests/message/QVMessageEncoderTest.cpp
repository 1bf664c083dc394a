// The stored JSON form written from messages and read back: exact texts, member order of
// every kind, and a round trip of every kind with and without the local members.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "BodyDescription.h"
#include "ExitWhileReading.h"
#include "QVCmdMessageBody.h"
#include "QVCustomMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVLocationMessageBody.h"
#include "QVMessage.h"
#include "QVMessageEncoder.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"

namespace quorvex {
namespace {

// A null body is allowed and gives a message with no bodies, which the tests of the bare document
// and of the attributes rely on.
std::shared_ptr<QVMessage> messageWith(const std::shared_ptr<QVMessageBody>& body) {
  return QVMessage::createSendMessage("alice", "bob", body, QVMessage::CHAT);
}

// The document of a message from alice to bob holding only this body.
std::string encodedBody(const std::shared_ptr<QVMessageBody>& body, bool includeLocalFields) {
  return QVMessageEncoder::encodeToJson(*messageWith(body), includeLocalFields);
}

// The argument is one complete body object, braces included. There is no "ext" because messageWith
// sets no attributes.
std::string documentOf(const std::string& bodyObject) {
  return R"({"from":"alice","to":"bob","bodies":[)" + bodyObject + "]}";
}

TEST(QVMessageEncoderTest, TextMessageIsWrittenExactly) {
  // Local members are asked for, but a text body has none, so nothing is added after "msg".
  EXPECT_EQ(R"({"from":"alice","to":"bob","bodies":[{"type":"txt","msg":"hi"}]})",
            encodedBody(std::make_shared<QVTextMessageBody>("hi"), true));
}

TEST(QVMessageEncoderTest, NoBodiesIsAnEmptyArrayAndNoAttributesNoExt) {
  // The null body must not leave a null entry in the array, and "ext" is left out altogether
  // rather than written as an empty array.
  EXPECT_EQ(R"({"from":"alice","to":"bob","bodies":[]})", encodedBody(nullptr, true));
}

TEST(QVMessageEncoderTest, StringsKeepEverythingButWhatJsonMustEscape) {
  // The length 6 is needed because the text contains a NUL: two bytes of UTF-8, a newline, a
  // backslash, the NUL and z. Without the length the string would end after four bytes.
  auto message = QVMessage::createSendMessage(
      "a\"b", "c/d", std::make_shared<QVTextMessageBody>(std::string("\xC3\xA9\n\\\0z", 6)),
      QVMessage::CHAT);
  // The quote, the newline, the backslash and the NUL are escaped, while the slash in "c/d" and
  // the two UTF-8 bytes pass through unchanged.
  EXPECT_EQ(R"({"from":"a\"b","to":"c/d","bodies":[{"type":"txt","msg":")"
            "\xC3\xA9\\n\\\\\\u0000z\"}]}",
            QVMessageEncoder::encodeToJson(*message, true));
  // Reading the document back shows that the escaped NUL does not cut the text short: z must still
  // follow it.
  auto decoded = QVMessageEncoder::decodeFromJson(QVMessageEncoder::encodeToJson(*message, true));
  ASSERT_NE(nullptr, decoded);
  EXPECT_EQ("a\"b", decoded->from());
  EXPECT_EQ(std::string("\xC3\xA9\n\\\0z", 6),
            decoded->bodies()[0]->cast<QVTextMessageBody>()->text());
}

// Fills the members that all file kinds share. The body comes in as a base pointer to the caller's
// own object, so a lambda can pass its voice or image, ignore the result and go on with its
// derived pointer.
std::shared_ptr<QVFileMessageBody> fileParts(std::shared_ptr<QVFileMessageBody> body) {
  body->setRemotePath("u");
  body->setDisplayName("f");
  body->setSecretKey("s");
  body->setFileLength(3);
  body->setLocalPath("/l");
  body->setDownloadStatus(QVFileMessageBody::SUCCEEDED);
  return body;
}

// The body is made by a function because each row is encoded twice, with and without the local
// members, and each encoding gets a new body.
struct GoldenCase {
  const char* name;
  std::function<std::shared_ptr<QVMessageBody>()> make;
  const char* withLocal;
  const char* withoutLocal;  // null: the same as withLocal
};

// Members in the order each kind writes them.
const GoldenCase kGoldenCases[] = {
    {"location", [] { return std::make_shared<QVLocationMessageBody>(40, -73.5, "x"); },
     R"({"type":"loc","addr":"x","lat":40.0,"lng":-73.5})", nullptr},
    {"command",
     [] {
       auto command = std::make_shared<QVCmdMessageBody>("a");
       // The repeated key is why "param" is an array of objects with one member each: a single
       // object could not reliably keep both values of k and their order.
       command->setParams({{"k", "v"}, {"k", "w"}});
       return command;
     },
     R"({"type":"cmd","action":"a","param":[{"k":"v"},{"k":"w"}]})", nullptr},
    {"command without params", [] { return std::make_shared<QVCmdMessageBody>("a"); },
     R"({"type":"cmd","action":"a"})", nullptr},
    {"custom",
     [] {
       auto custom = std::make_shared<QVCustomMessageBody>("e");
       // The extensions have the same shape as command params, an array with one object for each
       // entry, and an empty list leaves the member out.
       custom->setExts({{"k", "v"}});
       return custom;
     },
     R"({"type":"custom","customEvent":"e","customExts":[{"k":"v"}]})", nullptr},
    {"custom without exts", [] { return std::make_shared<QVCustomMessageBody>("e"); },
     R"({"type":"custom","customEvent":"e"})", nullptr},
    {"file", [] { return fileParts(std::make_shared<QVFileMessageBody>(QVMessageBody::FILE)); },
     R"({"type":"file","url":"u","filename":"f","secret":"s","file_length":3,)"
     R"("localPath":"/l","attachmentDownloadStatus":1})",
     R"({"type":"file","url":"u","filename":"f","secret":"s","file_length":3})"},
    {"voice without secret",
     [] {
       auto voice = std::make_shared<QVVoiceMessageBody>();
       // Clearing the secret drops the "secret" member entirely. That is not the rule for every
       // empty text: a received image still writes "url" and "filename" when they are empty.
       fileParts(voice)->setSecretKey("");
       // The duration is stored as "length" and the size in bytes as "file_length", so 7 and 3
       // show at once if the two are swapped.
       voice->setDuration(7);
       return voice;
     },
     R"({"type":"audio","url":"u","filename":"f","length":7,"file_length":3,)"
     R"("localPath":"/l","attachmentDownloadStatus":1})",
     R"({"type":"audio","url":"u","filename":"f","length":7,"file_length":3})"},
    {"image with thumbnail",
     [] {
       auto image = std::make_shared<QVImageMessageBody>();
       fileParts(image);
       // Dimensions are written as floating-point numbers, so 640 appears as 640.0, unlike the
       // integer lengths.
       image->setSize({640, 480});
       // The remote path of the thumbnail decides over its whole group: without it, as in the next
       // row, "thumb", its secret, name, length and size are all left out. The thumbnail's local
       // path and status do not depend on it and follow the local flag alone.
       image->setThumbnailRemotePath("tu");
       image->setThumbnailSecretKey("ts");
       image->setThumbnailDisplayName("tf");
       image->setThumbnailFileLength(2);
       image->setThumbnailSize({64, 48});
       image->setThumbnailLocalPath("/t");
       // FAILED is written as 2 and the image's own SUCCEEDED as 1, so the two statuses cannot be
       // mixed up unnoticed.
       image->setThumbnailDownloadStatus(QVFileMessageBody::FAILED);
       return image;
     },
     R"({"type":"img","url":"u","filename":"f","secret":"s","size":{"width":640.0,)"
     R"("height":480.0},"file_length":3,"localPath":"/l","attachmentDownloadStatus":1,)"
     R"("thumb":"tu","thumb_secret":"ts","thumbFilename":"tf","thumbFileLength":2,)"
     R"("thumbSize":{"thumbWidth":64.0,"thumbHeight":48.0},"thumbLocalPath":"/t",)"
     R"("thumbnailDownloadStatus":2})",
     R"({"type":"img","url":"u","filename":"f","secret":"s","size":{"width":640.0,)"
     R"("height":480.0},"file_length":3,"thumb":"tu","thumb_secret":"ts",)"
     R"("thumbFilename":"tf","thumbFileLength":2,"thumbSize":{"thumbWidth":64.0,)"
     R"("thumbHeight":48.0}})"},
    {"image without thumbnail remote path", [] { return std::make_shared<QVImageMessageBody>(); },
     R"({"type":"img","url":"","filename":"","size":{"width":0.0,"height":0.0},)"
     R"("file_length":0,"localPath":"","attachmentDownloadStatus":3,"thumbLocalPath":"",)"
     R"("thumbnailDownloadStatus":3})",
     R"({"type":"img","url":"","filename":"","size":{"width":0.0,"height":0.0},)"
     R"("file_length":0})"},
    {"video with empty thumbnail",
     [] {
       auto video = std::make_shared<QVVideoMessageBody>();
       fileParts(video)->setSecretKey("");
       video->setSize({1, 2});
       video->setDuration(9);
       // The video has no thumbnail remote path and still writes "thumb" as an empty text, where
       // an image would leave it out. The secret is absent because it is empty.
       video->setThumbnailLocalPath("/t");
       // DOWNLOADING has the number 0 and must be written all the same; zero does not mean that
       // there is no status.
       video->setThumbnailDownloadStatus(QVFileMessageBody::DOWNLOADING);
       return video;
     },
     R"({"type":"video","url":"u","filename":"f","size":{"width":1.0,"height":2.0},)"
     R"("length":9,"file_length":3,"localPath":"/l","attachmentDownloadStatus":1,)"
     R"("thumb":"","thumbLocalPath":"/t","thumbnailDownloadStatus":0})",
     R"({"type":"video","url":"u","filename":"f","size":{"width":1.0,"height":2.0},)"
     R"("length":9,"file_length":3,"thumb":""})"},
    {"video with thumbnail secret",
     [] {
       auto video = std::make_shared<QVVideoMessageBody>();
       video->setThumbnailRemotePath("tu");
       // A secret that is set follows "thumb" in both forms, since only the thumbnail's path on
       // disk and its status are local.
       video->setThumbnailSecretKey("ts");
       return video;
     },
     R"({"type":"video","url":"","filename":"","size":{"width":0.0,"height":0.0},)"
     R"("length":0,"file_length":0,"localPath":"","attachmentDownloadStatus":3,)"
     R"("thumb":"tu","thumb_secret":"ts","thumbLocalPath":"","thumbnailDownloadStatus":3})",
     R"({"type":"video","url":"","filename":"","size":{"width":0.0,"height":0.0},)"
     R"("length":0,"file_length":0,"thumb":"tu","thumb_secret":"ts"})"},
};

TEST(QVMessageEncoderTest, EveryKindWritesItsMembersInOrder) {
  for (const auto& golden : kGoldenCases) {
    // Kinds without local members give null here, so both encodings are compared with the same
    // text.
    const char* withoutLocal = golden.withoutLocal ? golden.withoutLocal : golden.withLocal;
    EXPECT_EQ(documentOf(golden.withLocal), encodedBody(golden.make(), true)) << golden.name;
    EXPECT_EQ(documentOf(withoutLocal), encodedBody(golden.make(), false)) << golden.name;
  }
}

TEST(QVMessageEncoderTest, AttributesFollowTheBodiesInKeyOrder) {
  auto message = messageWith(nullptr);
  message->setAttribute("zeta", "z");
  // The attributes are set out of order on purpose. Keys are ordered by byte value, so "Beta"
  // comes before "alpha", as capitals precede small letters.
  message->setAttribute("alpha", 1);
  // Each attribute gets an element of its own, and the marker "IsJsonString" stands in the element
  // of the JSON text, so it does not affect "zeta". The text itself is written as an escaped
  // string, not as a nested object.
  message->setAttribute("json", QVJsonString(R"({"x":[1]})"));
  message->setAttribute("Beta", true);
  EXPECT_EQ(R"({"from":"alice","to":"bob","bodies":[],"ext":[{"Beta":true},{"alpha":1},)"
            R"({"json":"{\"x\":[1]}","IsJsonString":true},{"zeta":"z"}]})",
            QVMessageEncoder::encodeToJson(*message, false));
}

// --- Round trip of every kind, every field distinct ---

struct RoundTripCase {
  // Becomes part of the generated test name, so it must be unique in the table and made of
  // characters GoogleTest accepts there: no spaces, unlike the names of GoldenCase.
  const char* name;
  std::function<std::shared_ptr<QVMessageBody>()> make;
};

// Most values are built from the tag, so a field read into the wrong place shows up in the
// description. The length is 100 plus the length of the tag, 103 for "doc". DOWNLOADING is used
// because a new body starts as PENDING, and a status that was not read would otherwise go
// unnoticed.
std::shared_ptr<QVFileMessageBody> distinctFileParts(std::shared_ptr<QVFileMessageBody> body,
                                                     const std::string& tag) {
  body->setRemotePath("https://files.example/" + tag);
  body->setDisplayName(tag + ".name");
  body->setSecretKey(tag + "-secret");
  body->setFileLength(100 + tag.size());
  body->setLocalPath("/local/" + tag);
  body->setDownloadStatus(QVFileMessageBody::DOWNLOADING);
  return body;
}

const RoundTripCase kRoundTripCases[] = {
    {"text", [] { return std::make_shared<QVTextMessageBody>("hello there"); }},
    {"location", [] { return std::make_shared<QVLocationMessageBody>(48.8566, 2.3522, "Paris"); }},
    {"command",
     [] {
       auto command = std::make_shared<QVCmdMessageBody>("refresh");
       // The second "scope" comes after another key, so grouping or merging equal keys would
       // change the list and fail the comparison.
       command->setParams({{"scope", "all"}, {"depth", "2"}, {"scope", "again"}});
       return command;
     }},
    {"custom",
     [] {
       auto custom = std::make_shared<QVCustomMessageBody>("gift");
       custom->setExts({{"item", "rose"}, {"count", "3"}});
       return custom;
     }},
    {"file",
     [] {
       return distinctFileParts(std::make_shared<QVFileMessageBody>(QVMessageBody::FILE), "doc");
     }},
    {"voice",
     [] {
       auto voice = std::make_shared<QVVoiceMessageBody>();
       distinctFileParts(voice, "clip");
       voice->setDuration(12);
       return voice;
     }},
    {"image",
     [] {
       auto image = std::make_shared<QVImageMessageBody>();
       distinctFileParts(image, "photo");
       // The fractions show that dimensions are not cut to whole numbers; a half and a quarter are
       // exact in binary, so they come back unchanged.
       image->setSize({1024.5, 768.25});
       image->setThumbnailRemotePath("https://files.example/photo-thumb");
       image->setThumbnailSecretKey("thumb-secret");
       image->setThumbnailDisplayName("thumb.name");
       image->setThumbnailFileLength(42);
       image->setThumbnailSize({128, 96});
       image->setThumbnailLocalPath("/local/thumb");
       // Differs from both the DOWNLOADING of the image itself and the PENDING a new body starts
       // with, so neither can stand in for it.
       image->setThumbnailDownloadStatus(QVFileMessageBody::FAILED);
       return image;
     }},
    {"video",
     [] {
       auto video = std::make_shared<QVVideoMessageBody>();
       distinctFileParts(video, "movie");
       video->setSize({1920, 1080});
       video->setDuration(95);
       video->setThumbnailRemotePath("https://files.example/movie-thumb");
       video->setThumbnailSecretKey("movie-thumb-secret");
       video->setThumbnailLocalPath("/local/movie-thumb");
       video->setThumbnailDownloadStatus(QVFileMessageBody::SUCCEEDED);
       return video;
     }},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to be in the namespace of
// RoundTripCase. Without it a failing test would print the parameter as raw bytes.
void PrintTo(const RoundTripCase& kind, std::ostream* out) { *out << kind.name; }

// The parameter is a kind together with whether the local members are written.
class QVMessageRoundTripTest : public ::testing::TestWithParam<std::tuple<RoundTripCase, bool>> {};

TEST_P(QVMessageRoundTripTest, EveryFieldReadsBack) {
  const RoundTripCase& kind = std::get<0>(GetParam());
  const bool includeLocalFields = std::get<1>(GetParam());
  auto original = kind.make();
  // Encoded before the original is touched below, so the encoder has real local values in hand and
  // must leave them out itself.
  const std::string json = encodedBody(original, includeLocalFields);
  auto decoded = QVMessageEncoder::decodeFromJson(json);
  ASSERT_NE(nullptr, decoded) << json;
  EXPECT_EQ("alice", decoded->from());
  EXPECT_EQ("bob", decoded->to());
  ASSERT_EQ(1u, decoded->bodies().size()) << json;

  if (!includeLocalFields) {
    // The names are searched for in the whole document, which works because no value in the table
    // contains one of them. The search is case-sensitive, so "localPath" does not cover
    // "thumbLocalPath" and both are listed.
    for (const char* local :
         {"localPath", "attachmentDownloadStatus", "thumbLocalPath", "thumbnailDownloadStatus"}) {
      EXPECT_EQ(std::string::npos, json.find(local)) << json;
    }
    // What was not written cannot be read back, so the original loses its local values too and the
    // two descriptions can be compared in full.
    test::forgetLocalFields(*original);
  }
  EXPECT_EQ(test::describe(*original), test::describe(*decoded->bodies()[0])) << json;
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, QVMessageRoundTripTest,
    ::testing::Combine(::testing::ValuesIn(kRoundTripCases), ::testing::Bool()),
    [](const ::testing::TestParamInfo<QVMessageRoundTripTest::ParamType>& info) {
      // The eight kinds, each with false and true, give sixteen tests, with names such as
      // imageWithLocalFields. The copy into a std::string is needed because two C strings cannot
      // be joined with +.
      std::string name = std::get<0>(info.param).name;
      return name + (std::get<1>(info.param) ? "WithLocalFields" : "WithoutLocalFields");
    });

TEST(QVMessageEncoderTest, TwoBodiesKeepTheirOrder) {
  // The bodies are of different kinds, so a swapped order shows in the type numbers 3 and 0.
  auto message = messageWith(std::make_shared<QVLocationMessageBody>(1.5, 2.5, "here"));
  message->addBody(std::make_shared<QVTextMessageBody>("second"));
  auto decoded = QVMessageEncoder::decodeFromJson(QVMessageEncoder::encodeToJson(*message, true));
  ASSERT_NE(nullptr, decoded);
  ASSERT_EQ(2u, decoded->bodies().size());
  EXPECT_EQ("type=3 lat=1.5 lng=2.5 addr=here", test::describe(*decoded->bodies()[0]));
  EXPECT_EQ("type=0 text=second", test::describe(*decoded->bodies()[1]));
}

TEST(QVMessageEncoderTest, DeliverOnlineOnlyIsNotStored) {
  auto command = std::make_shared<QVCmdMessageBody>("ping");
  // The flag is set to the opposite of its default, so the false read back below can only come
  // from the constructor: the document has no member for it.
  command->deliverOnlineOnly(true);
  auto decoded = QVMessageEncoder::decodeFromJson(encodedBody(command, true));
  ASSERT_NE(nullptr, decoded);
  EXPECT_FALSE(decoded->bodies()[0]->cast<QVCmdMessageBody>()->isDeliverOnlineOnly());
}

// The document holds only sender, receiver, bodies and attributes. Everything else keeps the
// defaults of a new message, so a caller that stores the id, conversation, chat type or status
// elsewhere has to set them after decoding.
TEST(QVMessageEncoderTest, DecodedMessageIsANewChatRecordForTheCallerToFill) {
  auto decoded = QVMessageEncoder::decodeFromJson(R"({"from":"a","to":"b","bodies":[]})");
  ASSERT_NE(nullptr, decoded);
  EXPECT_EQ("", decoded->msgId());
  EXPECT_EQ(QVMessage::CHAT, decoded->chatType());
  EXPECT_EQ(QVMessage::NEW, decoded->status());
  EXPECT_EQ("", decoded->conversationId());
  EXPECT_TRUE(decoded->ext().empty());
}

// A queued insert encodes its message while the process may be exiting: the member names
// it writes ("attachmentDownloadStatus" and "thumbnailDownloadStatus" are long enough to
// live on the heap) are still there.
TEST(QVMessageEncoderDeathTest, EncodingWhileTheProcessExitsKeepsEveryMemberName) {
  // In this style the child process runs the test binary again up to the death test instead of
  // only forking, which matters when threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto image = std::make_shared<QVImageMessageBody>();
  auto message = messageWith(image);
  const std::string expected = documentOf(
      R"({"type":"img","url":"","filename":"","size":{"width":0.0,"height":0.0},)"
      R"("file_length":0,"localPath":"","attachmentDownloadStatus":3,"thumbLocalPath":"",)"
      R"("thumbnailDownloadStatus":3})");
  // Encoding once in normal running shows that the expected text is right, so a later mismatch
  // points to the exit. The child passes through this line too, so it has already encoded the
  // message before its exit begins.
  ASSERT_EQ(expected, QVMessageEncoder::encodeToJson(*message, true));
  // Message and text are captured by value, so the callback holds its own share of the message and
  // its own copy of the text. Only a regular exit with code 0 passes; a child ended by a signal
  // fails the test.
  EXPECT_EXIT(test::exitWhileReading(
                  [message, expected] {
                    return QVMessageEncoder::encodeToJson(*message, true) == expected;
                  }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvex

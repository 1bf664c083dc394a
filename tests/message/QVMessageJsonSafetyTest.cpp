// What the stored JSON form must survive: numbers JSON cannot hold, documents nested beyond
// the parser's bound, and a message written while other threads change it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>

#include "BodyDescription.h"
#include "QVImageMessageBody.h"
#include "QVJsonMemberReader.h"
#include "QVLocationMessageBody.h"
#include "QVMessage.h"
#include "QVMessageBodyPrivate.h"
#include "QVMessageEncoder.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "Waiting.h"

namespace quorvex {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool isJson(const std::string& text) {
  rapidjson::Document document;
  return !document.Parse(text.c_str()).HasParseError();
}

struct NonFiniteCase {
  const char* name;
  std::function<std::shared_ptr<QVMessageBody>()> make;
  std::string readBack;
};

const NonFiniteCase kNonFiniteCases[] = {
    {"NaN latitude", [] { return std::make_shared<QVLocationMessageBody>(kNaN, 2.5, "a"); },
     "type=3 lat=-999 lng=2.5 addr=a"},
    {"infinite longitude",
     [] { return std::make_shared<QVLocationMessageBody>(1.5, -kInfinity, "a"); },
     "type=3 lat=1.5 lng=-999 addr=a"},
    {"infinite image width",
     [] {
       auto image = std::make_shared<QVImageMessageBody>();
       image->setSize({kInfinity, 3});
       image->setThumbnailRemotePath("t");
       image->setThumbnailSize({4, kNaN});
       return image;
     },
     "type=1 name= local= remote= secret= length=0 status=3 size=0x3 thumbName= thumbLocal= "
     "thumbRemote=t thumbSecret= thumbSize=4x0 thumbLength=0 thumbStatus=3"},
    {"NaN video height",
     [] {
       auto video = std::make_shared<QVVideoMessageBody>();
       video->setSize({5, kNaN});
       return video;
     },
     "type=2 name= local= remote= secret= length=0 status=3 size=5x0 duration=0 thumbLocal= "
     "thumbRemote= thumbSecret= thumbStatus=3"},
};

TEST(QVMessageJsonSafetyTest, NonFiniteNumbersAreWrittenAsValidJson) {
  for (const auto& c : kNonFiniteCases) {
    auto message = QVMessage::createSendMessage("a", "b", c.make(), QVMessage::CHAT);
    message->setAttribute("nan", kNaN);
    const std::string json = QVMessageEncoder::encodeToJson(*message, false);
    EXPECT_TRUE(isJson(json)) << c.name << ": " << json;
    auto decoded = QVMessageEncoder::decodeFromJson(json);
    ASSERT_NE(nullptr, decoded) << c.name << ": " << json;
    ASSERT_EQ(1u, decoded->bodies().size());
    EXPECT_EQ(c.readBack, test::describe(*decoded->bodies()[0])) << c.name;
  }
}

std::string nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

// The root object is one level, the "ext" array another.
std::string withExtValueNestedTo(int depth) {
  return R"({"bodies":[],"ext":[{"k":)" + nested(depth - 3, "1") + "}]}";
}

TEST(QVMessageJsonSafetyTest, DeepNestingIsRefusedLikeUnparsableText) {
  const std::string deep = nested(100000, "");
  const std::string documents[] = {
      R"({"bodies":[],"ext":)" + deep + "}",
      R"({"bodies":[],"ext":[{"k":)" + deep + "}]}",
      R"({"bodies":[],"ext":{"k":)" + deep + "}}",
      R"({"bodies":[{"type":"txt","msg":"x","deep":)" + deep + "}]}",
      R"({"bodies":[],"ext":[{"k":)" + std::string(100000, '{') + "}]}",
      deep,
  };
  for (const auto& json : documents) {
    EXPECT_EQ(nullptr, QVMessageEncoder::decodeFromJson(json)) << json.substr(0, 40);
  }
}

TEST(QVMessageJsonSafetyTest, NestingUpToTheBoundIsRead) {
  const int bound = QVJsonMemberReader::kMaxDepth;
  auto atBound = QVMessageEncoder::decodeFromJson(withExtValueNestedTo(bound));
  ASSERT_NE(nullptr, atBound);
  std::string value;
  EXPECT_TRUE(atBound->getAttribute("k", value));
  EXPECT_EQ(nested(bound - 3, "1"), value);
  EXPECT_EQ(nullptr, QVMessageEncoder::decodeFromJson(withExtValueNestedTo(bound + 1)));
}

TEST(QVMessageJsonSafetyTest, ACodecGivenDeeplyNestedTextChangesNothing) {
  QVTextMessageBody text("kept");
  text.codec()->decode(R"({"msg":"x","deep":)" + nested(100000, "") + "}");
  EXPECT_EQ("kept", text.text());
}

// Each number is read as the value its text names, in the class the reads tell apart; the
// zeros with a large exponent are those that the parser's own exact conversion turned into
// arbitrary numbers (0e40 read as -2.4e229).
TEST(QVMessageJsonSafetyTest, NumbersAreReadAsTheValuesTheirTextsName) {
  enum Class { INT32, INT64, UINT64, DOUBLE };
  const struct {
    const char* text;
    Class kind;
    double value;
  } cases[] = {
      {"0e40", DOUBLE, 0.0},
      {"-0e40", DOUBLE, -0.0},
      {"0.000e-25", DOUBLE, 0.0},
      {"0E+300", DOUBLE, 0.0},
      {"1e-400", DOUBLE, 0.0},
      {"0.1", DOUBLE, 0.1},
      {"40.0", DOUBLE, 40.0},
      {"2.2250738585072011e-308", DOUBLE, 2.2250738585072011e-308},
      {"4.9406564584124654e-324", DOUBLE, 4.9406564584124654e-324},
      {"1.7976931348623157e308", DOUBLE, 1.7976931348623157e308},
      {"18446744073709551616", DOUBLE, 18446744073709551616.0},
      {"40", INT32, 40},
      {"-0", INT32, 0},
      {"-2147483648", INT32, -2147483648.0},
      {"2147483648", INT64, 2147483648.0},
      {"-9223372036854775808", INT64, -9223372036854775808.0},
      {"9223372036854775808", UINT64, 9223372036854775808.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    rapidjson::Document document;
    ASSERT_TRUE(QVJsonMemberReader::parse(std::string("{\"v\":") + c.text + "}", document));
    int int32 = 0;
    long long int64 = 0;
    double number = 0;
    EXPECT_EQ(QVJsonMemberReader::readInt32(document, "v", int32), c.kind == INT32);
    EXPECT_EQ(QVJsonMemberReader::readInt64(document, "v", int64), c.kind <= INT64);
    EXPECT_EQ(QVJsonMemberReader::readDouble(document, "v", number), c.kind == DOUBLE);
    EXPECT_EQ(document["v"].GetDouble(), c.value);
    EXPECT_EQ(std::signbit(document["v"].GetDouble()), std::signbit(c.value));
  }
}

// A document of the message below: the attribute and the body's local path each hold one of
// the two values the other thread sets.
bool holdsOneOfTheStates(const std::string& json, const std::string& longText,
                         const std::string& longPath) {
  auto decoded = QVMessageEncoder::decodeFromJson(json);
  if (!decoded || decoded->bodies().size() != 1) return false;
  std::string value;
  if (!decoded->getAttribute("k", value) || (value != "first" && value != longText)) return false;
  const std::string path = decoded->bodies()[0]->cast<QVImageMessageBody>()->localPath();
  return path == "/first/path" || path == longPath;
}

// One thread writes the message again and again while another replaces an attribute and
// the local path of one of its bodies: every document written is valid and shows one of the
// values, never a mix.
TEST(QVMessageJsonSafetyTest, EncodingWhileAnotherThreadChangesTheMessage) {
  auto image = std::make_shared<QVImageMessageBody>();
  image->setLocalPath("/first/path");
  auto message = QVMessage::createSendMessage("a", "b", image, QVMessage::CHAT);
  message->setAttribute("k", std::string("first"));
  const std::string longPath = "/second/" + std::string(200, 'p');
  const std::string longText = std::string(300, 'v');

  constexpr int kChanges = 2000;
  std::atomic<bool> changing{true};
  test::Gate start;
  std::thread changer([&] {
    start.wait();
    for (int i = 0; i < kChanges; ++i) {
      message->setAttribute("k", i % 2 ? longText : std::string("first"));
      image->setLocalPath(i % 2 ? longPath : "/first/path");
    }
    changing = false;
  });

  start.open();
  // Checked after the join, so that a failure never leaves the other thread running.
  std::string firstBadDocument;
  int written = 0;
  while ((changing || written < 100) && firstBadDocument.empty()) {
    const std::string json = QVMessageEncoder::encodeToJson(*message, true);
    ++written;
    if (!holdsOneOfTheStates(json, longText, longPath)) firstBadDocument = json;
  }
  changer.join();
  EXPECT_EQ("", firstBadDocument);
}

}  // namespace
}  // namespace quorvex

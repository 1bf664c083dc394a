// Documents that other producers wrote (the service's conversation list, older clients, a
// damaged row): what is refused, what is dropped, and what each kind makes of members of
// the wrong type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BodyDescription.h"
#include "QVImageMessageBody.h"
#include "QVMessage.h"
#include "QVMessageEncoder.h"
#include "TempDir.h"

namespace quorvex {
namespace {

// A message needs one complete JSON text whose root is an object with a "bodies" member.
// {"from":"a","to":"b"} is well formed and refused only for lacking that member, while a trailing
// comma, a second root value or NaN makes the whole text unparsable.
TEST(QVMessageForeignJsonTest, DocumentsThatGiveNoMessage) {
  const std::vector<std::string> refused = {
      "",
      "not json",
      "[]",
      R"([{"bodies":[]}])",
      "\"bodies\"",
      "null",
      R"({"from":"a","to":"b"})",
      R"({"from":"a","bodies":[])",
      R"({"bodies":[]} {"bodies":[]})",
      R"({"bodies":[],})",
      R"({"bodies":[],"ext":NaN})",
  };
  for (const auto& json : refused) {
    EXPECT_EQ(nullptr, QVMessageEncoder::decodeFromJson(json)) << json;
  }
}

// Each document's bodies, described whole.
struct BodiesCase {
  // Printed when a row fails, since the rows share one test.
  const char* name;
  std::string json;
  // The expected describe() texts in array order. A dropped element leaves no entry, so an empty
  // list means a message that decoded without bodies, not a refused document.
  std::vector<std::string> bodies;
};

// The argument goes in as raw JSON, neither quoted nor escaped: "5" gives {"bodies":5}, and a
// caller that wants an array passes its brackets.
std::string withBodies(const std::string& bodies) { return R"({"bodies":)" + bodies + "}"; }

// A member of the wrong type leaves the default, such as status 3 or coordinate -999, so status
// 1.0 reads as 3 while the integer 7 passes unchecked. Coordinates and sizes are read as pairs:
// the integer lat 40 also discards lng -73.5 and the address, and width 10 discards height 20.0. A
// number counts as a double by how it is written, so 1e1 is accepted as 10. The NUL in the last
// row is appended separately because a string built from a literal would end there.
const BodiesCase kBodiesCases[] = {
    {"bodies not an array", withBodies("5"), {}},
    {"bodies an object", withBodies(R"({"type":"txt","msg":"x"})"), {}},
    {"unknown kind reads as text",
     withBodies(R"([{"type":"sticker","msg":"x"}])"),
     {"type=0 text=x"}},
    {"elements without a string type are dropped",
     withBodies(R"([{"msg":"a"},{"type":7,"msg":"b"},"txt",[],{"type":"txt","msg":"c"}])"),
     {"type=0 text=c"}},
    {"members of the wrong type are ignored",
     withBodies(R"([{"type":"txt","msg":5},{"type":"file","url":1,"filename":"f",)"
                R"("file_length":"9","secret":null,"attachmentDownloadStatus":1.0}])"),
     {"type=0 text=", "type=5 name=f local= remote= secret= length=0 status=3"}},
    {"an integer is not a coordinate",
     withBodies(R"([{"type":"loc","addr":"y","lat":40,"lng":-73.5}])"),
     {"type=3 lat=-999 lng=-999 addr="}},
    {"coordinates without an address",
     withBodies(R"([{"type":"loc","addr":5,"lat":40.0,"lng":1e1}])"),
     {"type=3 lat=40 lng=10 addr="}},
    {"a size needs two doubles",
     withBodies(R"([{"type":"img","size":{"width":10,"height":20.0}},)"
                R"({"type":"video","size":{"width":10.0}}])"),
     {"type=1 name= local= remote= secret= length=0 status=3 size=0x0 thumbName= "
      "thumbLocal= thumbRemote= thumbSecret= thumbSize=0x0 thumbLength=0 thumbStatus=3",
      "type=2 name= local= remote= secret= length=0 status=3 size=0x0 duration=0 "
      "thumbLocal= thumbRemote= thumbSecret= thumbStatus=3"}},
    {"an image without thumb takes url and secret, a video does not",
     withBodies(R"([{"type":"img","url":"u","secret":"s"},)"
                R"({"type":"video","url":"u","secret":"s"}])"),
     {"type=1 name= local= remote=u secret=s length=0 status=3 size=0x0 thumbName= "
      "thumbLocal= thumbRemote=u thumbSecret=s thumbSize=0x0 thumbLength=0 thumbStatus=3",
      "type=2 name= local= remote=u secret=s length=0 status=3 size=0x0 duration=0 "
      "thumbLocal= thumbRemote= thumbSecret= thumbStatus=3"}},
    {"statuses are kept as they stand",
     withBodies(R"([{"type":"file","attachmentDownloadStatus":7}])"),
     {"type=5 name= local= remote= secret= length=0 status=7"}},
    {"params skip what is not a string pair and keep repeated keys",
     withBodies(R"([{"type":"cmd","action":"a","param":["k",{"k":"1","n":2},[],)"
                R"({"k":"2"},{"m":{"x":"y"}}]}])"),
     {"type=6 action=a onlineOnly=0 params=[k=1;k=2;]"}},
    {"empty or absent pair arrays leave the lists empty",
     withBodies(R"([{"type":"cmd","action":"a","param":[]},)"
                R"({"type":"custom","customEvent":"e","customExts":"k"}])"),
     {"type=6 action=a onlineOnly=0 params=[]", "type=7 event=e exts=[]"}},
    {"custom exts read as params",
     withBodies(R"([{"type":"custom","customEvent":"e","customExts":[{"a":"1"},{"b":"2"}]}])"),
     {"type=7 event=e exts=[a=1;b=2;]"}},
    {"members read by name in any order",
     withBodies(R"([{"msg":"late","type":"txt"}])"),
     {"type=0 text=late"}},
    {"the text ends at its first NUL",
     std::string(R"({"bodies":[{"type":"txt","msg":"x"}]})") + std::string(1, '\0') + "junk",
     {"type=0 text=x"}},
};

TEST(QVMessageForeignJsonTest, BodiesReadFromForeignDocuments) {
  for (const auto& c : kBodiesCases) {
    auto message = QVMessageEncoder::decodeFromJson(c.json);
    // The message is dereferenced below, so a null one has to end the test here; the rows after it
    // then do not run.
    ASSERT_NE(nullptr, message) << c.name;
    std::vector<std::string> bodies;
    for (const auto& body : message->bodies()) bodies.push_back(test::describe(*body));
    // Comparing the whole lists also checks how many bodies were kept and in which order.
    EXPECT_EQ(c.bodies, bodies) << c.name;
  }
}

// A sender of the wrong type reads as empty and does not cost the message its other members. An
// empty "bodies" array is enough for the document to be accepted.
TEST(QVMessageForeignJsonTest, AddressingOnlyFromStrings) {
  auto message = QVMessageEncoder::decodeFromJson(R"({"from":1,"to":"b","bodies":[]})");
  ASSERT_NE(nullptr, message);
  EXPECT_EQ("", message->from());
  EXPECT_EQ("b", message->to());
}

// Both images put the status first in their text, to show that the order of members there does not
// matter. A length of 0 counts as unknown and is taken from the file, while a length that is given
// stays even when the file disagrees.
TEST(QVMessageForeignJsonTest, SucceededThumbnailWithoutLengthTakesItFromTheFile) {
  // The thumbnail's path and length are read before its status, so the fill finds the file.
  test::TempDir dir;
  // Five bytes, so that a length taken from the file differs from both recorded ones, 0 and 4.
  test::TempDir::writeFile(dir.file("t.jpg"), "12345");
  // The fragment ends in a comma and so needs another member after it. The path is not escaped, so
  // it must hold no quote or backslash.
  const std::string thumbnail = R"("thumbLocalPath":")" + dir.file("t.jpg") + R"(",)";
  auto message = QVMessageEncoder::decodeFromJson(
      withBodies(R"([{"thumbnailDownloadStatus":1,"type":"img",)" + thumbnail +
                 R"("thumbFileLength":0},)"
                 R"({"thumbnailDownloadStatus":1,"type":"img",)" +
                 thumbnail + R"("thumbFileLength":4}])"));
  ASSERT_NE(nullptr, message);
  const auto bodies = message->bodies();
  // Guards the two index accesses below.
  ASSERT_EQ(2u, bodies.size());
  EXPECT_EQ(5, bodies[0]->cast<QVImageMessageBody>()->thumbnailFileLength());
  EXPECT_EQ(4, bodies[1]->cast<QVImageMessageBody>()->thumbnailFileLength());
}

}  // namespace
}  // namespace quorvex

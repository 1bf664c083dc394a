// Extension attributes through the stored JSON form: the type each one comes back with, and
// how the two "ext" forms of other producers are read.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QVMessage.h"
#include "QVMessageEncoder.h"

namespace quorvex {
namespace {

using Type = QVAttributeValue::QVAttributeValueType;

// The text is pasted in unquoted as the value of "ext", so it has to be valid JSON by itself: 5
// gives {"bodies":[],"ext":5}.
std::shared_ptr<QVMessage> decodeExt(const std::string& ext) {
  return QVMessageEncoder::decodeFromJson(R"({"bodies":[],"ext":)" + ext + "}");
}

// One attribute as "key:type=text", all of a message's in key order.
std::vector<std::string> describeAttributes(const QVMessage& message) {
  std::vector<std::string> out;
  for (const auto& entry : message.ext()) {
    // The type appears as its enumerator's number, so an int attribute k of -5 reads "k:5=-5". In
    // the tables below 0 is bool, 5 int, 6 unsigned int, 7 64-bit, 10 double, 11 string and 13
    // JSON text.
    out.push_back(entry.first + ":" + std::to_string(entry.second->type()) + "=" +
                  entry.second->value<std::string>());
  }
  return out;
}

// The type and text are those expected after encoding and decoding, which can differ from the C++
// type that set stored. Each set uses the key "k", because the test builds its expected line with
// that key.
struct WrittenCase {
  const char* name;
  std::function<void(QVMessage&)> set;
  Type type;
  std::string text;
};

// An integer comes back with a type chosen by its value, not by the type it was set with: 5u and
// 7LL fit an int, 3000000000 exceeds 2147483647 but fits 32 unsigned bits, and 5000000000 needs 64
// bits. A double keeps its type even when whole, though its text is then just "2".
const WrittenCase kWrittenCases[] = {
    {"int stays int", [](QVMessage& m) { m.setAttribute("k", -5); }, QVAttributeValue::INT, "-5"},
    {"small unsigned int comes back int", [](QVMessage& m) { m.setAttribute("k", 5u); },
     QVAttributeValue::INT, "5"},
    {"small long long comes back int", [](QVMessage& m) { m.setAttribute("k", 7LL); },
     QVAttributeValue::INT, "7"},
    {"large unsigned int", [](QVMessage& m) { m.setAttribute("k", 3000000000u); },
     QVAttributeValue::UINT, "3000000000"},
    {"large long long", [](QVMessage& m) { m.setAttribute("k", 5000000000LL); },
     QVAttributeValue::INT64, "5000000000"},
    {"negative long long", [](QVMessage& m) { m.setAttribute("k", -5000000000LL); },
     QVAttributeValue::INT64, "-5000000000"},
    {"float comes back double", [](QVMessage& m) { m.setAttribute("k", 1.5f); },
     QVAttributeValue::DOUBLE, "1.5"},
    {"whole double stays double", [](QVMessage& m) { m.setAttribute("k", 2.0); },
     QVAttributeValue::DOUBLE, "2"},
    {"bool", [](QVMessage& m) { m.setAttribute("k", false); }, QVAttributeValue::BOOL, "0"},
    {"string", [](QVMessage& m) { m.setAttribute("k", std::string("x y")); },
     QVAttributeValue::STRING, "x y"},
    {"string true stays string", [](QVMessage& m) { m.setAttribute("k", "true"); },
     QVAttributeValue::STRING, "true"},
    {"C string",
     [](QVMessage& m) {
       // The array ends with this lambda, before the message is encoded, so the expected "c" also
       // needs the message to hold its own copy of the characters. The cast passes a pointer to
       // non-const char, unlike the literals in other rows.
       char text[] = "c";
       m.setAttribute("k", static_cast<char*>(text));
     },
     QVAttributeValue::STRING, "c"},
    {"JSON string stays JSON",
     [](QVMessage& m) { m.setAttribute("k", QVJsonString(R"({"a":[1,2]})")); },
     QVAttributeValue::JSONSTRING, R"({"a":[1,2]})"},
};

TEST(QVMessageAttributeJsonTest, WrittenAttributesComeBackWithTheirType) {
  for (const auto& c : kWrittenCases) {
    QVMessage message(QVMessage::CHAT);
    c.set(message);
    const std::string json = QVMessageEncoder::encodeToJson(message, true);
    auto decoded = QVMessageEncoder::decodeFromJson(json);
    // An assertion, because the next check dereferences decoded; a null here ends the whole test,
    // not just this row.
    ASSERT_NE(nullptr, decoded) << c.name;
    EXPECT_EQ(std::vector<std::string>{"k:" + std::to_string(c.type) + "=" + c.text},
              describeAttributes(*decoded))
        << c.name << ": " << json;
  }
}

// In the array form this key is the marker that turns the strings of its element into JSON text,
// so an attribute of that name is taken for the marker and dropped. Its neighbour sits in an
// element of its own and is read as usual.
TEST(QVMessageAttributeJsonTest, AnAttributeNamedIsJsonStringIsNotReadBack) {
  QVMessage message(QVMessage::CHAT);
  message.setAttribute("IsJsonString", "x");
  message.setAttribute("other", 1);
  auto decoded = QVMessageEncoder::decodeFromJson(QVMessageEncoder::encodeToJson(message, true));
  ASSERT_NE(nullptr, decoded);
  EXPECT_EQ(std::vector<std::string>{"other:5=1"}, describeAttributes(*decoded));
}

// Here ext is the raw JSON value of the member, and attributes are the lines of
// describeAttributes, so they must be listed in key order.
struct ForeignCase {
  const char* name;
  std::string ext;
  std::vector<std::string> attributes;
};

// The limits are worked through here: 2^63 - 1 is still a 64-bit integer, 2^64 - 1 is dropped, and
// 2^64 is read as a double, printed with six digits. The marker counts by its presence and only
// within its element: j is JSON even with false, while s in the next element stays a string. In
// the object form the marker is an ordinary bool attribute and a stays a string.
const ForeignCase kForeignCases[] = {
    {"an integer above the signed 64-bit range adds nothing",
     R"([{"big":18446744073709551615,"edge":9223372036854775807}])",
     {"edge:7=9223372036854775807"}},
    {"beyond both 64-bit ranges an integer is a double",
     R"([{"huge":18446744073709551616}])",
     {"huge:10=1.84467e+19"}},
    {"objects, arrays and null keep their compact text",
     R"([{"o":{ "a" : [1, 2.5] },"l":[ ],"n":null}])",
     {"l:13=[]", "n:13=null", R"(o:13={"a":[1,2.5]})"}},
    {"a string is JSON when its element says so, whatever the marker's value",
     R"([{"j":"[1]","IsJsonString":false},{"s":"[2]"}])",
     {"j:13=[1]", "s:11=[2]"}},
    {"elements that are not objects, or empty, are skipped",
     R"([1,"a",[{"x":1}],{},null,{"y":2}])",
     {"y:5=2"}},
    {"a key met twice keeps its last value", R"([{"k":1},{"k":"two"}])", {"k:11=two"}},
    {"the object form makes every string a string",
     R"({"a":"x","IsJsonString":true,"n":3000000000})",
     {"IsJsonString:0=1", "a:11=x", "n:6=3000000000"}},
    {"an empty array adds nothing", "[]", {}},
    {"any other type adds nothing", R"("k")", {}},
    {"nor does a number", "5", {}},
};

TEST(QVMessageAttributeJsonTest, ForeignExtensionsReadByValueType) {
  for (const auto& c : kForeignCases) {
    auto decoded = decodeExt(c.ext);
    // Even an "ext" that is a bare string or number must still give a message; it only adds no
    // attributes.
    ASSERT_NE(nullptr, decoded) << c.name;
    EXPECT_EQ(c.attributes, describeAttributes(*decoded)) << c.name;
  }
}

}  // namespace
}  // namespace quorvex

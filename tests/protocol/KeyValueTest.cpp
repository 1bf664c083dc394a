/*
 * Pins how a key-value entry stores a typed value in a protobuf message and what comes back when
 * it is read as each of seven C++ types. The constructor argument's type sets both the type tag
 * and the member that holds the value: bools and integers share one 64-bit varint, while float,
 * double and text each have their own. Reads go by the member and not by the tag, so a mismatched
 * read gives zero, false or empty text. Exact wire bytes and dump texts are checked too, so a
 * change in encoding or formatting shows up here.
 */
#include "KeyValue.h"

#include "Hex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvex {
namespace protocol {
namespace {

using test::fromHex;
using test::toHex;

std::string wireHex(const KeyValue& kv) { return toHex(kv.pb()->SerializeAsString()); }

// Every reading of one entry, so a table row can pin all seven at once.
struct Reading {
  bool b;
  int i;
  unsigned int u;
  long long ll;
  float f;
  double d;
  std::string s;
};

// The braces fill Reading by position, so the order of these calls must match the order of its
// fields.
Reading readAll(const KeyValue& kv) {
  return {kv.value<bool>(),   kv.value<int>(),   kv.value<unsigned int>(),
          kv.value<long long>(), kv.value<float>(), kv.value<double>(),
          kv.value<std::string>()};
}

void expectReading(const KeyValue& kv, const Reading& want) {
  const Reading got = readAll(kv);
  EXPECT_EQ(got.b, want.b);
  EXPECT_EQ(got.i, want.i);
  EXPECT_EQ(got.u, want.u);
  EXPECT_EQ(got.ll, want.ll);
  // Exact comparison works for the float and double rows because 1.5 and 2.5 have exact binary
  // forms.
  EXPECT_EQ(got.f, want.f);
  EXPECT_EQ(got.d, want.d);
  EXPECT_EQ(got.s, want.s);
}

TEST(KeyValueTest, NegativeIntIsSignExtendedAndReadsAsLargestUnsigned) {
  KeyValue kv("k", -1);
  EXPECT_EQ(kv.valueType(), KeyValue::INT);
  // The stored 64-bit -1 has all bits set; its low 32 bits read as unsigned are 4294967295.
  EXPECT_EQ(kv.value<unsigned int>(), 4294967295u);
  EXPECT_EQ(kv.value<long long>(), -1);
  EXPECT_EQ(kv.value<int>(), -1);
  // A 64-bit negative varint: ten bytes.
  EXPECT_EQ(wireHex(kv), "0a 01 6b 10 02 18 ff ff ff ff ff ff ff ff ff 01");
}

TEST(KeyValueTest, LargestUnsignedIsZeroExtendedAndReadsAsMinusOne) {
  // The unsigned value is widened without a sign, so the 64-bit read stays positive, while the int
  // read takes the same low 32 bits, all ones, as -1.
  KeyValue kv("k", 4294967295u);
  EXPECT_EQ(kv.valueType(), KeyValue::UINT);
  EXPECT_EQ(kv.pb()->varint_value(), 4294967295LL);
  EXPECT_EQ(kv.value<int>(), -1);
  EXPECT_EQ(kv.value<long long>(), 4294967295LL);
  EXPECT_EQ(wireHex(kv), "0a 01 6b 10 03 18 ff ff ff ff 0f");
}

TEST(KeyValueTest, IntegralReadsKeepTheLowThirtyTwoBits) {
  // This is 2^32, whose low 32 bits are all zero. Both 32-bit reads therefore give 0, yet the bool
  // read tests the full 64 bits and gives true.
  KeyValue kv("k", 4294967296LL);
  EXPECT_EQ(kv.valueType(), KeyValue::INT64);
  EXPECT_EQ(kv.value<int>(), 0);
  EXPECT_EQ(kv.value<unsigned int>(), 0u);
  EXPECT_EQ(kv.value<long long>(), 4294967296LL);
  EXPECT_TRUE(kv.value<bool>());
}

TEST(KeyValueTest, EachKindReadsOnlyFromItsOwnMember) {
  // The C++ type of each literal picks the constructor and with it the tag: 7 gives 2, 7u gives 3
  // and 0LL gives 4. Text is not parsed as a number, so "12" reads as 0 for the numeric types.
  const struct {
    const char* name;
    std::shared_ptr<KeyValue> kv;
    int type;
    Reading reading;
  } cases[] = {
      {"bool", std::make_shared<KeyValue>("k", true), 1, {true, 1, 1, 1, 0, 0, ""}},
      {"int", std::make_shared<KeyValue>("k", 7), 2, {true, 7, 7, 7, 0, 0, ""}},
      {"uint", std::make_shared<KeyValue>("k", 7u), 3, {true, 7, 7, 7, 0, 0, ""}},
      {"int64", std::make_shared<KeyValue>("k", 0LL), 4, {false, 0, 0, 0, 0, 0, ""}},
      // A float read as double gives 0.0: there is no conversion between members.
      {"float", std::make_shared<KeyValue>("k", 1.5f), 5, {false, 0, 0, 0, 1.5f, 0, ""}},
      {"double", std::make_shared<KeyValue>("k", 2.5), 6, {false, 0, 0, 0, 0, 2.5, ""}},
      {"string", std::make_shared<KeyValue>("k", std::string("12")), 7,
       {false, 0, 0, 0, 0, 0, "12"}},
      {"c-string", std::make_shared<KeyValue>("k", "x"), 7, {false, 0, 0, 0, 0, 0, "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kv->valueType(), c.type);
    expectReading(*c.kv, c.reading);
  }
}

TEST(KeyValueTest, BoolTrueIsStoredAsOne) {
  KeyValue kv("b", true);
  EXPECT_EQ(kv.pb()->varint_value(), 1);
  EXPECT_EQ(kv.value<int>(), 1);
  EXPECT_TRUE(kv.value<bool>());
  // A false is written out as 18 00 and not omitted, so a receiver can tell it from a missing
  // value.
  EXPECT_EQ(wireHex(KeyValue("b", false)), "0a 01 62 10 01 18 00");
}

TEST(KeyValueTest, RetaggedStringKeepsItsText) {
  KeyValue kv("j", std::string("{\"a\":1}"));
  // Only the tag changes; the text stays in the string member, which is why it still reads back.
  kv.setValueType(KeyValue::JSONSTRING);
  EXPECT_EQ(kv.valueType(), 8);
  EXPECT_EQ(kv.value<std::string>(), "{\"a\":1}");
}

TEST(KeyValueTest, EmptyKeyIsPresentOnTheWire) {
  KeyValue kv("", 1);
  EXPECT_TRUE(kv.pb()->has_key());
  EXPECT_EQ(wireHex(kv), "0a 00 10 02 18 01");
}

TEST(KeyValueTest, NullCStringIsTheEmptyText) {
  // The variable's type selects the C-string constructor. The null has to be caught there, since
  // building a std::string from a null pointer is undefined.
  const char* none = nullptr;
  KeyValue kv("k", none);
  EXPECT_EQ(kv.valueType(), KeyValue::STRING);
  EXPECT_TRUE(kv.pb()->has_string_value());
  EXPECT_EQ(kv.value<std::string>(), "");
}

TEST(KeyValueTest, EntryWithoutTypeOrValue) {
  pb::KeyValue wire;
  wire.set_key("k");
  KeyValue kv(wire);
  EXPECT_EQ(kv.valueType(), -1);
  expectReading(kv, {false, 0, 0, 0, 0, 0, ""});
}

TEST(KeyValueTest, UndeclaredTypeNumberReadsAsNoType) {
  pb::KeyValue wire;
  // The entry carries type number 9 and the varint 5. The type reads as absent, -1, but the
  // integer is still found because reading does not depend on the tag.
  ASSERT_TRUE(wire.ParseFromString(fromHex("0a 01 6b 10 09 18 05")));
  KeyValue kv(wire);
  EXPECT_EQ(kv.valueType(), -1);
  EXPECT_EQ(kv.value<int>(), 5);
}

TEST(KeyValueTest, Dumps) {
  pb::KeyValue keyAndType;
  keyAndType.set_key("k");
  keyAndType.set_type(pb::KeyValue::INT);
  // Doubles are dumped with six significant digits, so the text cannot restore 1.0 / 3 exactly. An
  // absent field is left out along with its separator, and an entry with no fields leaves just the
  // two spaces between the braces.
  const struct {
    std::shared_ptr<KeyValue> kv;
    const char* dump;
  } cases[] = {
      {std::make_shared<KeyValue>("n", -3), "{ key : n, type : 2, value : -3 }"},
      {std::make_shared<KeyValue>("u", 4294967295u), "{ key : u, type : 3, value : 4294967295 }"},
      {std::make_shared<KeyValue>("b", true), "{ key : b, type : 1, value : 1 }"},
      {std::make_shared<KeyValue>("f", 0.25f), "{ key : f, type : 5, value : 0.25 }"},
      {std::make_shared<KeyValue>("d", 1.0 / 3), "{ key : d, type : 6, value : 0.333333 }"},
      // Text goes out as it is: no quotes, no escaping.
      {std::make_shared<KeyValue>("s", "a, \"b\""), "{ key : s, type : 7, value : a, \"b\" }"},
      {std::make_shared<KeyValue>(keyAndType), "{ key : k, type : 2 }"},
      {std::make_shared<KeyValue>(pb::KeyValue()), "{  }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.kv->toString(), c.dump);
    EXPECT_EQ(c.kv->toString(), c.dump) << "a second rendering gives the same text";
  }
}

TEST(KeyValueTest, CopiesAndClonesAreIndependent) {
  KeyValue source("k", 1);
  KeyValue copy(source);
  KeyValue assigned("other", std::string("x"));
  assigned = source;
  std::unique_ptr<pb::KeyValue> clone(source.clone());
  source.setValueType(KeyValue::JSONSTRING);
  // pb() gives write access to the entry's own message, so this changes source itself and would
  // show in any copy that shared it.
  source.pb()->set_key("changed");

  for (const KeyValue* kv : {&copy, &assigned}) {
    EXPECT_EQ(kv->key(), "k");
    EXPECT_EQ(kv->valueType(), KeyValue::INT);
    EXPECT_EQ(kv->value<int>(), 1);
  }
  EXPECT_EQ(clone->key(), "k");

  KeyValue& alias = copy;
  copy = alias;
  EXPECT_EQ(copy.toString(), "{ key : k, type : 2, value : 1 }");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

/*
 * Pins down how an attribute value reads back, writes itself as JSON and binds to SQLite. A value
 * carries a type tag beside its text, and the tests compare its tag, typed readings and output
 * with known results. The database tests go through a fixture that stores one value in an emptied
 * in-memory table and hands back a statement positioned on that row. The statement must be
 * released before the fixture closes the connection, so tests hold it in a local or a temporary.
 */
#include "QVAttributeValue.h"

#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sqlite3.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace quorvex {
namespace {

// A failed write is recorded without stopping the helper, because GoogleTest's fatal assertions
// work only in functions returning void.
std::string toJson(const QVAttributeValue& value) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  EXPECT_TRUE(value.write(&writer));
  return buffer.GetString();
}

// A one-column in-memory table: bind a value, read back what SQLite stored.
class SqliteRoundTrip : public ::testing::Test {
 protected:
  // The column has no declared type, so SQLite keeps the storage class that was bound. A TEXT
  // column would turn integers into text and spoil the type checks.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &mDb), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(mDb, "CREATE TABLE t (v)", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // SQLite will not close a connection that still has unfinalized statements. Rows held by a test
  // body are gone by now, since its locals are destroyed before TearDown runs.
  void TearDown() override { sqlite3_close(mDb); }

  // Inserts the value and returns a statement positioned on its row.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> store(const QVAttributeValue& value) {
    sqlite3_exec(mDb, "DELETE FROM t", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(mDb, "INSERT INTO t VALUES (?)", -1, &insert, nullptr),
              SQLITE_OK);
    EXPECT_TRUE(value.bind(insert, 1));
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_stmt* select = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(mDb, "SELECT v, typeof(v) FROM t", -1, &select, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(select), SQLITE_ROW);
    return {select, sqlite3_finalize};
  }

  // Column 1 holds typeof(v) as the query computed it, so reading column 0 as text first does not
  // alter the answer.
  std::string storedType(sqlite3_stmt* row) {
    return reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
  }

  sqlite3* mDb = nullptr;
};

TEST(QVAttributeValueTest, DefaultValueIsNull) {
  QVAttributeValue value;
  EXPECT_EQ(value.type(), QVAttributeValue::NULLOBJ);
  EXPECT_EQ(toJson(value), "null");
}

TEST(QVAttributeValueTest, BoolTextAndReadings) {
  QVAttributeValue value(true);
  EXPECT_EQ(value.type(), QVAttributeValue::BOOL);
  EXPECT_EQ(value.value<std::string>(), "1");
  EXPECT_TRUE(value.value<bool>());
  EXPECT_EQ(value.value<int>(), 1);
  EXPECT_EQ(toJson(value), "true");
}

// Readings parse the text as a stream does: leading blanks are skipped and parsing stops at the
// first character that does not fit, so " 17xyz" gives 17. Text that does not start with a number,
// such as "abc" or "true", gives zero or false. The tag stays that of a string even when the text
// is numeric.
TEST(QVAttributeValueTest, StringsConvertByStreamWhateverTheTag) {
  QVAttributeValue text("abc");
  EXPECT_TRUE(text.is<std::string>());
  EXPECT_EQ(text.value<int>(), 0);
  EXPECT_FALSE(text.value<bool>());
  QVAttributeValue number(std::string("42"));
  EXPECT_EQ(number.value<int>(), 42);
  EXPECT_FALSE(number.is<int>());
  EXPECT_EQ(QVAttributeValue(" 17xyz").value<long long>(), 17);
  // A standard stream reading 7 into a bool stores true yet sets its fail bit, so a conversion
  // that answered false on failure would break this.
  EXPECT_TRUE(QVAttributeValue("7").value<bool>());
  EXPECT_FALSE(QVAttributeValue("true").value<bool>());
}

// Six digits is the default precision of a C++ stream. 1234567 needs seven, so it is rounded and
// switches to exponent form, while 3.0 loses its point and zeros.
TEST(QVAttributeValueTest, FloatingPointKeepsSixSignificantDigits) {
  struct Case {
    QVAttributeValue value;
    const char* text;
  };
  const Case cases[] = {
      {QVAttributeValue(3.14159265), "3.14159"},
      {QVAttributeValue(1234567.0f), "1.23457e+06"},
      {QVAttributeValue(0.1f), "0.1"},
      {QVAttributeValue(3.0), "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value.value<std::string>(), c.text);
  }
  EXPECT_EQ(toJson(QVAttributeValue(3.14159265)), "3.14159");
}

TEST(QVAttributeValueTest, EachNumericConstructorSetsItsOwnTag) {
  EXPECT_EQ(QVAttributeValue(static_cast<short>(-5)).type(), QVAttributeValue::SHORT);
  EXPECT_TRUE(QVAttributeValue(static_cast<short>(-5)).is<short>());
  EXPECT_FALSE(QVAttributeValue(static_cast<short>(-5)).is<unsigned short>());
  EXPECT_EQ(toJson(QVAttributeValue(static_cast<short>(-5))), "-5");
  EXPECT_EQ(QVAttributeValue(static_cast<unsigned short>(5)).type(), QVAttributeValue::USHORT);
  EXPECT_EQ(QVAttributeValue(5).type(), QVAttributeValue::INT);
  EXPECT_EQ(QVAttributeValue(5u).type(), QVAttributeValue::UINT);
  EXPECT_EQ(QVAttributeValue(5LL).type(), QVAttributeValue::INT64);
  EXPECT_EQ(QVAttributeValue(int64_t{5}).type(), QVAttributeValue::INT64);
  EXPECT_EQ(QVAttributeValue(5ULL).type(), QVAttributeValue::UINT64);
  EXPECT_EQ(QVAttributeValue(1.5f).type(), QVAttributeValue::FLOAT);
  EXPECT_EQ(QVAttributeValue(1.5).type(), QVAttributeValue::DOUBLE);
}

TEST(QVAttributeValueTest, JsonWritingByKind) {
  EXPECT_EQ(toJson(QVAttributeValue(4000000000u)), "4000000000");
  EXPECT_EQ(toJson(QVAttributeValue(-9000000000LL)), "-9000000000");
  EXPECT_EQ(toJson(QVAttributeValue(18446744073709551615ULL)), "18446744073709551615");
  // JSON held as a value is written as an escaped string, not spliced in as an object.
  EXPECT_EQ(toJson(QVAttributeValue(QVJsonString("{\"a\":1}"))), "\"{\\\"a\\\":1}\"");
  EXPECT_EQ(toJson(QVAttributeValue(std::vector<std::string>{"x", "y"})), "[\"x\",\"y\"]");
  // RapidJSON would write an embedded zero byte as an escape, so the short result shows that
  // write() passes on only the text before it.
  EXPECT_EQ(toJson(QVAttributeValue(std::string("a\0b", 3))), "\"a\"");
  EXPECT_FALSE(QVAttributeValue(1).write(nullptr));
}

TEST(QVAttributeValueTest, SetValueOnAListKeepsTheList) {
  QVAttributeValue value(std::vector<std::string>{"a", "b"});
  EXPECT_TRUE(value.is<std::vector<std::string>>());
  // Replacing the value changes the tag and the text but leaves the list in place, so "9" and the
  // two old entries can both be read afterwards.
  value.setValue(9);
  EXPECT_EQ(value.type(), QVAttributeValue::INT);
  EXPECT_EQ(value.value<std::string>(), "9");
  EXPECT_EQ(value.value<std::vector<std::string>>(), (std::vector<std::string>{"a", "b"}));
  value.setValue<std::string>("s");
  EXPECT_TRUE(value.is<std::string>());
  value.setValue(QVJsonString("[]"));
  EXPECT_TRUE(value.is<QVJsonString>());
  EXPECT_EQ(value.value<QVJsonString>().get(), "[]");
}

// 4000000000 does not fit a signed 32-bit integer; bound as one, it would come back as -294967296.
TEST_F(SqliteRoundTrip, UnsignedIntKeepsItsValue) {
  auto row = store(QVAttributeValue(4000000000u));
  EXPECT_EQ(sqlite3_column_int64(row.get(), 0), 4000000000LL);
  EXPECT_EQ(storedType(row.get()), "integer");
}

TEST_F(SqliteRoundTrip, EveryBindableKind) {
  struct Case {
    QVAttributeValue value;
    const char* type;
    const char* text;
  };
  const Case cases[] = {
      {QVAttributeValue(true), "integer", "1"},
      {QVAttributeValue(-7), "integer", "-7"},
      {QVAttributeValue(-9000000000LL), "integer", "-9000000000"},
      {QVAttributeValue(2.5), "real", "2.5"},
      {QVAttributeValue(std::string("it's")), "text", "it's"},
      {QVAttributeValue(QVJsonString("{}")), "text", "{}"},
      {QVAttributeValue(), "null", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto row = store(c.value);
    EXPECT_EQ(storedType(row.get()), c.type);
    const unsigned char* text = sqlite3_column_text(row.get(), 0);
    // For SQL NULL the column text is a null pointer, from which no std::string may be built, so
    // it is compared as empty text.
    EXPECT_EQ(text ? reinterpret_cast<const char*>(text) : "", std::string(c.text));
  }
}

// An integer kind has the text a string stream writes, and binds and writes exactly what a
// string stream reads back from that text.
class IntegerKinds : public SqliteRoundTrip {
 protected:
  // Sends one number through three outlets: text, SQLite integer and JSON. The expected integer
  // comes from parsing the text back, which ties the stored form to the text.
  template <class T>
  void expectSameAsItsText(T number) {
    SCOPED_TRACE(QVStringUtil::convert2String(number));
    const QVAttributeValue value(number);
    const std::string text = value.value<std::string>();
    EXPECT_EQ(text, QVStringUtil::convert2String(number));
    const T readBack = QVStringUtil::convertFromString<T>(text);
    auto row = store(value);
    // The largest unsigned 64-bit number becomes -1 on both sides, because SQLite integers are
    // signed and the cast keeps the bit pattern.
    EXPECT_EQ(sqlite3_column_int64(row.get(), 0), static_cast<long long>(readBack));
    if constexpr (std::is_same<T, bool>::value) {
      EXPECT_EQ(toJson(value), readBack ? "true" : "false");
    } else {
      EXPECT_EQ(toJson(value), text);
    }
  }
  template <class T>
  void expectLimitsSameAsTheirText() {
    expectSameAsItsText(std::numeric_limits<T>::min());
    expectSameAsItsText(std::numeric_limits<T>::max());
    expectSameAsItsText(static_cast<T>(0));
    expectSameAsItsText(static_cast<T>(1));
  }
};

TEST_F(IntegerKinds, StoreAndWriteWhatTheirTextReadsAs) {
  expectLimitsSameAsTheirText<bool>();
  expectLimitsSameAsTheirText<short>();
  expectLimitsSameAsTheirText<unsigned short>();
  expectLimitsSameAsTheirText<int>();
  expectLimitsSameAsTheirText<unsigned int>();
  expectLimitsSameAsTheirText<long>();
  expectLimitsSameAsTheirText<unsigned long>();
  expectLimitsSameAsTheirText<long long>();
  expectLimitsSameAsTheirText<unsigned long long>();
  expectSameAsItsText(-1);
  expectSameAsItsText(-1234567890123LL);
  expectSameAsItsText(9223372036854775808ULL);
}

TEST_F(IntegerKinds, SetValueReplacesTheNumberWithTheText) {
  QVAttributeValue value(7);
  value.setValue(-42LL);
  EXPECT_EQ(value.value<std::string>(), "-42");
  // The temporary statement lives until the full expression ends, so the column is read before the
  // row is finalized.
  EXPECT_EQ(sqlite3_column_int64(store(value).get(), 0), -42);
  value.setValue(3.75);
  EXPECT_EQ(sqlite3_column_double(store(value).get(), 0), 3.75);
  value.setValue(std::string("text"));
  EXPECT_EQ(storedType(store(value).get()), "text");
  value.setValue(static_cast<unsigned short>(65535));
  EXPECT_EQ(sqlite3_column_int64(store(value).get(), 0), 65535);
}

// Binding hands SQLite the full length, unlike the JSON output, which stops at the zero byte. The
// explicit 3 is needed to get that byte into the string at all.
TEST_F(SqliteRoundTrip, TextWithNulKeepsEveryByte) {
  auto row = store(QVAttributeValue(std::string("a\0b", 3)));
  EXPECT_EQ(sqlite3_column_bytes(row.get(), 0), 3);
}

TEST_F(SqliteRoundTrip, LargeUnsigned64ReadsBackAsUnsigned) {
  auto row = store(QVAttributeValue(18446744073709551615ULL));
  EXPECT_EQ(static_cast<unsigned long long>(sqlite3_column_int64(row.get(), 0)),
            18446744073709551615ULL);
}

// A list cannot be bound, index 5 is beyond the single parameter, and a null statement is turned
// down too. The insert is never stepped, but it must still be finalized so that the connection can
// close.
TEST_F(SqliteRoundTrip, ListAndNullStatementAreRefused) {
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(mDb, "INSERT INTO t VALUES (?)", -1, &insert, nullptr),
            SQLITE_OK);
  EXPECT_FALSE(QVAttributeValue(std::vector<std::string>{"a"}).bind(insert, 1));
  EXPECT_FALSE(QVAttributeValue(1).bind(insert, 5));
  EXPECT_FALSE(QVAttributeValue(1).bind(nullptr, 1));
  sqlite3_finalize(insert);
}

}  // namespace
}  // namespace quorvex

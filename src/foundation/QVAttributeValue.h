// The system's one typed value: a type tag plus the value in text form (and, for the list
// kind, a list of strings). It carries message extension attributes, configuration values,
// REST parameters and SQL parameters. Any value can be read back as any type; the text is
// converted with QVStringUtil.
//
// A value made from an integer (bool and characters included) also keeps that integer, so
// binding it to a statement or writing it as JSON needs no conversion back from its text;
// what is stored and written is exactly what reading the text back would give. A
// floating-point value is stored as its six-digit text reads, so it goes through the text.
//
// A plain value class: copyable, no lock.
#ifndef QUORVEX_QVATTRIBUTEVALUE_H
#define QUORVEX_QVATTRIBUTEVALUE_H

#include <charconv>
#include <string>
#include <type_traits>
#include <vector>

#include "QVJsonString.h"
#include "QVStringUtil.h"

namespace quorvex {

class QVAttributeValue {
 public:
  enum QVAttributeValueType {
    BOOL = 0,
    CHAR = 1,
    UCHAR = 2,
    SHORT = 3,
    USHORT = 4,
    INT = 5,
    UINT = 6,
    INT64 = 7,
    UINT64 = 8,
    FLOAT = 9,
    DOUBLE = 10,
    STRING = 11,
    STRVECTOR = 12,
    JSONSTRING = 13,
    NULLOBJ = 14,
  };

  // The tag of each type a value can be made from; `long` and `unsigned long` (the
  // platform's int64_t and uint64_t) count as the 64-bit kinds.
  template <class T>
  struct TypeTag;

  QVAttributeValue() = default;
  QVAttributeValue(bool value);
  QVAttributeValue(char value);
  QVAttributeValue(unsigned char value);
  QVAttributeValue(short value);
  QVAttributeValue(unsigned short value);
  QVAttributeValue(int value);
  QVAttributeValue(unsigned int value);
  QVAttributeValue(long value);
  QVAttributeValue(unsigned long value);
  QVAttributeValue(long long value);
  QVAttributeValue(unsigned long long value);
  QVAttributeValue(float value);
  QVAttributeValue(double value);
  QVAttributeValue(const std::string& value);
  QVAttributeValue(const char* value);
  QVAttributeValue(char* value);
  QVAttributeValue(const QVJsonString& value);
  QVAttributeValue(const std::vector<std::string>& value);

  QVAttributeValueType type() const { return mType; }

  template <class T>
  bool is() const {
    return mType == TypeTag<T>::value;
  }

  // Sets the tag of T and the text; only the string-vector form touches the list.
  template <class T>
  void setValue(const T& value) {
    static_assert(std::is_arithmetic<T>::value, "no attribute value kind for this type");
    mType = TypeTag<T>::value;
    if constexpr (std::is_integral<T>::value) {
      mInteger = static_cast<long long>(value);
      mText = integerText(value);
    } else {
      mText = QVStringUtil::convert2String(value);
    }
  }
  void setValue(const char* value) {
    mType = STRING;
    mText = value ? value : "";
  }
  void setValue(char* value) { setValue(static_cast<const char*>(value)); }

  // Converts the text (or, for a list, copies the list) whatever the tag is.
  template <class T>
  T value() const {
    static_assert(std::is_arithmetic<T>::value, "no attribute value kind for this type");
    return QVStringUtil::convertFromString<T>(mText);
  }

  // Writes the value to a rapidjson::Writer<rapidjson::StringBuffer> passed untyped.
  // False for a null writer or an unknown tag.
  bool write(void* writer) const;

  // Binds the value to the one-based parameter `index` of an sqlite3_stmt passed untyped.
  // False for a null statement, a list value, or a failing bind.
  bool bind(void* statement, int index) const;

 private:
  // The text QVStringUtil::convert2String gives an integer, made without a string stream.
  template <class T>
  static std::string integerText(const T& value) {
    if constexpr (std::is_same<T, bool>::value) {
      return value ? "1" : "0";
    } else if constexpr (std::is_same<T, char>::value || std::is_same<T, unsigned char>::value) {
      return std::string(1, static_cast<char>(value));
    } else {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
      return std::string(digits, end);
    }
  }
  // The integer the value was made from, for the integer kinds (unsigned 64-bit values keep
  // their bits).
  template <class T>
  T integer() const {
    return static_cast<T>(mInteger);
  }

  std::string mText;
  QVAttributeValueType mType = NULLOBJ;
  std::vector<std::string> mList;
  // Set with the text by every integer kind; meaningless for the other kinds.
  long long mInteger = 0;
};

template <> struct QVAttributeValue::TypeTag<bool> { static constexpr QVAttributeValueType value = BOOL; };
template <> struct QVAttributeValue::TypeTag<char> { static constexpr QVAttributeValueType value = CHAR; };
template <> struct QVAttributeValue::TypeTag<unsigned char> { static constexpr QVAttributeValueType value = UCHAR; };
template <> struct QVAttributeValue::TypeTag<short> { static constexpr QVAttributeValueType value = SHORT; };
template <> struct QVAttributeValue::TypeTag<unsigned short> { static constexpr QVAttributeValueType value = USHORT; };
template <> struct QVAttributeValue::TypeTag<int> { static constexpr QVAttributeValueType value = INT; };
template <> struct QVAttributeValue::TypeTag<unsigned int> { static constexpr QVAttributeValueType value = UINT; };
template <> struct QVAttributeValue::TypeTag<long> { static constexpr QVAttributeValueType value = INT64; };
template <> struct QVAttributeValue::TypeTag<unsigned long> { static constexpr QVAttributeValueType value = UINT64; };
template <> struct QVAttributeValue::TypeTag<long long> { static constexpr QVAttributeValueType value = INT64; };
template <> struct QVAttributeValue::TypeTag<unsigned long long> { static constexpr QVAttributeValueType value = UINT64; };
template <> struct QVAttributeValue::TypeTag<float> { static constexpr QVAttributeValueType value = FLOAT; };
template <> struct QVAttributeValue::TypeTag<double> { static constexpr QVAttributeValueType value = DOUBLE; };
template <> struct QVAttributeValue::TypeTag<std::string> { static constexpr QVAttributeValueType value = STRING; };
template <> struct QVAttributeValue::TypeTag<QVJsonString> { static constexpr QVAttributeValueType value = JSONSTRING; };
template <> struct QVAttributeValue::TypeTag<std::vector<std::string>> { static constexpr QVAttributeValueType value = STRVECTOR; };

template <>
inline void QVAttributeValue::setValue<std::string>(const std::string& value) {
  mType = STRING;
  mText = value;
}
template <>
inline void QVAttributeValue::setValue<QVJsonString>(const QVJsonString& value) {
  mType = JSONSTRING;
  mText = value.get();
}
template <>
inline void QVAttributeValue::setValue<std::vector<std::string>>(
    const std::vector<std::string>& value) {
  mType = STRVECTOR;
  mText.clear();
  mList = value;
}

template <>
inline std::string QVAttributeValue::value<std::string>() const {
  return mText;
}
template <>
inline QVJsonString QVAttributeValue::value<QVJsonString>() const {
  return QVJsonString(mText);
}
template <>
inline std::vector<std::string> QVAttributeValue::value<std::vector<std::string>>() const {
  return mList;
}

// Defined after the specialisations above, which they use.
inline QVAttributeValue::QVAttributeValue(bool value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(char value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(unsigned char value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(short value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(unsigned short value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(int value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(unsigned int value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(long value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(unsigned long value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(long long value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(unsigned long long value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(float value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(double value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(const std::string& value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(const char* value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(char* value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(const QVJsonString& value) { setValue(value); }
inline QVAttributeValue::QVAttributeValue(const std::vector<std::string>& value) { setValue(value); }

}  // namespace quorvex

#endif  // QUORVEX_QVATTRIBUTEVALUE_H

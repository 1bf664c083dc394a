// One typed key/value entry of a chat message on the wire: an extension attribute of a
// message body, a parameter of a command content or an extension of a custom content.
//
// The entry owns one wire pb::KeyValue for its whole life. The declared type travels with
// the value so that a receiver can restore it; every integral kind shares the one 64-bit
// varint member, floats and doubles have their own, plain and JSON text share the string
// member:
//   BOOL 1, INT 2 (sign-extended), UINT 3 (zero-extended), INT64 4  -> varint_value
//   FLOAT 5 -> float_value, DOUBLE 6 -> double_value, STRING 7, JSONSTRING 8 -> string_value
// The tag and the member are set together by the constructors but are not tied afterwards:
// setValueType changes only the tag, and a received entry may carry any mix. Readers pick
// value<T>() by valueType(); value<T>() reads its own member only and never converts
// between members (a float entry read as double gives 0.0).
//
// Ownership: a body or content that is handed an entry copies its wire form at that moment
// and takes over the node; later changes to the node do not reach the copy.
//
// No lock. An entry belongs to one thread at a time; toString() uses the node's own text
// builder.
#ifndef QUORVEX_PROTOCOL_KEYVALUE_H
#define QUORVEX_PROTOCOL_KEYVALUE_H

#include <memory>
#include <string>
#include <type_traits>

#include "BaseNode.h"
#include "keyvalue.pb.h"

namespace quorvex {
namespace protocol {

class KeyValue : public BaseNode {
 public:
  // The wire enumeration's numbers.
  enum ValueType {
    BOOL = 1,
    INT = 2,
    UINT = 3,
    INT64 = 4,
    FLOAT = 5,
    DOUBLE = 6,
    STRING = 7,
    JSONSTRING = 8,
  };

  // Sets the type for T, the key (also when empty) and the value. No constructor makes a
  // JSONSTRING entry: re-tag a STRING one with setValueType(JSONSTRING).
  template <class T>
  KeyValue(const std::string& key, const T& value) : mKv(new pb::KeyValue) {
    static_assert(isValueType<T>(),
                  "a KeyValue holds bool, int, unsigned int, long long, float, double or "
                  "std::string");
    assign(key, value);
  }
  // A STRING entry of the characters up to the terminating zero; null reads as "".
  KeyValue(const std::string& key, const char* value);
  // Wraps a deep copy of a received wire entry.
  explicit KeyValue(const pb::KeyValue& kv);
  KeyValue(const KeyValue& other);
  KeyValue& operator=(const KeyValue& other);
  ~KeyValue() override;

  // -1 when the entry carries no type.
  int valueType() const;
  // Replaces the tag only; pass one of the eight values.
  void setValueType(ValueType type);
  // The empty text when absent.
  const std::string& key() const;

  // T is one of bool, int, unsigned int, long long, float, double, std::string:
  //   bool: varint != 0; int / unsigned int: the varint's low 32 bits; long long: the varint;
  //   float, double, std::string: their own member.
  // An entry whose value lies in another member, or in none, reads as false, 0, 0.0 or "".
  template <class T>
  T value() const;

  // "{ key : k, type : 2, value : -1 }", each property only when present; text values are
  // written as they are.
  std::string toString() override;

  // A new copy of the wire entry, owned by the caller.
  pb::KeyValue* clone() const;
  // The wire entry itself, borrowed for the life of this node.
  pb::KeyValue* pb() const;

 private:
  template <class T>
  static constexpr bool isValueType() {
    return std::is_same<T, bool>::value || std::is_same<T, int>::value ||
           std::is_same<T, unsigned int>::value || std::is_same<T, long long>::value ||
           std::is_same<T, float>::value || std::is_same<T, double>::value ||
           std::is_same<T, std::string>::value;
  }

  void assign(const std::string& key, bool value);
  void assign(const std::string& key, int value);
  void assign(const std::string& key, unsigned int value);
  void assign(const std::string& key, long long value);
  void assign(const std::string& key, float value);
  void assign(const std::string& key, double value);
  void assign(const std::string& key, const std::string& value);
  void setTypeAndKey(ValueType type, const std::string& key);

  std::unique_ptr<pb::KeyValue> mKv;
};

// Only the seven value types are readable; any other T stops the build here.
template <class T>
T KeyValue::value() const {
  static_assert(isValueType<T>(),
                "value<T>() reads bool, int, unsigned int, long long, float, double or "
                "std::string");
  return T();
}

template <>
bool KeyValue::value<bool>() const;
template <>
int KeyValue::value<int>() const;
template <>
unsigned int KeyValue::value<unsigned int>() const;
template <>
long long KeyValue::value<long long>() const;
template <>
float KeyValue::value<float>() const;
template <>
double KeyValue::value<double>() const;
template <>
std::string KeyValue::value<std::string>() const;

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_KEYVALUE_H

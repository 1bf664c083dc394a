/*
 * Stores a key, a type tag and one value in a protobuf message and reads them back by C++ type.
 * The constructors go through the assign overloads, which set tag and key with setTypeAndKey and
 * then the matching value member. The value members form a oneof, so setting one clears the
 * others, and each value<T>() checks for its own member before reading it.
 */
#include "KeyValue.h"

#include <cstdint>

namespace quorvex {
namespace protocol {

KeyValue::KeyValue(const std::string& key, const char* value) : mKv(new pb::KeyValue) {
  // The explicit std::string matters: a bare const char* would convert to bool in preference to
  // std::string and pick the BOOL overload.
  assign(key, std::string(value ? value : ""));
}

KeyValue::KeyValue(const pb::KeyValue& kv) : mKv(new pb::KeyValue(kv)) {}

KeyValue::KeyValue(const KeyValue& other) : BaseNode(), mKv(new pb::KeyValue(*other.mKv)) {}

KeyValue& KeyValue::operator=(const KeyValue& other) {
  if (this != &other) mKv->CopyFrom(*other.mKv);
  return *this;
}

KeyValue::~KeyValue() = default;

// The cast carries the number over unchanged, so ValueType must keep the same numbers as the wire
// enumeration.
void KeyValue::setTypeAndKey(ValueType type, const std::string& key) {
  mKv->set_type(static_cast<pb::KeyValue::ValueType>(type));
  mKv->set_key(key);
}

void KeyValue::assign(const std::string& key, bool value) {
  setTypeAndKey(BOOL, key);
  mKv->set_varint_value(value ? 1 : 0);
}

void KeyValue::assign(const std::string& key, int value) {
  setTypeAndKey(INT, key);
  // Widening keeps the sign, so -1 is stored as the 64-bit -1.
  mKv->set_varint_value(static_cast<std::int64_t>(value));
}

void KeyValue::assign(const std::string& key, unsigned int value) {
  setTypeAndKey(UINT, key);
  // Through the unsigned 64-bit type, so 4294967295 stays 4294967295 and never becomes -1.
  mKv->set_varint_value(static_cast<std::int64_t>(static_cast<std::uint64_t>(value)));
}

void KeyValue::assign(const std::string& key, long long value) {
  setTypeAndKey(INT64, key);
  mKv->set_varint_value(value);
}

void KeyValue::assign(const std::string& key, float value) {
  setTypeAndKey(FLOAT, key);
  mKv->set_float_value(value);
}

void KeyValue::assign(const std::string& key, double value) {
  setTypeAndKey(DOUBLE, key);
  mKv->set_double_value(value);
}

void KeyValue::assign(const std::string& key, const std::string& value) {
  setTypeAndKey(STRING, key);
  mKv->set_string_value(value);
}

int KeyValue::valueType() const { return mKv->has_type() ? mKv->type() : -1; }

void KeyValue::setValueType(ValueType type) {
  mKv->set_type(static_cast<pb::KeyValue::ValueType>(type));
}

const std::string& KeyValue::key() const { return mKv->key(); }

template <>
bool KeyValue::value<bool>() const {
  return mKv->has_varint_value() && mKv->varint_value() != 0;
}

template <>
int KeyValue::value<int>() const {
  if (!mKv->has_varint_value()) return 0;
  // Going through uint32 keeps the low 32 bits, which are then read as signed: a stored 4294967295
  // gives -1, and 4294967298 gives 2.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(mKv->varint_value()));
}

template <>
unsigned int KeyValue::value<unsigned int>() const {
  if (!mKv->has_varint_value()) return 0;
  // The same low 32 bits read as unsigned, so a stored -1 gives 4294967295.
  return static_cast<std::uint32_t>(mKv->varint_value());
}

template <>
long long KeyValue::value<long long>() const {
  return mKv->has_varint_value() ? mKv->varint_value() : 0;
}

template <>
float KeyValue::value<float>() const {
  return mKv->has_float_value() ? mKv->float_value() : 0.0f;
}

template <>
double KeyValue::value<double>() const {
  return mKv->has_double_value() ? mKv->double_value() : 0.0;
}

template <>
std::string KeyValue::value<std::string>() const {
  return mKv->has_string_value() ? mKv->string_value() : std::string();
}

std::string KeyValue::toString() {
  startObj();
  if (mKv->has_key()) writeProperty("key", mKv->key());
  if (mKv->has_type()) writeProperty("type", static_cast<int>(mKv->type()));
  // Chosen by the member that is really set, not by the type tag, so a re-tagged or mismatched
  // entry still prints its value. A true BOOL goes out as the number 1.
  switch (mKv->value_case()) {
    case pb::KeyValue::kVarintValue:
      writeProperty("value", static_cast<long long>(mKv->varint_value()));
      break;
    case pb::KeyValue::kFloatValue:
      writeProperty("value", static_cast<double>(mKv->float_value()));
      break;
    case pb::KeyValue::kDoubleValue:
      writeProperty("value", mKv->double_value());
      break;
    case pb::KeyValue::kStringValue:
      writeProperty("value", mKv->string_value());
      break;
    case pb::KeyValue::VALUE_NOT_SET:
      break;
  }
  endObj();
  // The qualified call reaches the base version; an unqualified toString() would call this
  // override again without end.
  return BaseNode::toString();
}

pb::KeyValue* KeyValue::clone() const { return new pb::KeyValue(*mKv); }

pb::KeyValue* KeyValue::pb() const { return mKv.get(); }

}  // namespace protocol
}  // namespace quorvex

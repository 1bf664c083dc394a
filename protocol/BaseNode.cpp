/*
 * Builds a node's log text by appending to one string. Values and closing brackets each leave a
 * trailing separator, so writers need not know whether more follows; the closers and toString()
 * trim the last one. Nesting is not tracked, so callers must pair the calls.
 */
#include "BaseNode.h"

#include <charconv>
#include <utility>

namespace quorvex {
namespace protocol {

BaseNode::BaseNode() = default;

BaseNode::BaseNode(const BaseNode&) : BaseNode() {}

// The target keeps whatever text it has already built.
BaseNode& BaseNode::operator=(const BaseNode&) { return *this; }

BaseNode::~BaseNode() = default;

std::string BaseNode::toString() {
  removeLastComma();
  std::string text = std::move(mBuilder);
  // A moved-from string has an unspecified value; this makes the next rendering start empty.
  mBuilder.clear();
  return text;
}

void BaseNode::startObj() { mBuilder += "{ "; }

void BaseNode::endObj() {
  removeLastComma();
  mBuilder += " }, ";
}

void BaseNode::startArray() { mBuilder += "[ "; }

void BaseNode::endArray() {
  removeLastComma();
  mBuilder += " ], ";
}

void BaseNode::setProperty(const std::string& name) {
  mBuilder += name;
  mBuilder += " : ";
}

void BaseNode::setValue(const std::string& text) {
  mBuilder += text;
  mBuilder += ", ";
}

void BaseNode::setValue(const char* text) {
  if (text) mBuilder += text;
  mBuilder += ", ";
}

void BaseNode::setValue(bool value) { mBuilder += value ? "true, " : "false, "; }

template <class Number, class... Format>
void BaseNode::appendNumber(Number value, Format... format) {
  // Fits the longest results, 20 characters for a 64-bit integer and 13 for a double such as
  // -1.23457e-308, so to_chars cannot run out of room.
  char text[32];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, format...);
  mBuilder.append(text, written.ptr);
  mBuilder += ", ";
}

void BaseNode::setValue(long long value) { appendNumber(value); }

void BaseNode::setValue(unsigned long long value) { appendNumber(value); }

// The default stream format, without the stream: six significant digits in the shorter of
// the fixed and exponent forms, never touched by a locale.
void BaseNode::setValue(double value) { appendNumber(value, std::chars_format::general, 6); }

void BaseNode::removeLastComma() {
  const std::size_t size = mBuilder.size();
  // "{ a : 1, " becomes "{ a : 1", while "{ " is left whole.
  if (size < 3 || mBuilder[size - 2] != ',') return;
  mBuilder.resize(size - 2);
}

}  // namespace protocol
}  // namespace quorvex

/*
 * Copies text into a string type that marks it as JSON, without checking its syntax.
 */
#include "QVJsonString.h"

namespace quorvex {

QVJsonString::QVJsonString(const std::string& text) : std::string(text) {}

QVJsonString& QVJsonString::operator=(const QVJsonString& other) {
  if (this != &other) std::string::operator=(other);
  return *this;
}

QVJsonString& QVJsonString::operator=(const std::string& text) {
  std::string::operator=(text);
  return *this;
}

QVJsonString& QVJsonString::operator=(const char* text) {
  // Null becomes an empty string, because std::string must not be assigned a null pointer.
  std::string::operator=(text ? text : "");
  return *this;
}

}  // namespace quorvex

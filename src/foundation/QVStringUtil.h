// String helpers shared by every subsystem. All members are static and thread-safe.
#ifndef QUORVEX_QVSTRINGUTIL_H
#define QUORVEX_QVSTRINGUTIL_H

#include <sstream>
#include <string>

namespace quorvex {

class QVStringUtil {
 public:
  // The default stream text of a value: characters as themselves, bool as "1" or "0",
  // floating-point numbers with six significant digits.
  template <class T>
  static std::string convert2String(const T& value) {
    std::stringstream stream(std::ios::in | std::ios::out);
    stream << value;
    return stream.str();
  }

  // One value read with the stream's formatted extraction: leading white space skipped,
  // reading stops at the first character that cannot continue the value, an out-of-range
  // number gives the nearest limit, and text without a readable value gives zero.
  template <class T>
  static T convertFromString(const std::string& text) {
    std::stringstream stream(text);
    T value{};
    stream >> value;
    return value;
  }
};

// A bool is read as an integer: 0 is false, any other readable integer is true.
template <>
inline bool QVStringUtil::convertFromString<bool>(const std::string& text) {
  std::stringstream stream(text);
  long long value = 0;
  stream >> value;
  return value != 0;
}

}  // namespace quorvex

#endif  // QUORVEX_QVSTRINGUTIL_H

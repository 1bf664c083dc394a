// String helpers shared by every subsystem. All members are static and thread-safe.
//
// Case and character classes are plain ASCII, independent of the locale: bytes above 127
// pass through every operation unchanged.
#ifndef QUORVEX_QVSTRINGUTIL_H
#define QUORVEX_QVSTRINGUTIL_H

#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace quorvex {

class QVStringUtil {
 public:
  // A copy with A-Z turned into a-z; every other byte unchanged.
  static std::string lowercaseString(const std::string& text);

  // A copy without leading and trailing space, tab, line feed, carriage return and vertical
  // tab (form feed is kept).
  static std::string trimWhiteSpace(const std::string& text);

  // A user name as the service keeps it: lowercased, then trimmed. Two names the service
  // takes for one user give the same text.
  static std::string canonicalUserName(const std::string& name);

  // Cuts `text` at every character of `separators`, keeping empty pieces: "a,,b" gives
  // "a", "", "b" and "a," gives "a", "". An empty separator set gives the whole text as one
  // piece. An empty text leaves `pieces` as it was; otherwise `pieces` is replaced.
  static void split(const std::string& text, const std::string& separators,
                    std::vector<std::string>& pieces);
  static void split(const std::string& text, const std::string& separators,
                    std::list<std::string>& pieces);

  // True for a non-empty name of at most 255 bytes made only of ASCII letters, digits,
  // "_", "-" and ".".
  static bool regexUsername(const std::string& name);

  static std::string to_string(int n);

  // True when both are non-empty and `part` occurs anywhere in `text` (not only at its
  // start, whatever the name says: callers rely on that).
  static bool stringIsBeginWithSubStr(const std::string& text, const std::string& part);

  // Decodes "+" and "%XX" escapes, except that the escapes of ASCII letters, digits and
  // the characters !$&'()*+,-./:;=?@_ stay escaped ("%41" stays "%41", "%20" becomes " ",
  // "%25" becomes "%"). A "%" without two hexadecimal digits after it is kept as it is.
  static std::string urlDecode(const std::string& text);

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

// One log line being built: values are shifted in, and when the stream goes away (at the end
// of the statement) the line is stamped with the local time and handed to its log.
//
//   QVLog::getInstance(0)->getErrorLogStream() << "QVDatabase::open failed " << code;
//
// A stream comes from a QVLog getter, which decides once, when the stream is taken, whether
// it is enabled. A disabled stream holds nothing and ignores every shift, so a debug line
// costs almost nothing when debug lines are off.
//
// Values are written in the standard stream's default forms: bool as 1 or 0, characters as
// themselves, other integers in decimal, floating values with six significant digits
// ("%g"), enumerations (scoped ones too) as their integer, a null C string as nothing, and
// any other value through its output-stream operator. The common kinds are formatted
// straight into the line, with no stream object per line. Each value is formatted on its
// own, so stream manipulators have nothing to act on and are refused at compile time.
//
// Ownership and threads: a stream belongs to the thread that writes it. It cannot be copied;
// moving it hands the text on and leaves the source disabled, so exactly one line results.
// Finishing never throws.
#ifndef QUORVEX_LOGSTREAM_H
#define QUORVEX_LOGSTREAM_H

#include <charconv>
#include <cstddef>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvex {

class QVLog;

class Logstream {
 public:
  Logstream(Logstream&& other) noexcept;
  Logstream& operator=(Logstream&&) = delete;
  Logstream(const Logstream&) = delete;
  Logstream& operator=(const Logstream&) = delete;
  ~Logstream();

  template <class T>
  Logstream& operator<<(const T& value) {
    static_assert(!std::is_function_v<T>,
                  "stream manipulators do not reach log lines: format the value first");
    if (mEnabled) append(value);
    return *this;
  }

  bool enabled() const { return mEnabled; }
  // 0 main log, 1 message log.
  int type() const { return mType; }

  // "[2021/03/07 09:05:02:045]: " is this long for every four-digit year; the text starts
  // after room of this size, which the finished line's prefix fills in place.
  static constexpr size_t kPrefixRoom = 27;

 private:
  friend class QVLog;

  // Room for the prefix and a line of common length, so that shifting rarely reallocates.
  static constexpr size_t kInitialCapacity = 256;

  Logstream(int type, bool enabled);

  template <class T>
  void append(const T& value) {
    if constexpr (std::is_enum_v<T>) {
      // Unary plus promotes a char-sized underlying type to a number.
      appendInteger(+static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_same_v<T, bool>) {
      mText += value ? '1' : '0';
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                         std::is_same_v<T, unsigned char>) {
      mText += static_cast<char>(value);
    } else if constexpr (std::is_integral_v<T>) {
      appendInteger(value);
    } else if constexpr (std::is_floating_point_v<T>) {
      appendFloating(value);
    } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
      mText += "nullptr";
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
      if (value) mText += value;
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      mText += std::string_view(value);
    } else {
      std::ostringstream formatted;
      formatted << value;
      mText += formatted.str();
    }
  }

  template <class Integer>
  void appendInteger(Integer value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    mText.append(digits, end.ptr);
  }
  void appendFloating(double value);
  void appendFloating(long double value);

  // Room for the prefix, then the collected text; empty while disabled.
  std::string mText;
  int mType;
  bool mEnabled;
};

}  // namespace quorvex

#endif  // QUORVEX_LOGSTREAM_H

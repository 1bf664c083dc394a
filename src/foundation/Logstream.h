// One log line being built: values are shifted in, and when the stream goes away (at the end
// of the statement) the line is stamped with the local time and handed to its log.
//
//   QVLog::getInstance(0)->getErrorLogStream() << "QVDatabase::open failed " << code;
//
// A stream comes from a QVLog getter, which decides once, when the stream is taken, whether
// it is enabled. A disabled stream holds nothing and ignores every shift, so a debug line
// costs almost nothing when debug lines are off.
//
// Values are written with the standard stream's default formatting: bool as 1 or 0,
// integers in decimal, double with six significant digits, enumerations (scoped ones too)
// as their integer.
//
// Ownership and threads: a stream belongs to the thread that writes it. It cannot be copied;
// moving it hands the text on and leaves the source disabled, so exactly one line results.
// Finishing never throws.
#ifndef QUORVEX_LOGSTREAM_H
#define QUORVEX_LOGSTREAM_H

#include <memory>
#include <sstream>
#include <type_traits>

namespace quorvex {

class QVLog;

class Logstream {
 public:
  Logstream(Logstream&& other) noexcept = default;
  Logstream& operator=(Logstream&&) = delete;
  Logstream(const Logstream&) = delete;
  Logstream& operator=(const Logstream&) = delete;
  ~Logstream();

  template <class T>
  Logstream& operator<<(const T& value) {
    if (!mText) return *this;
    if constexpr (std::is_enum_v<T>) {
      // Unary plus promotes a char-sized underlying type to a number.
      *mText << +static_cast<std::underlying_type_t<T>>(value);
    } else {
      *mText << value;
    }
    return *this;
  }

  bool enabled() const { return mText != nullptr; }
  // 0 main log, 1 message log.
  int type() const { return mType; }

 private:
  friend class QVLog;
  Logstream(int type, bool enabled);

  std::unique_ptr<std::ostringstream> mText;
  int mType;
};

}  // namespace quorvex

#endif  // QUORVEX_LOGSTREAM_H

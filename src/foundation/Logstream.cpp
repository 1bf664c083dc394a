#include "Logstream.h"

#include <utility>

#include "QVLog.h"

namespace quorvex {

namespace {

// The standard stream's default floating form: "%g" with six significant digits, in the
// C locale whatever the process's locale says.
template <class Floating>
void appendGeneral(std::string& text, Floating value) {
  char digits[64];
  const std::to_chars_result end =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
  if (end.ec == std::errc()) text.append(digits, end.ptr);
}

}  // namespace

Logstream::Logstream(int type, bool enabled) : mType(type), mEnabled(enabled) {
  if (!enabled) return;
  mText.reserve(kInitialCapacity);
  mText.assign(kPrefixRoom, ' ');
}

Logstream::Logstream(Logstream&& other) noexcept
    : mText(std::move(other.mText)), mType(other.mType), mEnabled(other.mEnabled) {
  other.mEnabled = false;
  other.mText.clear();
}

Logstream::~Logstream() {
  if (!mEnabled) return;
  try {
    QVLog::finishLine(mType, std::move(mText));
  } catch (...) {
    // A line that cannot be finished (out of memory) is lost; logging never throws.
  }
}

void Logstream::appendFloating(double value) { appendGeneral(mText, value); }

void Logstream::appendFloating(long double value) { appendGeneral(mText, value); }

}  // namespace quorvex

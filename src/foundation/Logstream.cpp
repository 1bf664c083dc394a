#include "Logstream.h"

#include "QVLog.h"

namespace quorvex {

Logstream::Logstream(int type, bool enabled)
    : mText(enabled ? std::make_unique<std::ostringstream>() : nullptr), mType(type) {}

Logstream::~Logstream() {
  if (!mText) return;
  try {
    QVLog::finishLine(mType, mText->str());
  } catch (...) {
    // A line that cannot be finished (out of memory) is lost; logging never throws.
  }
}

}  // namespace quorvex

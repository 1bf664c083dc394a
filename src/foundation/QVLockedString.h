// A text that one thread may replace while others read it: every read is a copy taken under
// the text's own lock, so a reader never sees a string half-way through a change.
//
// Thread safety: every member may be called from any thread.
#ifndef QUORVEX_QVLOCKEDSTRING_H
#define QUORVEX_QVLOCKEDSTRING_H

#include <mutex>
#include <string>
#include <utility>

namespace quorvex {

class QVLockedString {
 public:
  QVLockedString() = default;
  explicit QVLockedString(std::string text) : mText(std::move(text)) {}
  QVLockedString(const QVLockedString&) = delete;
  QVLockedString& operator=(const QVLockedString&) = delete;

  std::string get() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mText;
  }
  void set(std::string text) {
    std::lock_guard<std::mutex> lock(mLock);
    mText.swap(text);
  }

 private:
  mutable std::mutex mLock;
  std::string mText;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOCKEDSTRING_H

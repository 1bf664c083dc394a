// Counts of live native parts, by script class name: a native part holds one QVNLiveCount
// member for its whole life. The test build reads them to show that a part is freed once,
// and only once every holder has let go.
//
// The counts are process-wide diagnostics shared by every environment; nothing in the
// binding decides anything by them.
//
// Thread safety: a part may be made and destroyed on any thread; counts are atomic and
// count() may be called from any thread.
#ifndef QUORVEX_QVNLIVECOUNT_H
#define QUORVEX_QVNLIVECOUNT_H

#include <atomic>
#include <string>

namespace quorvex {

class QVNLiveCount {
 public:
  explicit QVNLiveCount(const char* className);
  ~QVNLiveCount();
  QVNLiveCount(const QVNLiveCount&) = delete;
  QVNLiveCount& operator=(const QVNLiveCount&) = delete;

  // Native parts of that class alive now (0 for a name never counted).
  static long count(const std::string& className);

 private:
  static std::atomic<long>& counter(const std::string& className);

  std::atomic<long>& mCounter;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLIVECOUNT_H

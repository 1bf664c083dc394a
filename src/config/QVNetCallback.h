// An optional provider of the network type, supplied by an embedding program through the
// client configuration. When one is present and enabled, the session manager asks it for the
// current network type instead of working the type out itself. Nothing in this system
// creates one.
//
// Thread safety: the enabled flag may be read and changed from any thread; whether
// currentNetworkType() may be called from the connection thread is for the implementation to
// guarantee.
#ifndef QUORVEX_QVNETCALLBACK_H
#define QUORVEX_QVNETCALLBACK_H

#include <atomic>

namespace quorvex {

class QVNetCallback {
 public:
  explicit QVNetCallback(bool enabled = true) : mEnabled(enabled) {}
  virtual ~QVNetCallback() = default;
  QVNetCallback(const QVNetCallback&) = delete;
  QVNetCallback& operator=(const QVNetCallback&) = delete;

  // The network type of the moment, in the session manager's numbering.
  virtual int currentNetworkType() = 0;

  bool isEnabled() const { return mEnabled; }
  void setEnabled(bool enabled) { mEnabled = enabled; }

 private:
  std::atomic<bool> mEnabled;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNETCALLBACK_H

// Receiver of the host application's network notifications: which kind of network the
// device has now, and whether the connection should be made again even when the kind did
// not change. The client facade implements it and hands each notification on to the session
// manager's onNetworkChanged. Called on the caller's thread (the script's event-loop thread).
#ifndef QUORVEX_QVNETWORKLISTENER_H
#define QUORVEX_QVNETWORKLISTENER_H

namespace quorvex {

class QVNetworkListener {
 public:
  enum QVNetworkType : int {
    NONE = 0,    // no network
    CABLE = 1,
    WIFI = 2,
    MOBILE = 3,
  };

  virtual ~QVNetworkListener() = default;

  virtual void onNetworkChanged(QVNetworkType type, bool forceReconnect) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNETWORKLISTENER_H

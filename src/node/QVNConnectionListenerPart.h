// The native part of a "QVConnectionListener" object: the QVConnectionListener a client's
// core holds and calls on the session's callback thread. Each call is copied into a record
// and delivered on the loop of the environment the object was made in, to the function
// assigned at that moment.
//
// Ownership: shared by the script object's wrapper and by the client that registered it
// (QVNListenerStore), which keeps it until its core client is gone, so the core never calls
// a listener that has been freed; its functions live on the script object
// (QVNListenerFunctions).
//
// Thread safety: the three events from any thread; the rest on the loop thread.
#ifndef QUORVEX_QVNCONNECTIONLISTENERPART_H
#define QUORVEX_QVNCONNECTIONLISTENERPART_H

#include <napi.h>

#include <cstdint>
#include <memory>

#include "QVConnectionListener.h"
#include "QVNEventHandOff.h"
#include "QVNListenerFunctions.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNConnectionListenerPart : public QVConnectionListener {
 public:
  // The event kinds, and the slot of each one's function.
  enum ConnectionCbType : int32_t {
    CB_CONNECT = 0,
    CB_DISCONNECT = 1,
    CB_PONG = 2,
  };

  // listener: the script object, with its script slots, whose functions it calls.
  QVNConnectionListenerPart(Napi::Object listener, std::shared_ptr<QVNEventHandOff> handOff);

  void onConnect() override;
  void onDisconnect(std::shared_ptr<QVError> error) override;
  void onPong() override;

  QVNListenerFunctions& functions() { return *mFunctions; }

 private:
  class EventRecord;

  // The step the three events share; the error only for a disconnection.
  void onCallback(ConnectionCbType kind, std::shared_ptr<QVError> error);

  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  QVNLiveCount mLive{"QVConnectionListener"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCONNECTIONLISTENERPART_H

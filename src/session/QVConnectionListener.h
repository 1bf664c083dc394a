// What the session manager tells the rest of the client about the connection to the message
// server: it is up (with the user logged in), it is lost or a connect attempt failed (with
// the error code the session chose), or a keep-alive was answered. Implemented by the client
// facade, the chat, group and chat-room managers and the script binding.
//
// Registered by raw pointer with QVSessionManager::addConnectionListener; the session never
// owns or deletes a listener, and a listener removes itself before it goes away.
// Threads: every call runs on the session's callback thread ("CallbackTaskQueue"), one at a
// time, while the session holds its listener set's lock: a listener must not add or remove
// connection listeners from inside a call.
#ifndef QUORVEX_QVCONNECTIONLISTENER_H
#define QUORVEX_QVCONNECTIONLISTENER_H

#include <memory>

#include "QVError.h"

namespace quorvex {

class QVConnectionListener {
 public:
  virtual ~QVConnectionListener() = default;

  // The connection is up and the user is logged in.
  virtual void onConnect() = 0;
  // The connection is lost or a connect attempt failed; the error's description is the
  // table message of its code.
  virtual void onDisconnect(std::shared_ptr<QVError> error) = 0;
  // A keep-alive answer arrived.
  virtual void onPong() {}
};

}  // namespace quorvex

#endif  // QUORVEX_QVCONNECTIONLISTENER_H

/*
 * Turns calls from core threads into script calls on the loop: the three events meet in
 * onCallback(), which packs kind and error into a record and posts it, and the record builds the
 * script arguments at delivery.
 */
#include "QVNConnectionListenerPart.h"

#include <utility>
#include <vector>

#include "QVNError.h"

namespace quorvex {

class QVNConnectionListenerPart::EventRecord : public QVNListenerRecord {
 public:
  EventRecord(std::shared_ptr<QVNListenerFunctions> functions, ConnectionCbType kind,
              std::shared_ptr<QVError> error)
      : QVNListenerRecord(std::move(functions), kind), mKind(kind), mError(std::move(error)) {}

 private:
  // Script objects can be made only on the loop thread, so the QVError wrapper is built here and
  // not in onDisconnect().
  bool arguments(Napi::Env env, std::vector<napi_value>& out) override {
    if (mKind != CB_DISCONNECT) return true;
    Napi::Object error = QVNError::NewInstance(env);
    if (error.IsEmpty()) return false;
    QVNError::Unwrap(error)->setError(mError);
    out.push_back(error);
    return true;
  }

  const ConnectionCbType mKind;
  const std::shared_ptr<QVError> mError;
};

// The 3 is the number of slots, CB_CONNECT 0 to CB_PONG 2; a new kind needs it raised.
QVNConnectionListenerPart::QVNConnectionListenerPart(Napi::Object listener,
                                                     std::shared_ptr<QVNEventHandOff> handOff)
    : mFunctions(QVNListenerFunctions::create(listener, 3, std::move(handOff))) {}

void QVNConnectionListenerPart::onConnect() { onCallback(CB_CONNECT, nullptr); }

void QVNConnectionListenerPart::onDisconnect(std::shared_ptr<QVError> error) {
  onCallback(CB_DISCONNECT, std::move(error));
}

void QVNConnectionListenerPart::onPong() { onCallback(CB_PONG, nullptr); }

void QVNConnectionListenerPart::onCallback(ConnectionCbType kind, std::shared_ptr<QVError> error) {
  // The record gets its own share of the functions, as it may still be queued when this part is
  // gone.
  mFunctions->post(std::make_unique<EventRecord>(mFunctions, kind, std::move(error)));
}

}  // namespace quorvex

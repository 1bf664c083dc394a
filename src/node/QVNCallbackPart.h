// The native part of a "QVCallback" script object: the core QVCallback that core operations
// hold and call on their threads. Each call copies the event into a record and posts it to
// the loop of the environment the object was made in; there the function assigned at that
// moment is called.
//
// The functions live on the script object itself (QVNScriptSlots), and the part refers to
// that object weakly, so a function that refers to its callback, or to the message holding
// it, never keeps the two alive by itself. Two kinds of share reach the core:
// - coreHolder(), for a holder that only keeps the callback (a message given it by
//   "setCallback", the relay of a message, QVNCallbackRelay): the script object stays
//   exactly as reachable as script leaves it;
// - operationHolder(), for an operation that will report through it (a group file transfer,
//   the relay of a message while an operation of it is under way): while any copy of that
//   share exists the script object is held strongly, and it is let go on the loop thread
//   after every record posted before the last copy went (records complete in posting order).
// The part itself is destroyed when the wrapper, every share and every record have let go;
// its script reference is released on the loop thread, or left to the host when the
// environment has ended first.
//
// Thread safety: onSuccess, onFail and onProgress from any thread (they read only the
// hand-off, fixed at construction), and so may the last copy of a share go; everything else
// on the loop thread.
#ifndef QUORVEX_QVNCALLBACKPART_H
#define QUORVEX_QVNCALLBACKPART_H

#include <napi.h>

#include <cstdint>
#include <memory>

#include "QVCallback.h"
#include "QVNEventHandOff.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNCallbackPart : public QVCallback, public std::enable_shared_from_this<QVNCallbackPart> {
 public:
  // The event kinds, and the slot of each one's function.
  enum QVNCbType : int32_t {
    CB_SUCCESS = 0,
    CB_FAIL = 1,
    CB_PROGRESS = 2,
  };

  // scriptObject must have its script slots (QVNScriptSlots::prepare).
  static std::shared_ptr<QVNCallbackPart> create(Napi::Object scriptObject,
                                                 const QVCallbackObserverHandle& handle,
                                                 std::shared_ptr<QVNEventHandOff> handOff);
  ~QVNCallbackPart() override;
  QVNCallbackPart(const QVNCallbackPart&) = delete;
  QVNCallbackPart& operator=(const QVNCallbackPart&) = delete;

  // Core side. Each posts a record and returns at once; the observer handle plays no part.
  // True once the record is posted; false when it could not be (the environment has ended),
  // so the core reports the outcome another way.
  bool onSuccess() override;
  bool onFail(std::shared_ptr<QVError> error) override;
  void onProgress(int progress) override;

  // Replaces the function of that kind on the script object (the previous one goes with
  // whatever else refers to it).
  void setFunction(QVNCbType kind, Napi::Function function);
  // Empty when none is assigned, or when the script object has been collected.
  Napi::Function function(QVNCbType kind) const;
  // A share for a holder that only keeps the callback.
  std::shared_ptr<QVCallback> coreHolder();
  // A share for an operation that will report through the callback; the script object is
  // held strongly from this call until the last copy has gone.
  std::shared_ptr<QVCallback> operationHolder();
  // The script object; empty once it has been collected.
  Napi::Object scriptObject() const;
  // The hand-off of the environment the part was made in (any thread): only that
  // environment's loop may touch the part's script values.
  const std::shared_ptr<QVNEventHandOff>& handOff() const { return mHandOff; }

 private:
  class Refs;
  class EventRecord;
  class UnpinRecord;
  class OperationRelease;

  QVNCallbackPart(const QVCallbackObserverHandle& handle, std::shared_ptr<QVNEventHandOff> handOff,
                  std::unique_ptr<Refs> refs);

  // The step the three core operations share.
  bool onCallback(QVNCbType kind, std::shared_ptr<QVError> error, int32_t progress);
  void pin();
  void unpin();

  const std::shared_ptr<QVNEventHandOff> mHandOff;
  // Loop thread only.
  std::unique_ptr<Refs> mRefs;
  QVNLiveCount mLive{"QVCallback"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCALLBACKPART_H

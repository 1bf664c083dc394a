// What a message holds once script has started an operation that reports through its
// callback (a send or a resend, a download): a core callback that passes every report on to
// the message's script callback of that moment, its target. "setCallback" changes the target
// under a lock, whichever script object of the message calls it, so a callback set while an
// operation is under way hears what the operation reports from then on.
//
// Each operation reports through a callback of its own (operation()), a separate object that
// passes its reports on to the relay. The core lets go of a message's callback after an
// operation's final report only while it is still the one that operation read, so an
// operation that ends never takes the relay from the message, and another one under way (a
// download during a send) goes on reporting to the target set meanwhile.
//
// While any operation's callback exists, the target's script object is held strongly (by an
// operation's share, QVNCallbackPart::operationHolder); a new target is held before the old
// one is let go, and each is let go on the loop thread after every record posted for it
// (records complete in posting order). The relay itself holds its target as a plain holder
// does (QVNCallbackPart::coreHolder): once nothing is under way, the script callback is
// exactly as reachable as script leaves it, and a function of it that refers to the message
// makes no cycle the collector cannot free.
//
// A relay without a target declines every report (false), so the core reports to the
// listeners as for a message without a callback.
//
// Ownership: shared by the core message, by each operation's callback and by the records
// that count an operation's end.
//
// Thread safety: onSuccess, onFail and onProgress from any thread, and so may an operation's
// callback go; target() from any thread; setTarget() and operation() on the loop thread.
#ifndef QUORVEX_QVNCALLBACKRELAY_H
#define QUORVEX_QVNCALLBACKRELAY_H

#include <memory>
#include <mutex>

#include "QVCallback.h"
#include "QVNCallbackPart.h"
#include "QVNEventHandOff.h"

namespace quorvex {

class QVNCallbackRelay : public QVCallback,
                         public std::enable_shared_from_this<QVNCallbackRelay> {
 public:
  // target may be empty.
  static std::shared_ptr<QVNCallbackRelay> create(std::shared_ptr<QVNCallbackPart> target,
                                                  std::shared_ptr<QVNEventHandOff> handOff);
  // The relay behind a message's callback when it is one of the environment of handOff.
  static std::shared_ptr<QVNCallbackRelay> of(const std::shared_ptr<QVCallback>& callback,
                                              const std::shared_ptr<QVNEventHandOff>& handOff);
  QVNCallbackRelay(const QVNCallbackRelay&) = delete;
  QVNCallbackRelay& operator=(const QVNCallbackRelay&) = delete;

  // Core side: passed on to the target (see above); false without one.
  bool onSuccess() override;
  bool onFail(std::shared_ptr<QVError> error) override;
  void onProgress(int progress) override;

  std::shared_ptr<QVNCallbackPart> target() const;
  // target may be empty.
  void setTarget(std::shared_ptr<QVNCallbackPart> target);
  // The callback of one operation: its reports go to the target of the moment, which is held
  // strongly until the last copy of every operation's callback has gone.
  std::shared_ptr<QVCallback> operation();

 private:
  class Operation;
  class OperationEnd;

  QVNCallbackRelay(std::shared_ptr<QVNCallbackPart> target,
                   std::shared_ptr<QVNEventHandOff> handOff);
  void endOperation();

  const std::shared_ptr<QVNEventHandOff> mHandOff;
  // Reports are posted under it, so a record for the target being replaced is in the queue
  // before that target is let go.
  mutable std::mutex mLock;
  std::shared_ptr<QVNCallbackPart> mTarget;
  // Loop thread only: the operations' callbacks alive, and the hold on the target while
  // there are any.
  int mOperations = 0;
  std::shared_ptr<QVCallback> mHold;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCALLBACKRELAY_H

// One event on its way from a core thread to script: the plain native data of the event,
// copied on the core thread, and the completion step that turns it into script values on
// the loop thread. Every event source (operation callbacks, log bridges, the listeners)
// derives its own record from this and posts it through QVNEventHandOff.
//
// Ownership: the hand-off owns a posted record and destroys it after its completion, or
// without completing it when the environment ends first. A destructor must therefore never
// touch script values; what a record holds that only the loop thread may release goes
// through QVNEventHandOff::releaseOnLoop.
#ifndef QUORVEX_QVNEVENTRECORD_H
#define QUORVEX_QVNEVENTRECORD_H

#include <napi.h>

namespace quorvex {

class QVNEventRecord {
 public:
  virtual ~QVNEventRecord() = default;

  // The completion step: on the loop thread, inside a handle scope of env, exactly once
  // unless the environment ends first. A script function that throws here leaves its
  // exception to the host's handling of uncaught exceptions.
  virtual void AsyncExecuteComplete(Napi::Env env) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNEVENTRECORD_H

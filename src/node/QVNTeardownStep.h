// Work that must happen when an environment ends, before its pending records are dropped
// and its objects finalised: unregistering log bridges from the core log, and later the
// clients that must end before their listeners do. Registered with
// QVNEnvironment::addTeardownStep by weak reference, so a step whose owner is gone is skipped.
#ifndef QUORVEX_QVNTEARDOWNSTEP_H
#define QUORVEX_QVNTEARDOWNSTEP_H

namespace quorvex {

class QVNTeardownStep {
 public:
  virtual ~QVNTeardownStep() = default;
  // On the loop thread, from the environment's cleanup hook; script can no longer run.
  virtual void runTeardown() = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNTEARDOWNSTEP_H

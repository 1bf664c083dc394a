// Persistent script references (functions, objects) kept by a native part that may be
// destroyed on a core thread or after its environment has ended. Such a part hands its
// references to QVNEventHandOff::releaseOnLoop, which releases them on the loop thread, or
// abandons them when the environment is gone and has taken them with it.
#ifndef QUORVEX_QVNSCRIPTREFS_H
#define QUORVEX_QVNSCRIPTREFS_H

namespace quorvex {

class QVNScriptRefs {
 public:
  virtual ~QVNScriptRefs() = default;
  // Keeps the destructor from calling the host: the environment has ended (or is ending),
  // so its references go with it. Typically SuppressDestruct() on each reference.
  virtual void abandon() = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNSCRIPTREFS_H

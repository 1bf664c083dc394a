// The native part of a "QVCallback" script object: the core QVCallback that core operations
// hold and call on their threads. Each call copies the event into a record and posts it to
// the loop of the environment the object was made in; there the function assigned at that
// moment is called.
//
// Ownership: one part, shared by the script object's wrapper (QVNCallback), by every core
// holder and by every pending record. Core holders get their share from coreHolder(), never
// a second owner: while any core share exists the script object is held strongly (pinned),
// so script may drop it; the share's last copy may go on any thread, and the pin is then
// released on the loop thread, after every record that holder posted (records complete in
// posting order). The part is destroyed when the wrapper, every core share and every record
// have let go; its script references are released on the loop thread, or left to the host
// when the environment has ended first.
//
// Thread safety: onSuccess, onFail and onProgress from any thread (they read only the
// hand-off, fixed at construction); everything else on the loop thread.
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
  // The event kinds, and the index of each one's function.
  enum QVNCbType : int32_t {
    CB_SUCCESS = 0,
    CB_FAIL = 1,
    CB_PROGRESS = 2,
  };

  static std::shared_ptr<QVNCallbackPart> create(Napi::Object scriptObject,
                                                 const QVCallbackObserverHandle& handle,
                                                 std::shared_ptr<QVNEventHandOff> handOff);
  ~QVNCallbackPart() override;
  QVNCallbackPart(const QVNCallbackPart&) = delete;
  QVNCallbackPart& operator=(const QVNCallbackPart&) = delete;

  // Core side. Each posts a record and returns at once; the observer handle plays no part.
  // True once the record is posted.
  bool onSuccess() override;
  bool onFail(std::shared_ptr<QVError> error) override;
  void onProgress(int progress) override;

  // Replaces the function of that kind (the previous one is released).
  void setFunction(QVNCbType kind, Napi::Function function);
  // Empty when none is assigned.
  Napi::Function function(QVNCbType kind) const;
  // A share for a core holder (a message, a transfer of the group manager). While any such
  // share exists the script object stays alive.
  std::shared_ptr<QVCallback> coreHolder();
  // The script object; empty once it has been collected.
  Napi::Object scriptObject() const;
  // The hand-off of the environment the part was made in (any thread): only that
  // environment's loop may touch the part's script values.
  const std::shared_ptr<QVNEventHandOff>& handOff() const { return mHandOff; }

 private:
  class Refs;
  class EventRecord;
  class UnpinRecord;
  class HolderRelease;

  QVNCallbackPart(const QVCallbackObserverHandle& handle, std::shared_ptr<QVNEventHandOff> handOff,
                  std::unique_ptr<Refs> refs);

  // The step the three core operations share.
  bool onCallback(QVNCbType kind, std::shared_ptr<QVError> error, int32_t progress);
  void pin();
  void unpin();
  // Any thread: the last copy of a core share has gone.
  static void releaseCoreHolder(std::shared_ptr<QVNCallbackPart> part);

  const std::shared_ptr<QVNEventHandOff> mHandOff;
  // Loop thread only.
  std::unique_ptr<Refs> mRefs;
  std::weak_ptr<QVCallback> mCoreShare;
  QVNLiveCount mLive{"QVCallback"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCALLBACKPART_H

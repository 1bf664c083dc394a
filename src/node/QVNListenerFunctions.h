// What a listener wrapper's native part shares with the records it posts: the listener's
// script object, where its functions live (one script slot per event accessor,
// QVNScriptSlots), and the hand-off of the environment the listener was made in.
//
//   class Part : public QVConnectionListener {
//     void onPong() override { mFunctions->post(std::make_unique<PongRecord>(mFunctions)); }
//     std::shared_ptr<QVNListenerFunctions> mFunctions =
//         QVNListenerFunctions::create(listenerObject, 3, handOff);
//   };
//
// The script object is held weakly: a function that refers to its listener (the ordinary
// `l.onX = () => manager.removeListener(l)`) is no leak. While the listener is registered
// the client's store holds the object strongly, and lets go of it only after the records
// posted before the removal (QVNListenerStore). An event that reaches a listener whose object
// has been collected is dropped, as an event whose function is unassigned is.
//
// A record derives from QVNListenerRecord, names its slot and builds its arguments; the
// completion looks the function up at delivery, drops the event when none is assigned, and
// calls it with a new empty object as receiver through the host's make-callback call.
//
// Thread safety: post() from any thread; assign() and function() on the loop thread; the
// object may be destroyed on any thread (its script reference is released on the loop).
#ifndef QUORVEX_QVNLISTENERFUNCTIONS_H
#define QUORVEX_QVNLISTENERFUNCTIONS_H

#include <napi.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "QVNEventHandOff.h"
#include "QVNEventRecord.h"

namespace quorvex {

class QVNListenerFunctions {
 public:
  // listener must have its script slots (QVNScriptSlots::prepare).
  static std::shared_ptr<QVNListenerFunctions> create(Napi::Object listener, size_t slots,
                                                      std::shared_ptr<QVNEventHandOff> handOff);
  ~QVNListenerFunctions();
  QVNListenerFunctions(const QVNListenerFunctions&) = delete;
  QVNListenerFunctions& operator=(const QVNListenerFunctions&) = delete;

  // A function replaces the slot's function (the earlier one goes with whatever else refers
  // to it); any other value is ignored and the earlier function stays.
  void assign(size_t slot, const Napi::Value& value);
  // Empty when none is assigned, or when the listener object has been collected.
  Napi::Function function(size_t slot) const;

  // Hands the record to the loop (dropped when the environment has ended).
  void post(std::unique_ptr<QVNEventRecord> record) const;

 private:
  class Refs;

  QVNListenerFunctions(std::unique_ptr<Refs> refs, size_t slots,
                       std::shared_ptr<QVNEventHandOff> handOff);

  std::unique_ptr<Refs> mRefs;
  const size_t mSlots;
  const std::shared_ptr<QVNEventHandOff> mHandOff;
};

// One listener event on its way to script.
class QVNListenerRecord : public QVNEventRecord {
 public:
  QVNListenerRecord(std::shared_ptr<QVNListenerFunctions> functions, size_t slot)
      : mFunctions(std::move(functions)), mSlot(slot) {}

  void AsyncExecuteComplete(Napi::Env env) final;

 protected:
  // The script arguments of the event, made on the loop thread; false when making them
  // failed (the host's error is then pending and nothing is called).
  virtual bool arguments(Napi::Env env, std::vector<napi_value>& out) = 0;
  // Appends the value to the arguments; false, appending nothing, when making it failed.
  static bool add(std::vector<napi_value>& out, const Napi::Value& value) {
    if (value.IsEmpty()) return false;
    out.push_back(value);
    return true;
  }

 private:
  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  const size_t mSlot;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLISTENERFUNCTIONS_H

// What a listener wrapper's native part shares with the records it posts: one script function
// per event accessor and the hand-off of the environment the listener was made in. The part
// the core holds (a QVConnectionListener, a QVMultiDevicesListener, the managers' listeners)
// keeps one share; every record it posts keeps another, so the functions outlive the part
// until each record has been delivered, and are released on the loop thread.
//
//   class Part : public QVConnectionListener {
//     void onPong() override { mFunctions->post(std::make_unique<PongRecord>(mFunctions)); }
//     std::shared_ptr<QVNListenerFunctions> mFunctions = QVNListenerFunctions::create(3, handOff);
//   };
//
// A record derives from QVNListenerRecord, names its slot and builds its arguments; the
// completion looks the function up at delivery, drops the event when none is assigned, and
// calls it with a new empty object as receiver through the host's make-callback call.
//
// Thread safety: post() from any thread; assign() and function() on the loop thread.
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
  static std::shared_ptr<QVNListenerFunctions> create(size_t slots,
                                                      std::shared_ptr<QVNEventHandOff> handOff);
  ~QVNListenerFunctions();
  QVNListenerFunctions(const QVNListenerFunctions&) = delete;
  QVNListenerFunctions& operator=(const QVNListenerFunctions&) = delete;

  // A function replaces the slot's function (the earlier one is released); any other value
  // is ignored and the earlier function stays.
  void assign(size_t slot, const Napi::Value& value);
  // Empty when none is assigned.
  Napi::Function function(size_t slot) const;

  // Hands the record to the loop (dropped when the environment has ended).
  void post(std::unique_ptr<QVNEventRecord> record) const;

 private:
  class Refs;

  QVNListenerFunctions(std::unique_ptr<Refs> refs, std::shared_ptr<QVNEventHandOff> handOff);

  std::unique_ptr<Refs> mRefs;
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

 private:
  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  const size_t mSlot;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLISTENERFUNCTIONS_H

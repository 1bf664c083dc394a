// The script functions of one listener object (a group, contact or other manager listener):
// one slot per event, filled through the object's write-only accessors, and the records that
// carry each event from a core thread to the function assigned when it arrives.
//
//   class MyRecord : public QVNListenerRecord {  // one per event, made on the core thread
//     bool arguments(Napi::Env env, std::vector<napi_value>& out) const override;
//   };
//   mFunctions->post(std::make_unique<MyRecord>(mFunctions, kind, ...));
//
// A record completes by building its arguments and calling the slot's function with a new
// empty object as receiver; an empty slot drops the event without building anything.
//
// Ownership: shared by the listener's wrapper and by every record posted for it, so a record
// still queued when the script object is finalised calls the functions assigned before. The
// function references are released on the loop thread, or left to the host once the
// environment has ended.
//
// Thread safety: post() and handOff() from any thread (they read what is fixed at
// construction); set() and function() on the loop thread only.
#ifndef QUORVEX_QVNLISTENERFUNCTIONS_H
#define QUORVEX_QVNLISTENERFUNCTIONS_H

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "QVNEventHandOff.h"
#include "QVNEventRecord.h"

namespace quorvex {

class QVNListenerFunctions {
 public:
  // count slots on the hand-off of env; null, with a script error pending, before the module
  // has set env up.
  static std::shared_ptr<QVNListenerFunctions> create(Napi::Env env, size_t count);
  ~QVNListenerFunctions();
  QVNListenerFunctions(const QVNListenerFunctions&) = delete;
  QVNListenerFunctions& operator=(const QVNListenerFunctions&) = delete;

  // A function replaces the slot's function; any other value (null included) is ignored.
  void set(size_t kind, const Napi::Value& value);
  // Empty when nothing is assigned, or for a kind outside the slots.
  Napi::Function function(size_t kind) const;

  // Hands a record to the loop; false (the record destroyed) once the environment has ended.
  bool post(std::unique_ptr<QVNEventRecord> record) const { return mHandOff->post(std::move(record)); }
  const std::shared_ptr<QVNEventHandOff>& handOff() const { return mHandOff; }

 private:
  class Refs;

  QVNListenerFunctions(std::shared_ptr<QVNEventHandOff> handOff, std::unique_ptr<Refs> refs);

  const std::shared_ptr<QVNEventHandOff> mHandOff;
  std::unique_ptr<Refs> mRefs;
};

// One event of a listener: the kind picks the function; arguments() builds what it is
// called with, on the loop thread, only when a function is assigned.
class QVNListenerRecord : public QVNEventRecord {
 public:
  QVNListenerRecord(std::shared_ptr<const QVNListenerFunctions> functions, int32_t kind)
      : mFunctions(std::move(functions)), mKind(kind) {}

  void AsyncExecuteComplete(Napi::Env env) final;

 protected:
  int32_t kind() const { return mKind; }
  // The script arguments in call order; false when the host failed to make one (its error
  // is then pending and nothing is called).
  virtual bool arguments(Napi::Env env, std::vector<napi_value>& out) const = 0;

 private:
  const std::shared_ptr<const QVNListenerFunctions> mFunctions;
  const int32_t mKind;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLISTENERFUNCTIONS_H

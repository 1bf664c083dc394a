// Script values a native part needs when it delivers (the functions of a callback or a
// listener, the callback object a message reports through), kept on the part's own script
// object where the garbage collector sees them, not in persistent references it cannot look
// through. The native part refers to its object weakly, so a function that refers back to
// the object, or to an object that holds it, makes a cycle the collector frees once script
// lets go of all of it. What must outlive script's hold (a registered listener, a callback
// an operation will report to) is held strongly by the registration or the operation.
//
//   QVNScriptSlots::prepare(object);                     // in the class's constructor
//   QVNScriptSlots::set(object, kind, function);         // in an accessor's setter
//   Napi::Function function = QVNScriptSlots::function(object, kind);   // at delivery
//
// The slots are an array under a key of the environment's own (a symbol never handed to
// script), on the object itself, not enumerable, writable or configurable. Made in the
// constructor, before script can freeze the object; set() makes them when they are missing.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNSCRIPTSLOTS_H
#define QUORVEX_QVNSCRIPTSLOTS_H

#include <napi.h>

#include <cstdint>

namespace quorvex {

class QVNScriptSlots {
 public:
  // Gives the object its slots (once); false, with the host's error pending, when the host
  // refuses.
  static bool prepare(Napi::Object object);
  // Puts the value into the slot; false, with the host's error pending, when the host
  // refuses (an object frozen before it had slots).
  static bool set(Napi::Object object, uint32_t slot, Napi::Value value);
  // The slot's value; undefined when the object has no slots or the slot is empty.
  static Napi::Value get(Napi::Object object, uint32_t slot);
  // The slot's function; empty when the object is (it has been collected), has no slots, or
  // holds anything else there.
  static Napi::Function function(Napi::Object object, uint32_t slot);

 private:
  // The array, made when `make` and missing; empty when missing or refused.
  static Napi::Array slots(Napi::Object object, bool make);
};

}  // namespace quorvex

#endif  // QUORVEX_QVNSCRIPTSLOTS_H

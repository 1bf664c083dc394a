/*
 * Finds or makes the hidden array that holds an object's script values. All access goes through
 * slots(), whose empty result means missing or refused; prepare and set let it make the array,
 * while get and function only look.
 */
#include "QVNScriptSlots.h"

#include "QVNEnvironment.h"

namespace quorvex {

Napi::Array QVNScriptSlots::slots(Napi::Object object, bool make) {
  const Napi::Env env = object.Env();
  QVNEnvironment* environment = QVNEnvironment::of(env);
  if (!environment) return Napi::Array();
  const Napi::Symbol key = environment->slotsKey();
  if (key.IsEmpty()) return Napi::Array();
  bool own = false;
  // Only an own property counts, so an object never takes over the slots of its prototype.
  if (napi_has_own_property(env, object, key, &own) != napi_ok) return Napi::Array();
  if (own) {
    const Napi::Value found = object.Get(key);
    return found.IsArray() ? found.As<Napi::Array>() : Napi::Array();
  }
  if (!make) return Napi::Array();
  Napi::Array made = Napi::Array::New(env);
  // With napi_default script cannot replace the property, yet the array's elements stay writable,
  // as set() needs.
  if (!object.DefineProperty(Napi::PropertyDescriptor::Value(key, made, napi_default))) {
    return Napi::Array();
  }
  return made;
}

bool QVNScriptSlots::prepare(Napi::Object object) { return !slots(object, true).IsEmpty(); }

bool QVNScriptSlots::set(Napi::Object object, uint32_t slot, Napi::Value value) {
  Napi::Array array = slots(object, true);
  return !array.IsEmpty() && array.Set(slot, value);
}

Napi::Value QVNScriptSlots::get(Napi::Object object, uint32_t slot) {
  const Napi::Env env = object.Env();
  const Napi::Array array = slots(object, false);
  // If only slot 0 was ever set, the length is 1 and slot 1 answers undefined here.
  if (array.IsEmpty() || slot >= array.Length()) return env.Undefined();
  const Napi::Value value = array.Get(slot);
  return value.IsEmpty() ? env.Undefined() : value;
}

Napi::Function QVNScriptSlots::function(Napi::Object object, uint32_t slot) {
  if (object.IsEmpty()) return Napi::Function();
  const Napi::Value value = get(object, slot);
  return value.IsFunction() ? value.As<Napi::Function>() : Napi::Function();
}

}  // namespace quorvex

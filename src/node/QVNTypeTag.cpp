/*
 * Puts a class tag on script objects, tests for it, and raises the TypeError for a mismatch.
 */
#include "QVNTypeTag.h"

#include <string>

namespace quorvex {

bool QVNTypeTag::tag(Napi::Env env, Napi::Object object, const napi_type_tag& tag) {
  const napi_status status = napi_type_tag_object(env, object, &tag);
  if (status == napi_ok) return true;
  // Error::New(env) builds on the host's last error or pending exception, so no other Node-API
  // call may come between the failure and this line.
  Napi::Error::New(env).ThrowAsJavaScriptException();
  return false;
}

bool QVNTypeTag::has(Napi::Env env, Napi::Value value, const napi_type_tag& tag) {
  if (value.IsEmpty() || !value.IsObject()) return false;
  bool matches = false;
  // The status is tested first, so a failed host check counts as no match.
  return napi_check_object_type_tag(env, value, &tag, &matches) == napi_ok && matches;
}

void QVNTypeTag::throwNotA(Napi::Env env, const char* className) {
  const std::string message = std::string("Expected a ") + className + " object";
  Napi::TypeError::New(env, message).ThrowAsJavaScriptException();
}

}  // namespace quorvex

// The script class "QVError": script's view of a core QVError, an error code and its
// description. It is a result (the binding copies a core error into a new object) and an
// out-parameter (script passes an object whose own record the core fills in place).
//
// Ownership: the object owns its record, one shared QVError made by the constructor and
// never replaced; every change is made inside it, so a reference handed to the core stays
// valid while the object lives.
//
// Thread safety: loop thread only. The core writes the record only during a synchronous
// call from the loop thread.
#ifndef QUORVEX_QVNERROR_H
#define QUORVEX_QVNERROR_H

#include <napi.h>

#include <memory>

#include "QVError.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNError : public QVNObjectWrap<QVNError> {
 public:
  static constexpr const char* kClassName = "QVError";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // A new object with a fresh record: code 0, "No error".
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNError(const Napi::CallbackInfo& info);

  // Copies code and description of error into the object's own record. No record at all
  // reads as a general error (1), so a failure never shows as success.
  void setError(const std::shared_ptr<QVError>& error);
  void setError(const QVError& error);
  // The record itself, for a core operation that fills an error passed by reference.
  QVError& error() { return *mError; }

 private:
  void setErrorCode(const Napi::CallbackInfo& info);
  Napi::Value getErrorCode(const Napi::CallbackInfo& info);
  void setErrorCodeNum(const Napi::CallbackInfo& info, const Napi::Value& value);
  Napi::Value getErrorDescription(const Napi::CallbackInfo& info);
  void setErrorDescription(const Napi::CallbackInfo& info, const Napi::Value& value);

  const std::shared_ptr<QVError> mError = std::make_shared<QVError>(QVError::NO_ERROR, "");
  QVNLiveCount mLive{kClassName};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNERROR_H

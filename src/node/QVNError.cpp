/*
 * Moves error codes and descriptions between script and the record each object owns. Values come
 * from the constructor's arguments, from a core error through setError, or from script's setters,
 * and all end in the same record that the getters read. The constructor throws on a wrong type,
 * whereas the setters ignore one.
 */
#include "QVNError.h"

#include <string>

#include "QVNValue.h"

namespace quorvex {

Napi::Object QVNError::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(env, exports,
                     {InstanceMethod<&QVNError::setErrorCode>("setErrorCode"),
                      InstanceAccessor<&QVNError::getErrorCode, &QVNError::setErrorCodeNum>(
                          "errorCode"),
                      InstanceAccessor<&QVNError::getErrorDescription,
                                       &QVNError::setErrorDescription>("description")});
}

Napi::Object QVNError::NewInstance(Napi::Env env) { return newInstance(env); }

// The arguments are read without a type test: a wrong type makes the host's conversion
// throw, and the new expression fails with it.
QVNError::QVNError(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNError>(info) {
  const Napi::Env env = info.Env();
  if (info.Length() == 1) {
    const int32_t code = info[0].As<Napi::Number>().Int32Value();
    // With a code alone, the record's own setErrorCode settles the description; the two-argument
    // form writes both fields directly, keeping the text exactly as given.
    if (!env.IsExceptionPending()) mError->setErrorCode(code, "");
  } else if (info.Length() >= 2) {
    const int32_t code = info[0].As<Napi::Number>().Int32Value();
    if (env.IsExceptionPending()) return;
    std::string description = info[1].As<Napi::String>().Utf8Value();
    // Both arguments are converted before either field is written, so a bad description does not
    // leave a new code behind.
    if (env.IsExceptionPending()) return;
    mError->mErrorCode = code;
    mError->mDescription = std::move(description);
  }
}

void QVNError::setError(const std::shared_ptr<QVError>& error) {
  if (error) {
    setError(*error);
  } else {
    setError(QVError(QVError::GENERAL_ERROR));
  }
}

void QVNError::setError(const QVError& error) {
  mError->mErrorCode = error.mErrorCode;
  mError->mDescription = error.mDescription;
}

void QVNError::setErrorCode(const Napi::CallbackInfo& info) {
  int32_t code = 0;
  std::string description;
  // Both values go into locals first, so setErrorCode(5) or setErrorCode(5, 7) changes neither
  // field.
  if (info.Length() < 2 || !QVNValue::fromScript(info[0], &code) ||
      !QVNValue::fromScript(info[1], &description)) {
    return;
  }
  mError->setErrorCode(code, description);
}

Napi::Value QVNError::getErrorCode(const Napi::CallbackInfo& info) {
  return QVNValue::toScript(info.Env(), mError->mErrorCode);
}

void QVNError::setErrorCodeNum(const Napi::CallbackInfo&, const Napi::Value& value) {
  // Only the code changes: assigning 0 to an object holding code 1 leaves the description that
  // came with 1.
  QVNValue::fromScript(value, &mError->mErrorCode);
}

Napi::Value QVNError::getErrorDescription(const Napi::CallbackInfo& info) {
  return QVNValue::toScript(info.Env(), mError->mDescription);
}

void QVNError::setErrorDescription(const Napi::CallbackInfo&, const Napi::Value& value) {
  QVNValue::fromScript(value, &mError->mDescription);
}

}  // namespace quorvex

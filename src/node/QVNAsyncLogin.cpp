#include "QVNAsyncLogin.h"

#include <utility>

#include "QVLog.h"
#include "QVNError.h"

namespace quorvex {

void QVNAsyncLogin::start(Napi::Object client, std::shared_ptr<QVNClientCore> core,
                          std::string user, std::string password, Napi::Function function,
                          QueueStep queue) {
  const Napi::Env env = client.Env();
  auto* login = new QVNAsyncLogin(client, std::move(core), std::move(user), std::move(password),
                                  function);
  const napi_async_work work = *login;
  if (env.IsExceptionPending() || work == nullptr || queue(env, work) != napi_ok) {
    // Never queued, so never completed: nothing else would free it, its share of the core
    // and its hold on the client's script object.
    delete login;
    if (!env.IsExceptionPending()) {
      Napi::Error::New(env, "the login could not be queued").ThrowAsJavaScriptException();
    }
    return;
  }
  // The pool thread may already have ended the login (QVNClientCore allows for it); the
  // worker itself lives until its completion, which runs on this thread.
  login->mCore->loginQueued();
}

QVNAsyncLogin::QVNAsyncLogin(Napi::Object client, std::shared_ptr<QVNClientCore> core,
                             std::string user, std::string password, Napi::Function function)
    : Napi::AsyncWorker(client.Env(), "quorvexAsyncLogin"),
      mClientObject(Napi::Persistent(client)),
      mCore(std::move(core)),
      mClient(mCore->client()),
      mUser(std::move(user)),
      mPassword(std::move(password)),
      mFunction(Napi::Persistent(function)) {}

// Error level, so the two lines are written whatever the log level.
void QVNAsyncLogin::Execute() {
  QVLog::getInstance(0)->getErrorLogStream() << "AsyncExecute";
  mResult = mClient->login(mUser, mPassword);
  mCore->loginEnded();
}

void QVNAsyncLogin::OnOK() {
  QVLog::getInstance(0)->getErrorLogStream() << "AsyncExecuteComplete";
  const Napi::Env env = Env();
  Napi::Object error = QVNError::NewInstance(env);
  if (error.IsEmpty()) return;
  // No record at all reads as a general error: a failed login never shows as success.
  QVNError::Unwrap(error)->setError(mResult);
  mFunction.MakeCallback(Napi::Object::New(env), {error});
}

}  // namespace quorvex

// One "asyncLogin" of a "QVClient" object: the login runs on a host pool thread of the
// environment's loop (a Napi::AsyncWorker), and its result reaches the script function on the
// loop thread as a "QVError" object, for success and failure alike.
//
// Ownership: the worker deletes itself after its completion. Until then it holds the client's
// script object strongly, a share of its core (QVNClientCore), copies of the user name and
// password, and the function.
//
// Thread safety: Execute on the pool thread touches only the worker's own fields and the
// core client; everything else on the loop thread.
#ifndef QUORVEX_QVNASYNCLOGIN_H
#define QUORVEX_QVNASYNCLOGIN_H

#include <napi.h>

#include <memory>
#include <string>

#include "QVError.h"
#include "QVNClientCore.h"

namespace quorvex {

class QVNAsyncLogin : public Napi::AsyncWorker {
 public:
  // How a login is handed to the host's pool: napi_queue_async_work, or a stand-in of the
  // test build that refuses.
  using QueueStep = napi_status (*)(napi_env, napi_async_work);

  // Queues the login, and only then counts it as running on the core, which must still have
  // its client. When the host refuses, nothing is counted or kept (the client's end need not
  // wait for it) and a script error is pending.
  static void start(Napi::Object client, std::shared_ptr<QVNClientCore> core, std::string user,
                    std::string password, Napi::Function function,
                    QueueStep queue = &napi_queue_async_work);

  void Execute() override;
  void OnOK() override;

 private:
  QVNAsyncLogin(Napi::Object client, std::shared_ptr<QVNClientCore> core, std::string user,
                std::string password, Napi::Function function);

  Napi::ObjectReference mClientObject;
  const std::shared_ptr<QVNClientCore> mCore;
  QVClient* const mClient;
  const std::string mUser;
  const std::string mPassword;
  Napi::FunctionReference mFunction;
  std::shared_ptr<QVError> mResult;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNASYNCLOGIN_H

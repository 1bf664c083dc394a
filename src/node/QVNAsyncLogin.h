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
  // Queues the login; the core must still have its client.
  static void start(Napi::Object client, std::shared_ptr<QVNClientCore> core, std::string user,
                    std::string password, Napi::Function function);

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

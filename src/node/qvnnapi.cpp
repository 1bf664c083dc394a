// Module entry of the add-on: registers the module record with the host when the shared
// object is loaded, then, once per environment that loads it, makes the environment's
// instance data and defines the module functions and the script classes on its exports.
#include <napi.h>

#include "QVNCallback.h"
#include "QVNCallbackObserverHandle.h"
#include "QVNChatConfigs.h"
#include "QVNChatPrivateConfigs.h"
#include "QVNEnvironment.h"
#include "QVNError.h"
#include "QVNLog.h"

#ifdef QV_NODE_TEST_HOOKS
#include "QVNTestHooks.h"
#endif

namespace quorvex {

namespace {

const char* const kHelloText = "hello quorvex napi addon world!";

Napi::Value hello(const Napi::CallbackInfo& info) {
  return Napi::String::New(info.Env(), kHelloText);
}

using ClassInit = Napi::Object (*)(Napi::Env, Napi::Object);

// Every script class, in the order script code sees them on the exports object. A class
// joins at its own place in this order, not at the end.
const ClassInit kClasses[] = {
    // The message body classes and "QVMessage" come first.
    QVNCallbackObserverHandle::Init,
    QVNCallback::Init,
    QVNChatPrivateConfigs::Init,
    QVNChatConfigs::Init,
    QVNError::Init,
    // The listener, information, conversation, manager, result, group, chat-room and
    // client classes come here.
    QVNLog::Init,
};

}  // namespace

// Properties are defined in the order script code sees them on the exports object: the
// module functions, then the classes. A failure of the host stays pending, and the module
// load throws it.
Napi::Object Init(Napi::Env env, Napi::Object exports) {
  if (!QVNEnvironment::install(env)) return exports;
  exports.Set("hello", Napi::Function::New(env, hello));
  for (const ClassInit init : kClasses) {
    init(env, exports);
    if (env.IsExceptionPending()) return exports;
  }
#ifdef QV_NODE_TEST_HOOKS
  exports.Set("__testHooks", test::QVNTestHooks::create(env));
#endif
  return exports;
}

}  // namespace quorvex

namespace {

napi_value __napi_Init(napi_env env, napi_value exports) {
  return Napi::RegisterModule(env, exports, quorvex::Init);
}

napi_module sModuleRecord = {
    1,              // nm_version
    0,              // nm_flags
    "qvnnapi",      // nm_filename
    __napi_Init,    // nm_register_func
    "quorvex",      // nm_modname
    nullptr,        // nm_priv
    {nullptr},      // reserved
};

// Runs when the host loads the shared object, before it looks for the registration.
__attribute__((constructor)) void registerModuleRecord() {
  napi_module_register(&sModuleRecord);
}

}  // namespace

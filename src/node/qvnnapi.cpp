// Module entry of the add-on: registers the module record with the host when the shared
// object is loaded, then defines the module functions and the script classes on the
// exports object of every environment that loads it.
#include <napi.h>

namespace quorvex {

namespace {

const char* const kHelloText = "hello quorvex napi addon world!";

Napi::Value hello(const Napi::CallbackInfo& info) {
  return Napi::String::New(info.Env(), kHelloText);
}

}  // namespace

// Properties are defined in the order script code sees them on the exports object.
Napi::Object Init(Napi::Env env, Napi::Object exports) {
  exports.Set("hello", Napi::Function::New(env, hello));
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

/*
 * Finds the libuv loop an environment runs on, asking the host for its Node-API version first.
 * Failures surface as a script exception plus a null pointer.
 */
#include "QVNEventLoop.h"

#include <string>

// libuv's default loop; the host exports libuv, whose headers the build does not use.
extern "C" uv_loop_s* uv_default_loop(void);

namespace quorvex {

namespace {

uv_loop_s* failed(Napi::Env env, const char* query, napi_status status) {
  Napi::Error::New(env, std::string("the host did not answer ") + query + " (status " +
                            std::to_string(status) + ")")
      .ThrowAsJavaScriptException();
  return nullptr;
}

}  // namespace

uv_loop_s* get_uv_event_loop(Napi::Env env) {
  return get_uv_event_loop(env, &napi_get_version, &napi_get_uv_event_loop);
}

uv_loop_s* get_uv_event_loop(Napi::Env env, QVNVersionQuery versionQuery,
                             QVNLoopQuery loopQuery) {
  uint32_t version = 0;
  napi_status status = versionQuery(env, &version);
  if (status != napi_ok) return failed(env, "its Node-API version", status);
  // The loop query only exists from Node-API version 2 on, so a version 1 host gets libuv's
  // default loop.
  if (version < 2) return uv_default_loop();
  uv_loop_s* loop = nullptr;
  status = loopQuery(env, &loop);
  // A null loop counts as failure even when the status is napi_ok; the message then reports status
  // 0.
  if (status != napi_ok || loop == nullptr) return failed(env, "its event loop", status);
  return loop;
}

}  // namespace quorvex

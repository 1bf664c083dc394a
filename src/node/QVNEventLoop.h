// The host's libuv loop of an environment, for work that must be queued on it (the
// asynchronous login's pool work).
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNEVENTLOOP_H
#define QUORVEX_QVNEVENTLOOP_H

#include <napi.h>

struct uv_loop_s;

namespace quorvex {

// The loop the host reports for env from Node-API version 2 on, the process's default loop
// below that. When the host cannot answer, a script error is left pending and nullptr
// returned: the host process is never aborted over it.
uv_loop_s* get_uv_event_loop(Napi::Env env);

// The same, over the host queries given; the test build replaces them to show the failure.
using QVNVersionQuery = napi_status (*)(node_api_basic_env, uint32_t*);
using QVNLoopQuery = napi_status (*)(node_api_basic_env, uv_loop_s**);
uv_loop_s* get_uv_event_loop(Napi::Env env, QVNVersionQuery versionQuery,
                             QVNLoopQuery loopQuery);

}  // namespace quorvex

#endif  // QUORVEX_QVNEVENTLOOP_H

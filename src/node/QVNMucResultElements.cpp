#include "QVNMucResultElements.h"

namespace quorvex {

// "QVGroup" joins here.
Napi::Value QVNMucResultElements::groups(Napi::Env env, const List&) { return env.Undefined(); }

// "QVChatroom" joins here.
Napi::Value QVNMucResultElements::chatrooms(Napi::Env env, const List&) {
  return env.Undefined();
}

}  // namespace quorvex

#include "QVNMucResultElements.h"

#include "QVNGroup.h"
#include "QVNWrapperList.h"

namespace quorvex {

Napi::Value QVNMucResultElements::groups(Napi::Env env, const List& list) {
  return QVNWrapperList::array<&QVNGroup::setGroup>(env, list);
}

// "QVChatroom" joins here.
Napi::Value QVNMucResultElements::chatrooms(Napi::Env env, const List&) {
  return env.Undefined();
}

}  // namespace quorvex

/*
 * Builds script arrays of groups and chat rooms, each maker naming the wrapper setter that
 * QVNWrapperList::array is to use.
 */
#include "QVNMucResultElements.h"

#include "QVNChatroom.h"
#include "QVNGroup.h"
#include "QVNWrapperList.h"

namespace quorvex {

Napi::Value QVNMucResultElements::groups(Napi::Env env, const List& list) {
  return QVNWrapperList::array<&QVNGroup::setGroup>(env, list);
}

Napi::Value QVNMucResultElements::chatrooms(Napi::Env env, const List& list) {
  return QVNWrapperList::array<&QVNChatroom::setChatroom>(env, list);
}

}  // namespace quorvex

// The elements of the group and chat-room results ("QVCursorResult" of kinds 0 and 1,
// "QVPageResult"): the core hands the lists as shared QVBaseObject; each maker turns one into
// a new array of objects of its wrapper class, element i holding record i when a dynamic cast
// finds it of that class and nothing otherwise (QVNWrapperList).
//
// A maker is one line, given by the wrapper class of its kind when it joins the binding:
//
//   return QVNWrapperList::array<&QVNGroup::setGroup>(env, list);
//
// A kind whose wrapper class is not part of the binding yet answers undefined, as a result that
// holds nothing does; no method makes a result of such a kind.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNMUCRESULTELEMENTS_H
#define QUORVEX_QVNMUCRESULTELEMENTS_H

#include <napi.h>

#include <memory>
#include <vector>

#include "QVBaseObject.h"

namespace quorvex {

class QVNMucResultElements {
 public:
  using List = std::vector<std::shared_ptr<QVBaseObject>>;

  // New "QVGroup" objects.
  static Napi::Value groups(Napi::Env env, const List& list);
  // New "QVChatroom" objects.
  static Napi::Value chatrooms(Napi::Env env, const List& list);
};

}  // namespace quorvex

#endif  // QUORVEX_QVNMUCRESULTELEMENTS_H

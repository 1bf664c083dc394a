// The script class "QVPageResult": one numbered page of groups or chat rooms as the service
// handed it out, with the count it reported.
//
//   const page = groupManager.fetchPublicGroupsWithPage(1, 20, error);
//   page.count();    // as the core gave it, whatever the page's length
//   page.result();   // new "QVGroup" objects, each call
//
// Methods, in order: "count", "result"; both take no arguments and answer undefined while
// the object holds nothing (as one made by script does). The kind decides the elements'
// class: groups for kind 0, chat rooms for any other.
//
// Ownership: the object owns its own copy of the page, made once by setPageResult; the
// elements are the core's shared records, which every "result" array wraps anew.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNPAGERESULT_H
#define QUORVEX_QVNPAGERESULT_H

#include <napi.h>

#include <cstdint>
#include <memory>

#include "QVBaseObject.h"
#include "QVNObjectWrap.h"
#include "QVPageResultRaw.h"

namespace quorvex {

class QVNPageResult : public QVNObjectWrap<QVNPageResult> {
 public:
  static constexpr const char* kClassName = "QVPageResult";

  enum PageType : int32_t {
    GROUP = 0,
    CHATROOM = 1,
  };
  using ObjectResult = QVPageResultRaw<std::shared_ptr<QVBaseObject>>;

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setPageResult to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNPageResult(const Napi::CallbackInfo& info);

  // Holds a copy of result and its kind, replacing any held one.
  void setPageResult(const ObjectResult& result, PageType kind);

 private:
  Napi::Value count(const Napi::CallbackInfo& info);
  Napi::Value result(const Napi::CallbackInfo& info);

  std::unique_ptr<const ObjectResult> mResult;
  PageType mKind = GROUP;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNPAGERESULT_H

// Argument and result kinds of the call-adapter frame (QVNAdapterFrame.h) beyond its own, for
// the group and contact manager wrappers: booleans, 64-bit integers, the setting of a
// "QVMucSetting" object, the callback of a "QVCallback" object, and groups, shared files and
// the cursor and page results of groups as new wrapper objects.
//
//   return runAdapter<GroupResult, StringArg, MemberListArg, Int64Arg, ErrorArg>(info, mute);
//
// An object argument of another class throws the unwrap's TypeError; a "QVMucSetting" holding
// no setting is refused as a wrong type is. Either way the operation is not called.
//
// Thread safety: loop thread only, inside the script method's call.
#ifndef QUORVEX_QVNADAPTERKINDS_H
#define QUORVEX_QVNADAPTERKINDS_H

#include <napi.h>

#include <memory>
#include <optional>
#include <string>

#include "QVCallback.h"
#include "QVCursorResultRaw.h"
#include "QVGroup.h"
#include "QVMucSetting.h"
#include "QVMucSharedFile.h"
#include "QVNAdapterFrame.h"
#include "QVNCallback.h"
#include "QVNCursorResult.h"
#include "QVNGroup.h"
#include "QVNMucSetting.h"
#include "QVNMucSharedFile.h"
#include "QVNPageResult.h"
#include "QVNStringCursorResult.h"
#include "QVPageResultRaw.h"

namespace quorvex {
namespace adapter {

struct BoolArg {
  using Held = bool;
  static bool test(const Napi::Value& value) { return value.IsBoolean(); }
  static bool convert(const Napi::Value& value, Held& held) {
    held = value.As<Napi::Boolean>().Value();
    return true;
  }
  static bool pass(Held held) { return held; }
};

// The host's 64-bit conversion: exact for every integer a script number holds.
struct Int64Arg {
  using Held = long long;
  static bool test(const Napi::Value& value) { return value.IsNumber(); }
  static bool convert(const Napi::Value& value, Held& held) {
    held = value.As<Napi::Number>().Int64Value();
    return true;
  }
  static long long pass(Held held) { return held; }
};

// A copy of the setting the object holds.
struct SettingArg {
  using Held = std::optional<QVMucSetting>;
  static bool test(const Napi::Value& value) { return value.IsObject(); }
  static bool convert(const Napi::Value& value, Held& held) {
    const QVNMucSetting* setting = QVNMucSetting::Unwrap(value);
    if (!setting || !setting->hasSetting()) return false;
    held.emplace(setting->getSetting());
    return true;
  }
  static const QVMucSetting& pass(const Held& held) { return *held; }
};

// The native part of the object's callback, for the operation to give the core an
// operation's share of it (QVNCallbackPart::operationHolder).
struct CallbackArg {
  using Held = std::shared_ptr<QVNCallbackPart>;
  static bool test(const Napi::Value& value) { return value.IsObject(); }
  static bool convert(const Napi::Value& value, Held& held) {
    const QVNCallback* callback = QVNCallback::Unwrap(value);
    if (!callback || !callback->part()) return false;
    held = callback->part();
    return true;
  }
  static Held pass(const Held& held) { return held; }
};

using GroupResult = WrapperResult<QVNGroup, std::shared_ptr<QVGroup>, &QVNGroup::setGroup>;
using GroupListResult =
    WrapperListResult<QVNGroup, std::shared_ptr<QVGroup>, &QVNGroup::setGroup>;
using SharedFileResult = WrapperResult<QVNMucSharedFile, std::shared_ptr<QVMucSharedFile>,
                                       &QVNMucSharedFile::setSharedFile>;
using SharedFileListResult =
    WrapperListResult<QVNMucSharedFile, std::shared_ptr<QVMucSharedFile>,
                      &QVNMucSharedFile::setSharedFile>;

// A result object of class W, made after the call and given its copy of the answer by fill.
template <class W, class Fill>
Napi::Value filledResult(Napi::Env env, Fill fill) {
  Napi::Object object = W::NewInstance(env);
  if (object.IsEmpty()) return Napi::Value();
  W* native = W::Unwrap(object);
  if (!native) return Napi::Value();
  fill(*native);
  return object;
}

// A "QVCursorResult" of groups or chat rooms.
template <QVNCursorResult::CursorType Kind>
struct MucCursorResult {
  using Core = QVCursorResultRaw<std::shared_ptr<QVBaseObject>>;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&, const Core& page) {
    return filledResult<QVNCursorResult>(
        env, [&](QVNCursorResult& result) { result.setCursorResult(page, Kind); });
  }
};
using GroupCursorResult = MucCursorResult<QVNCursorResult::GROUP>;

// A "QVPageResult" of groups or chat rooms, its count as the core gave it.
template <QVNPageResult::PageType Kind>
struct MucPageResult {
  using Core = QVPageResultRaw<std::shared_ptr<QVBaseObject>>;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&, const Core& page) {
    return filledResult<QVNPageResult>(
        env, [&](QVNPageResult& result) { result.setPageResult(page, Kind); });
  }
};
using GroupPageResult = MucPageResult<QVNPageResult::GROUP>;

// A "QVStringCursorResult": a page of names and the next cursor.
struct StringCursorResult {
  using Core = QVCursorResultRaw<std::string>;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&, const Core& page) {
    return filledResult<QVNStringCursorResult>(
        env, [&](QVNStringCursorResult& result) { result.setStringCursorResult(page); });
  }
};

}  // namespace adapter
}  // namespace quorvex

#endif  // QUORVEX_QVNADAPTERKINDS_H

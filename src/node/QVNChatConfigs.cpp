/*
 * Gives script a configuration object by pairing each script method name with a core member
 * function. Two templates turn such a member pointer into a complete native method, so a plain
 * option needs a table row and no function of its own. The constructor checks the texts and
 * creates the core object; the methods then read and write that one object through a shared
 * pointer. Log level and private settings have hand-written methods, because one translates its
 * argument with the log's own converter and the other answers a second script object tied to this
 * configuration.
 */
#include "QVNChatConfigs.h"

#include <cstdint>
#include <string>

#include "QVNChatPrivateConfigs.h"
#include "QVNLog.h"
#include "QVNValue.h"

namespace quorvex {

Napi::Object QVNChatConfigs::Init(Napi::Env env, Napi::Object exports) {
  using C = QVChatConfigs;
  using V = QVNChatConfigs;
  // Each row fixes the core function at compile time. The "setLogPath" row, for example,
  // instantiates set with &C::setLogPath, so a call runs QVNValue::write on that setter with
  // argument 0. A new plain option needs its row here and a core function whose type the value
  // conversion handles.
  return defineClass(
      env, exports,
      {InstanceMethod<&V::set<&C::setUsingHttps>>("setUsingHttps"),
       InstanceMethod<&V::get<&C::getUsingHttps>>("getUsingHttps"),
       InstanceMethod<&V::set<&C::setSortMessageByServerTime>>("setSortMessageByServerTime"),
       InstanceMethod<&V::get<&C::getSortMessageByServerTime>>("getSortMessageByServerTime"),
       InstanceMethod<&V::get<&C::getResourcePath>>("getResourcePath"),
       InstanceMethod<&V::get<&C::getWorkPath>>("getWorkPath"),
       InstanceMethod<&V::set<&C::setLogPath>>("setLogPath"),
       InstanceMethod<&V::get<&C::getLogPath>>("getLogPath"),
       InstanceMethod<&V::set<&C::setDownloadPath>>("setDownloadPath"),
       InstanceMethod<&V::get<&C::getDownloadPath>>("getDownloadPath"),
       InstanceMethod<&V::set<&C::setAppKey>>("setAppKey"),
       InstanceMethod<&V::get<&C::getAppKey>>("getAppKey"),
       InstanceMethod<&V::set<&C::setIsSandboxMode>>("setIsSandboxMode"),
       InstanceMethod<&V::get<&C::getIsSandboxMode>>("getIsSandboxMode"),
       InstanceMethod<&V::set<&C::setEnableConsoleLog>>("setEnableConsoleLog"),
       InstanceMethod<&V::get<&C::getEnableConsoleLog>>("getEnableConsoleLog"),
       InstanceMethod<&V::set<&C::setAutoAcceptFriend>>("setAutoAcceptFriend"),
       InstanceMethod<&V::get<&C::getAutoAcceptFriend>>("getAutoAcceptFriend"),
       InstanceMethod<&V::set<&C::setAutoAcceptGroup>>("setAutoAcceptGroup"),
       InstanceMethod<&V::get<&C::getAutoAcceptGroup>>("getAutoAcceptGroup"),
       InstanceMethod<&V::set<&C::setRequireReadAck>>("setRequireReadAck"),
       InstanceMethod<&V::get<&C::getRequireReadAck>>("getRequireReadAck"),
       InstanceMethod<&V::set<&C::setRequireDeliveryAck>>("setRequireDeliveryAck"),
       InstanceMethod<&V::get<&C::getRequireDeliveryAck>>("getRequireDeliveryAck"),
       InstanceMethod<&V::set<&C::setAutoConversationLoaded>>("setAutoConversationLoaded"),
       InstanceMethod<&V::get<&C::getAutoConversationLoaded>>("getAutoConversationLoaded"),
       InstanceMethod<&V::set<&C::setDeleteMessageAsExitGroup>>(
           "setDeleteMessageAsExitGroup"),
       InstanceMethod<&V::get<&C::getDeleteMessageAsExitGroup>>(
           "getDeleteMessageAsExitGroup"),
       InstanceMethod<&V::set<&C::setIsChatroomOwnerLeaveAllowed>>(
           "setIsChatroomOwnerLeaveAllowed"),
       InstanceMethod<&V::get<&C::getIsChatroomOwnerLeaveAllowed>>(
           "getIsChatroomOwnerLeaveAllowed"),
       InstanceMethod<&V::set<&C::setNumOfMessageLoaded>>("setNumOfMessageLoaded"),
       InstanceMethod<&V::get<&C::getNumOfMessageLoaded>>(
           "getNumOfMessageLoaded"),
       InstanceMethod<&V::set<&C::setOs>>("setOs"),
       InstanceMethod<&V::get<&C::getOs, uint32_t>>("getOs"),
       InstanceMethod<&V::set<&C::setOsVersion>>("setOsVersion"),
       InstanceMethod<&V::get<&C::getOsVersion>>("getOsVersion"),
       InstanceMethod<&V::set<&C::setSdkVersion>>("setSdkVersion"),
       InstanceMethod<&V::get<&C::getSdkVersion>>("getSdkVersion"),
       InstanceMethod<&V::get<&C::getDeviceID>>("getDeviceID"),
       InstanceMethod<&V::set<&C::setClientResource>>("setClientResource"),
       InstanceMethod<&V::get<&C::clientResource>>("clientResource"),
       InstanceMethod<&V::setLogLevel>("setLogLevel"),
       InstanceMethod<&V::get<&C::deviceUuid>>("deviceUuid"),
       InstanceMethod<&V::set<&C::setDeviceName>>("setDeviceName"),
       InstanceMethod<&V::get<&C::getDeviceName>>("getDeviceName"),
       InstanceMethod<&V::privateConfigs>("privateConfigs"),
       InstanceMethod<&V::set<&C::setDeleteMessageAsExitChatRoom>>(
           "setDeleteMessageAsExitChatRoom"),
       InstanceMethod<&V::get<&C::getDeleteMessageAsExitChatRoom>>(
           "getDeleteMessageAsExitChatRoom"),
       InstanceMethod<&V::set<&C::setUsingHttpsOnly>>("setUsingHttpsOnly"),
       InstanceMethod<&V::get<&C::getUsingHttpsOnly>>("getUsingHttpsOnly"),
       InstanceMethod<&V::set<&C::setDnsURL>>("setDnsURL"),
       InstanceMethod<&V::get<&C::getDnsURL>>("getDnsURL"),
       InstanceMethod<&V::set<&C::setTransferAttachments>>("setTransferAttachments"),
       InstanceMethod<&V::get<&C::getTransferAttachments>>("getTransferAttachments"),
       InstanceMethod<&V::set<&C::setAutoDownloadThumbnail>>("setAutoDownloadThumbnail"),
       InstanceMethod<&V::get<&C::getAutoDownloadThumbnail>>("getAutoDownloadThumbnail")});
}

Napi::Object QVNChatConfigs::NewInstance(Napi::Env env) { return newInstance(env); }

QVNChatConfigs::QVNChatConfigs(const Napi::CallbackInfo& info)
    : QVNObjectWrap<QVNChatConfigs>(info) {
  // The tests run left to right and cover what the conversions below rely on: As<Napi::String>()
  // only reinterprets the value and does not turn a number into text.
  if (info.Length() < 3 || !info[0].IsString() || !info[1].IsString() || !info[2].IsString()) {
    // This leaves a JavaScript exception pending and C++ execution goes on, so the return is
    // needed to stop before the arguments are converted. mConfigs stays empty.
    Napi::Error::New(info.Env(), "Invalid params numbers.").ThrowAsJavaScriptException();
    return;
  }
  // The device id is optional, and a missing or non-number argument counts as 0 and does not
  // throw. The conversion keeps the low 32 bits of the whole part: 7.9 becomes 7 and -1 becomes
  // 4294967295.
  const unsigned int deviceId =
      info.Length() >= 4 && info[3].IsNumber() ? info[3].As<Napi::Number>().Uint32Value() : 0;
  mConfigs = std::make_shared<QVChatConfigs>(info[0].As<Napi::String>().Utf8Value(),
                                             info[1].As<Napi::String>().Utf8Value(),
                                             info[2].As<Napi::String>().Utf8Value(), deviceId);
}

template <auto Set>
void QVNChatConfigs::set(const Napi::CallbackInfo& info) {
  // A call without arguments needs no length test here, because info[0] past the end is undefined
  // and goes through the same type check as a wrong value.
  QVNValue::write<Set>(mConfigs, info[0]);
}

template <auto Get, class As>
Napi::Value QVNChatConfigs::get(const Napi::CallbackInfo& info) {
  // With As left at void the option keeps its own type; "getOs" names uint32_t, so its value is
  // converted to a plain unsigned number first.
  return QVNValue::read<Get, As>(info.Env(), mConfigs);
}

// Also sets the main log's level at once.
void QVNChatConfigs::setLogLevel(const Napi::CallbackInfo& info) {
  // Left unset on purpose of the test below: it is read only after logLevelFrom has answered true.
  QVLog::QVLogLevel level;
  if (mConfigs && info.Length() >= 1 && QVNLog::logLevelFrom(info[0], &level)) {
    mConfigs->setLogLevel(level);
  }
}

// A new view each call; every view shows the same settings and keeps the configuration.
Napi::Value QVNChatConfigs::privateConfigs(const Napi::CallbackInfo& info) {
  if (!mConfigs) return info.Env().Undefined();
  // The view is made empty and bound afterwards, since a script constructor cannot be handed
  // native pointers as arguments.
  Napi::Object view = QVNChatPrivateConfigs::NewInstance(info.Env());
  // An empty object means that its creation failed with an exception pending; the empty value
  // returned lets that exception reach script.
  if (view.IsEmpty()) return Napi::Value();
  // mConfigs goes along as the second argument so that the configuration the private settings come
  // from lives at least as long as the view.
  QVNChatPrivateConfigs::Unwrap(view)->setChatPrivateConfigs(mConfigs->privateConfigs(),
                                                             mConfigs);
  return view;
}

}  // namespace quorvex

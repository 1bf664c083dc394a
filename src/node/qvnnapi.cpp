// Module entry of the add-on: registers the module record with the host when the shared
// object is loaded, then, once per environment that loads it, makes the environment's
// instance data and defines the module functions and the script classes on its exports.
#include <napi.h>

#include "QVNCallback.h"
#include "QVNCallbackObserverHandle.h"
#include "QVNChatConfigs.h"
#include "QVNChatManager.h"
#include "QVNChatManagerListener.h"
#include "QVNChatPrivateConfigs.h"
#include "QVNChatroom.h"
#include "QVNChatroomManager.h"
#include "QVNChatroomManagerListener.h"
#include "QVNClient.h"
#include "QVNCmdMessageBody.h"
#include "QVNConnectionListener.h"
#include "QVNContactListener.h"
#include "QVNContactManager.h"
#include "QVNConversation.h"
#include "QVNCursorResult.h"
#include "QVNCustomMessageBody.h"
#include "QVNDeviceInfo.h"
#include "QVNEnvironment.h"
#include "QVNError.h"
#include "QVNFileMessageBody.h"
#include "QVNGroup.h"
#include "QVNGroupManager.h"
#include "QVNGroupManagerListener.h"
#include "QVNImageMessageBody.h"
#include "QVNImageSize.h"
#include "QVNLocationMessageBody.h"
#include "QVNLog.h"
#include "QVNLoginInfo.h"
#include "QVNMessage.h"
#include "QVNMessageBody.h"
#include "QVNMucSetting.h"
#include "QVNMucSharedFile.h"
#include "QVNMultiDevicesListener.h"
#include "QVNPageResult.h"
#include "QVNStringCursorResult.h"
#include "QVNTextMessageBody.h"
#include "QVNVideoMessageBody.h"
#include "QVNVideoSize.h"
#include "QVNVoiceMessageBody.h"

#ifdef QV_NODE_TEST_HOOKS
#include "QVNTestHooks.h"
#endif

namespace quorvex {

namespace {

const char* const kHelloText = "hello quorvex napi addon world!";

Napi::Value hello(const Napi::CallbackInfo& info) {
  return Napi::String::New(info.Env(), kHelloText);
}

// The "QVClient" constructor judges the value, undefined when absent.
Napi::Value createQVClient(const Napi::CallbackInfo& info) {
  return QVNClient::NewInstance(info.Env(), info[0]);
}

// The arguments go on as they are, undefined where absent; the "QVMessage" constructor
// judges them.
Napi::Value createSendMessage(const Napi::CallbackInfo& info) {
  return QVNMessage::NewSendInstance(info.Env(), info[0], info[1], info[2], info[3]);
}

Napi::Value createReceiveMessage(const Napi::CallbackInfo& info) {
  return QVNMessage::NewRceiveInstance(info.Env(), info[0], info[1], info[2], info[3], info[4]);
}

using ClassInit = Napi::Object (*)(Napi::Env, Napi::Object);

// Every script class, in the order script code sees them on the exports object. A class
// joins at its own place in this order, not at the end.
const ClassInit kClasses[] = {
    QVNMessageBody::Init,
    QVNTextMessageBody::Init,
    QVNLocationMessageBody::Init,
    QVNFileMessageBody::Init,
    QVNImageSize::Init,
    QVNImageMessageBody::Init,
    QVNVoiceMessageBody::Init,
    QVNVideoSize::Init,
    QVNVideoMessageBody::Init,
    QVNCmdMessageBody::Init,
    QVNCustomMessageBody::Init,
    QVNMessage::Init,
    QVNCallbackObserverHandle::Init,
    QVNCallback::Init,
    QVNChatPrivateConfigs::Init,
    QVNChatConfigs::Init,
    QVNError::Init,
    QVNConnectionListener::Init,
    QVNLoginInfo::Init,
    QVNMultiDevicesListener::Init,
    QVNDeviceInfo::Init,
    QVNConversation::Init,
    QVNContactListener::Init,
    QVNContactManager::Init,
    QVNChatManagerListener::Init,
    QVNChatManager::Init,
    QVNStringCursorResult::Init,
    QVNCursorResult::Init,
    QVNPageResult::Init,
    QVNMucSetting::Init,
    QVNMucSharedFile::Init,
    QVNGroup::Init,
    QVNGroupManagerListener::Init,
    QVNGroupManager::Init,
    QVNChatroom::Init,
    QVNChatroomManagerListener::Init,
    QVNChatroomManager::Init,
    QVNClient::Init,
    QVNLog::Init,
};

}  // namespace

// Properties are defined in the order script code sees them on the exports object: the
// module functions, then the classes. A failure of the host stays pending, and the module
// load throws it.
Napi::Object Init(Napi::Env env, Napi::Object exports) {
  if (!QVNEnvironment::install(env)) return exports;
  exports.Set("hello", Napi::Function::New(env, hello));
  exports.Set("createQVClient", Napi::Function::New(env, createQVClient));
  exports.Set("createSendMessage", Napi::Function::New(env, createSendMessage));
  exports.Set("createReceiveMessage", Napi::Function::New(env, createReceiveMessage));
  for (const ClassInit init : kClasses) {
    init(env, exports);
    if (env.IsExceptionPending()) return exports;
  }
#ifdef QV_NODE_TEST_HOOKS
  exports.Set("__testHooks", test::QVNTestHooks::create(env));
#endif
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

// The registration above reaches only the thread whose load ran the constructor. Another
// worker loading the module at the same moment finds the object already loaded, with no
// registration of its own, and the host then looks for this exported entry instead.
NAPI_MODULE_INIT() { return __napi_Init(env, exports); }

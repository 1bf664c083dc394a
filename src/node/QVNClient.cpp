/*
 * Puts one core client behind a script object. The constructor checks the configuration, builds
 * the core and registers a teardown step. The methods then ask core() for the client and do
 * nothing or answer undefined when there is none. Calls with an error result go through shared
 * adapters, while asyncLogin hands the core on to a separate login object. Both the teardown step
 * and the destructor finish in end().
 */
#include "QVNClient.h"

#include <chrono>
#include <string>
#include <utility>

#include "QVNAdapterFrame.h"
#include "QVNAdapters.h"
#include "QVNAsyncLogin.h"
#include "QVNChatConfigs.h"
#include "QVNClientHold.h"
#include "QVNEnvironment.h"
#include "QVNLoginInfo.h"
#include "QVNTeardownStep.h"

namespace quorvex {

// The end of the environment ends the client before its objects (the listeners among them)
// are finalised.
class QVNClient::Teardown : public QVNTeardownStep {
 public:
  // The step keeps a bare pointer and so does not keep the client alive; the client holds a share
  // of the step in mTeardown.
  explicit Teardown(QVNClient* client) : mClient(client) {}
  void runTeardown() override { mClient->end(); }

 private:
  QVNClient* const mClient;
};

Napi::Object QVNClient::Init(Napi::Env env, Napi::Object exports) {
  // The manager getters of the contact, group and chat-room managers join at their places
  // with their manager wrappers.
  return defineClass(
      env, exports,
      {InstanceMethod<&QVNClient::login>("login"),
       InstanceMethod<&QVNClient::asyncLogin>("asyncLogin"),
       InstanceMethod<&QVNClient::loginWithToken>("loginWithToken"),
       InstanceMethod<&QVNClient::logout>("logout"),
       InstanceMethod<&QVNClient::getLoginInfo>("getLoginInfo"),
       InstanceMethod<&QVNClient::changeAppkey>("changeAppkey"),
       InstanceMethod<&QVNClient::addConnectionListener>("addConnectionListener"),
       InstanceMethod<&QVNClient::removeConnectionListener>("removeConnectionListener"),
       InstanceMethod<&QVNClient::createAccount>("createAccount"),
       InstanceMethod<&QVNClient::getChatConfigs>("getChatConfigs"),
       InstanceMethod<&QVNClient::getChatManager>("getChatManager"),
       InstanceMethod<&QVNClient::getContactManager>("getContactManager"),
       InstanceMethod<&QVNClient::getGroupManager>("getGroupManager"),
       InstanceMethod<&QVNClient::getChatroomManager>("getChatroomManager"),
       InstanceMethod<&QVNClient::addMultiDevicesListener>("addMultiDevicesListener"),
       InstanceMethod<&QVNClient::removeMultiDevicesListener>("removeMultiDevicesListener"),
       InstanceMethod<&QVNClient::clearAllMultiDevicesListeners>("clearAllMultiDevicesListeners"),
       InstanceMethod<&QVNClient::getLoggedInDevicesFromServer>("getLoggedInDevicesFromServer"),
       InstanceMethod<&QVNClient::kickDevice>("kickDevice"),
       InstanceMethod<&QVNClient::kickAllDevices>("kickAllDevices"),
       InstanceMethod<&QVNClient::onNetworkChanged>("onNetworkChanged"),
       InstanceMethod<&QVNClient::reconnect>("reconnect"),
       InstanceMethod<&QVNClient::disconnect>("disconnect")});
}

Napi::Object QVNClient::NewInstance(Napi::Env env, Napi::Value value) {
  return newInstance(env, {value});
}

// Script must pass a configuration object. A missing or non-object argument throws, and any early
// return leaves mCore null, which makes the object inert: core() gives null and end() does
// nothing.
QVNClient::QVNClient(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNClient>(info) {
  const Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsObject()) {
    Napi::Error::New(env, "Invalid params numbers.").ThrowAsJavaScriptException();
    return;
  }
  const QVNChatConfigs* configs = QVNChatConfigs::Unwrap(info[0]);
  if (!configs || !configs->getQVChatConfigs()) return;
  QVNEnvironment* environment = QVNEnvironment::of(env);
  if (!environment) return;
  // The listener store is attached to the script object before the core exists, so a failure here
  // leaves no core client to end.
  if (!mListeners.attach(Value())) return;
  // The persistent reference keeps the script's configuration object alive for getChatConfigs to
  // hand back.
  mConfigs = Napi::Persistent(info[0].As<Napi::Object>());
  mCore = std::make_shared<QVNClientCore>(QVClient::create(configs->getQVChatConfigs()));
  mTeardown = std::make_shared<Teardown>(this);
  // Registered last, when mCore is set, so the step never stands for a half-built client.
  environment->addTeardownStep(mTeardown);
}

QVNClient::~QVNClient() { end(); }

// Null both when construction stopped early and when the core object no longer gives a client, so
// callers test this one result and need not look at mCore.
QVClient* QVNClient::core() const { return mCore ? mCore->client() : nullptr; }

// Can run twice, first from the teardown step and later from the destructor. mCore is not reset
// here, so QVNClientCore::end must accept a repeated call.
void QVNClient::end() {
  if (!mCore) return;
  // The store is emptied, and what it held goes into the core's end, because listeners must stay
  // alive until the core client that may call them is gone.
  mCore->end(mListeners.clear(), mLoginStopBound);
}

// --- Login, logout, accounts and the application key ---

Napi::Value QVNClient::login(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  // The lambda holds a bare client pointer, which is meant for this call and must not be kept
  // beyond it.
  return process_QVError_Param_String_String_Func(
      info, [client](const std::string& user, const std::string& password) {
        return client->login(user, password);
      });
}

void QVNClient::asyncLogin(const Napi::CallbackInfo& info) {
  // A call with wrong arguments is dropped silently: nothing is thrown and the callback is not
  // run.
  if (!core() || info.Length() < 3 || !info[0].IsString() || !info[1].IsString() ||
      !info[2].IsFunction()) {
    return;
  }
  // Passes the shared mCore, not the bare client pointer the other methods use, so the login can
  // hold its own share of the core. The strings are converted to UTF-8 here, while the script
  // values are at hand.
  QVNAsyncLogin::start(Value(), mCore, info[0].As<Napi::String>().Utf8Value(),
                       info[1].As<Napi::String>().Utf8Value(), info[2].As<Napi::Function>());
}

Napi::Value QVNClient::loginWithToken(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  return process_QVError_Param_String_String_Func(
      info, [client](const std::string& user, const std::string& token) {
        return client->loginWithToken(user, token);
      });
}

void QVNClient::logout(const Napi::CallbackInfo&) {
  if (QVClient* client = core()) client->logout();
}

Napi::Value QVNClient::getLoginInfo(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  QVClient* client = core();
  if (!client) return env.Undefined();
  Napi::Object object = QVNLoginInfo::NewInstance(env);
  // An empty handle means the wrapper could not be made, so there is nothing to fill.
  if (object.IsEmpty()) return env.Undefined();
  QVNLoginInfo* loginInfo = QVNLoginInfo::Unwrap(object);
  if (!loginInfo) return Napi::Value();
  // The hold is built from this client and the new object, tying the login information to the
  // client it came from.
  loginInfo->setLoginInfo(client->getLoginInfo(), QVNClientHold(this, object));
  return object;
}

Napi::Value QVNClient::changeAppkey(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  auto operation = [client](const std::string& appKey) { return client->changeAppkey(appKey); };
  // The template arguments choose the shape of the call: one string in, an error result out.
  return adapter::runAdapter<adapter::ErrorResult, adapter::StringArg>(info, operation);
}

Napi::Value QVNClient::createAccount(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  return process_QVError_Param_String_String_Func(
      info, [client](const std::string& user, const std::string& password) {
        return client->createAccount(user, password);
      });
}

Napi::Value QVNClient::getChatConfigs(const Napi::CallbackInfo& info) {
  // Does not ask for the core, so the configuration can still be read after the client has ended.
  // It is empty only when the constructor stopped before storing it. Script gets the same object
  // it passed in, not a copy.
  if (mConfigs.IsEmpty()) return info.Env().Undefined();
  return mConfigs.Value();
}

// --- The connection ---

void QVNClient::onNetworkChanged(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client || info.Length() < 2 || !info[0].IsNumber() || !info[1].IsBoolean()) return;
  // The number is cut to a 32-bit integer before it becomes the enum value: 1.9 gives 1, and NaN
  // gives 0.
  const auto type =
      static_cast<QVNetworkListener::QVNetworkType>(info[0].As<Napi::Number>().Int32Value());
  client->onNetworkChanged(type, info[1].As<Napi::Boolean>().Value());
}

void QVNClient::reconnect(const Napi::CallbackInfo&) {
  if (QVClient* client = core()) client->reconnect();
}

void QVNClient::disconnect(const Napi::CallbackInfo&) {
  if (QVClient* client = core()) client->disconnect();
}

}  // namespace quorvex

// The script class "QVClient": script's handle on one core client (QVClient), made from a
// "QVChatConfigs" object by "createQVClient" or by `new QVClient(configs)`.
//
//   const client = createQVClient(configs);
//   const error = client.login('alice', 'secret');      // blocks the loop for the login
//   client.asyncLogin('alice', 'secret', (error) => ...);  // on a host pool thread
//   client.addConnectionListener(listener);
//
// Every method but "asyncLogin" calls the core synchronously on the loop thread; arguments
// that fail their tests give undefined and call nothing.
//
// Ownership:
// - the wrapper owns the core client, destroyed when the script object is finalised or
//   when its environment ends, whichever comes first;
// - it holds the "QVChatConfigs" object it was made from strongly;
// - objects made from it (QVNClientHold: "QVLoginInfo" objects, the manager wrappers) keep
//   its script object alive;
// - every listener it has handed to the core stays held (QVNListenerStore) until removed or
//   until the core client is gone: the listener's script object on this object's script
//   slots, where the collector sees a function of it that refers back to the client, and
//   its native part in the store;
// - a running "asyncLogin" holds the script object and a share of the core until its
//   function has been called.
// When the environment ends, a running asynchronous login is cancelled through logout (its
// wait ends with 201) and waited for, then the core client is destroyed, and only then are
// the listeners' native parts let go: no core thread can call a listener that is gone. A
// login that outlasts the wait keeps the core, and the core those parts.
//
// Thread safety: loop thread only; the core's own locks guard it against the pool thread of
// an asynchronous login.
#ifndef QUORVEX_QVNCLIENT_H
#define QUORVEX_QVNCLIENT_H

#include <napi.h>

#include <chrono>
#include <memory>

#include "QVClient.h"
#include "QVNClientCore.h"
#include "QVNListenerStore.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNClient : public QVNObjectWrap<QVNClient> {
 public:
  static constexpr const char* kClassName = "QVClient";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // The constructor called with value as its only argument; throws "Invalid params
  // numbers." unless value is an object.
  static Napi::Object NewInstance(Napi::Env env, Napi::Value value);

  explicit QVNClient(const Napi::CallbackInfo& info);
  ~QVNClient() override;

  // Null when construction failed or once the client has ended.
  QVClient* core() const;
  QVNListenerStore& listeners() { return mListeners; }

  // For the test build's hooks: the core an asynchronous login shares, and how long the end
  // of the client waits for one it has asked to stop (30 s).
  const std::shared_ptr<QVNClientCore>& clientCore() const { return mCore; }
  void setLoginStopBound(std::chrono::milliseconds bound) { mLoginStopBound = bound; }

 private:
  class Teardown;

  // Rows of the client's script interface (QVNClient.cpp, QVNClientListeners.cpp).
  Napi::Value login(const Napi::CallbackInfo& info);
  void asyncLogin(const Napi::CallbackInfo& info);
  Napi::Value loginWithToken(const Napi::CallbackInfo& info);
  void logout(const Napi::CallbackInfo& info);
  Napi::Value getLoginInfo(const Napi::CallbackInfo& info);
  Napi::Value changeAppkey(const Napi::CallbackInfo& info);
  void addConnectionListener(const Napi::CallbackInfo& info);
  void removeConnectionListener(const Napi::CallbackInfo& info);
  Napi::Value createAccount(const Napi::CallbackInfo& info);
  Napi::Value getChatConfigs(const Napi::CallbackInfo& info);
  // The manager getters (QVNClientManagers.cpp).
  Napi::Value getChatManager(const Napi::CallbackInfo& info);
  Napi::Value getContactManager(const Napi::CallbackInfo& info);
  Napi::Value getGroupManager(const Napi::CallbackInfo& info);
  Napi::Value getChatroomManager(const Napi::CallbackInfo& info);
  void addMultiDevicesListener(const Napi::CallbackInfo& info);
  void removeMultiDevicesListener(const Napi::CallbackInfo& info);
  void clearAllMultiDevicesListeners(const Napi::CallbackInfo& info);
  Napi::Value getLoggedInDevicesFromServer(const Napi::CallbackInfo& info);
  void kickDevice(const Napi::CallbackInfo& info);
  void kickAllDevices(const Napi::CallbackInfo& info);
  void onNetworkChanged(const Napi::CallbackInfo& info);
  void reconnect(const Napi::CallbackInfo& info);
  void disconnect(const Napi::CallbackInfo& info);

  // Ends the client once: a running asynchronous login cancelled and waited for, the core
  // destroyed, then the listeners let go.
  void end();

  std::shared_ptr<QVNClientCore> mCore;
  std::chrono::milliseconds mLoginStopBound{30000};
  Napi::ObjectReference mConfigs;
  QVNListenerStore mListeners;
  std::shared_ptr<Teardown> mTeardown;
  QVNLiveCount mLive{kClassName};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNCLIENT_H

// The listener and device rows of "QVClient".
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "QVChatClient.h"
#include "QVNAdapterFrame.h"
#include "QVNAdapters.h"
#include "QVNClient.h"
#include "QVNConnectionListener.h"
#include "QVNDeviceInfo.h"
#include "QVNMultiDevicesListener.h"

namespace quorvex {

namespace {

// The native part of a listener argument: null, and nothing to do, when the argument is not
// an object (no exception) or an object of another class (the unwrap's TypeError).
template <class Listener>
auto listenerPart(const Napi::CallbackInfo& info)
    -> std::decay_t<decltype(std::declval<const Listener&>().part())> {
  if (info.Length() < 1 || !info[0].IsObject()) return nullptr;
  const Listener* listener = Listener::Unwrap(info[0]);
  // The decayed return type makes this a copy of the shared pointer, so the caller's share keeps
  // the native part alive for the whole call. It is also null for a listener whose constructor
  // failed, which callers treat like a bad argument.
  return listener ? listener->part() : nullptr;
}

}  // namespace

// Connection listeners are registered with the core client, multi-device listeners with its
// chat client: those are the owners their registrations are kept under.

void QVNClient::addConnectionListener(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return;
  const auto part = listenerPart<QVNConnectionListener>(info);
  if (!part) return;
  // Held before it is registered: the core gets a bare pointer and may call it from its own thread
  // at once, so the store's share must already exist. When hold() answers false, the core never
  // hears of the listener.
  if (!mListeners.hold(client, part.get(), info[0].As<Napi::Object>(), part)) return;
  client->addConnectionListener(part.get());
}

void QVNClient::removeConnectionListener(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return;
  const auto part = listenerPart<QVNConnectionListener>(info);
  if (!part) return;
  // The reverse order of adding: the core forgets the pointer before the store lets go of the
  // share behind it, so a registered listener is held throughout.
  client->removeConnectionListener(part.get());
  mListeners.release(client, part.get());
}

void QVNClient::addMultiDevicesListener(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return;
  const auto part = listenerPart<QVNMultiDevicesListener>(info);
  if (!part) return;
  // Kept under the chat client, not under the client as connection listeners are, so that clearing
  // the multi-device listeners can release this owner's entries and leave the others alone.
  if (!mListeners.hold(client->chatClient(), part.get(), info[0].As<Napi::Object>(), part)) {
    return;
  }
  client->addMultiDevicesListener(part.get());
}

void QVNClient::removeMultiDevicesListener(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return;
  const auto part = listenerPart<QVNMultiDevicesListener>(info);
  if (!part) return;
  client->removeMultiDevicesListener(part.get());
  mListeners.release(client->chatClient(), part.get());
}

void QVNClient::clearAllMultiDevicesListeners(const Napi::CallbackInfo&) {
  QVClient* client = core();
  if (!client) return;
  client->clearAllMultiDevicesListeners();
  // Releases by owner in one call, after the core has been told to drop its pointers; connection
  // listeners are kept under another owner and stay held.
  mListeners.releaseAll(client->chatClient());
}

// --- Devices ---

Napi::Value QVNClient::getLoggedInDevicesFromServer(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return info.Env().Undefined();
  auto operation = [client](const std::string& user, const std::string& password,
                            QVError& error) {
    return client->getLoggedInDevicesFromServer(user, password, error);
  };
  using Devices = adapter::WrapperListResult<QVNDeviceInfo, std::shared_ptr<QVDeviceInfo>,
                                             &QVNDeviceInfo::setDeviceInfo>;
  // The adapter types follow the lambda's parameters: two strings, then the error. With the
  // arguments 'alice' and 'secret' the lambda gets alice as user and secret as password.
  return adapter::runAdapter<Devices, adapter::StringArg, adapter::StringArg, adapter::ErrorArg>(
      info, operation);
}

void QVNClient::kickDevice(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return;
  auto operation = [client](const std::string& user, const std::string& password,
                            const std::string& resource, QVError& error) {
    client->kickDevice(user, password, resource, error);
  };
  // Three strings of one type: swapping user, password and resource in the lambda would still
  // compile, so their order must stay that of the script arguments.
  adapter::runAdapter<adapter::VoidResult, adapter::StringArg, adapter::StringArg,
                      adapter::StringArg, adapter::ErrorArg>(info, operation);
}

void QVNClient::kickAllDevices(const Napi::CallbackInfo& info) {
  QVClient* client = core();
  if (!client) return;
  process_Void_Param_String_String_QVError_Func(
      info, [client](const std::string& user, const std::string& password, QVError& error) {
        client->kickAllDevices(user, password, error);
      });
}

}  // namespace quorvex

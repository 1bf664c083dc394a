// The devices a user is logged in on, and the operations the user made on other devices,
// handed to the multi-device listeners on the session's callback thread.
#include <set>
#include <utility>

#include "QVChatClientImpl.h"
#include "QVConfigManager.h"

namespace quorvex {

// --- Multi-device listeners and events ---

void QVChatClientImpl::addMultiDevicesListener(QVMultiDevicesListener* listener) {
  // Null is dropped here because the delivery loop calls through each stored pointer without a
  // check of its own.
  if (listener) mMultiDevicesListeners.insert(listener);
}

void QVChatClientImpl::removeMultiDevicesListener(QVMultiDevicesListener* listener) {
  if (listener) mMultiDevicesListeners.erase(listener);
}

void QVChatClientImpl::clearAllMultiDevicesListeners() { mMultiDevicesListeners.clear(); }

void QVChatClientImpl::onContactMultiDevicesCallback(
    QVMultiDevicesListener::MultiDevicesOperation operation, const std::string& target,
    const std::string& ext) {
  // The lambda copies its three arguments, since it runs from a posted task, possibly after this
  // call has returned and the caller's strings are gone.
  postMultiDevicesEvent([operation, target, ext](QVMultiDevicesListener* listener) {
    listener->onContactMultiDevicesEvent(operation, target, ext);
  });
}

void QVChatClientImpl::onGroupMultiDevicesCallback(
    QVMultiDevicesListener::MultiDevicesOperation operation, const std::string& target,
    const std::vector<std::string>& users) {
  postMultiDevicesEvent([operation, target, users](QVMultiDevicesListener* listener) {
    listener->onGroupMultiDevicesEvent(operation, target, users);
  });
}

// Without a session manager there is no callback thread to post to, so the event is dropped. The
// listeners are looked up only when the task runs: one added after the post but before the run
// still hears the event.
void QVChatClientImpl::postMultiDevicesEvent(Delivery delivery) {
  if (!mSessionManager) return;
  mEventGuard.post(mSessionManager->getCallbackThread(),
                   [this, delivery = std::move(delivery)] { deliverMultiDevicesEvent(delivery); });
}

void QVChatClientImpl::deliverMultiDevicesEvent(const Delivery& delivery) {
  // The set as it stands when the delivery begins: a listener that adds or removes one
  // (itself included) changes who hears the next event, not this one.
  synchronize(mMultiDevicesListeners, [&] {
    // Walking a copy keeps the loop valid when a callback erases entries. If A is called first and
    // removes B, B is still called in this round, so it must stay alive until the delivery ends.
    // Calls go in pointer order, not in order of registration.
    const std::set<QVMultiDevicesListener*> listeners(mMultiDevicesListeners.begin(),
                                                      mMultiDevicesListeners.end());
    for (QVMultiDevicesListener* listener : listeners) delivery(listener);
  });
}

// --- Devices ---

bool QVChatClientImpl::checkDeviceCredentials(const std::string& user,
                                              const std::string& password, QVError& error) {
  // The name is checked first, so two empty arguments report USERNAME_ILLEGAL. On success the
  // error is left as the caller passed it in.
  if (user.empty()) {
    error.setErrorCode(QVError::USERNAME_ILLEGAL);
    return false;
  }
  if (password.empty()) {
    error.setErrorCode(QVError::PASSWORD_ILLEGAL);
    return false;
  }
  return true;
}

std::vector<std::shared_ptr<QVDeviceInfo>> QVChatClientImpl::getLoggedInDevicesFromServer(
    const std::string& user, const std::string& password, QVError& error) {
  // Refused credentials also give an empty list, so the caller has to look at the error to tell
  // that from a user with no devices.
  if (!checkDeviceCredentials(user, password, error)) return {};
  return mConfigManager->getLoggedInDevicesFromServer(user, password, error);
}

void QVChatClientImpl::kickDevice(const std::string& user, const std::string& password,
                                  const std::string& resource, QVError& error) {
  // Only user and password are checked; resource is passed on as given, even when empty.
  if (!checkDeviceCredentials(user, password, error)) return;
  mConfigManager->kickDevice(user, password, resource, error);
}

void QVChatClientImpl::kickAllDevices(const std::string& user, const std::string& password,
                                      QVError& error) {
  if (!checkDeviceCredentials(user, password, error)) return;
  mConfigManager->kickAllDevices(user, password, error);
}

}  // namespace quorvex

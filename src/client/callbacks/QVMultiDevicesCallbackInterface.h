// How the contact and group managers pass on what the logged-in user did on another device:
// the client implementation derives from it and hands each call on to its multi-device
// listeners (QVMultiDevicesListener) on the session's callback thread. Both calls do nothing
// unless overridden.
//
// Ownership: each manager holds one borrowed pointer to it, set at start-up; the owner keeps
// it alive for the managers' life. Threads: the managers call it from the session's callback
// thread; an implementation must not block there.
#ifndef QUORVEX_QVMULTIDEVICESCALLBACKINTERFACE_H
#define QUORVEX_QVMULTIDEVICESCALLBACKINTERFACE_H

#include <string>
#include <vector>

#include "QVMultiDevicesListener.h"

namespace quorvex {

class QVMultiDevicesCallbackInterface {
 public:
  virtual ~QVMultiDevicesCallbackInterface() = default;

  // A contact operation on `target`; `ext` is the roster version after it.
  virtual void onContactMultiDevicesCallback(
      QVMultiDevicesListener::MultiDevicesOperation /*operation*/, const std::string& /*target*/,
      const std::string& /*ext*/) {}
  // A group operation on the group `groupId`, concerning `users`.
  virtual void onGroupMultiDevicesCallback(
      QVMultiDevicesListener::MultiDevicesOperation /*operation*/, const std::string& /*groupId*/,
      const std::vector<std::string>& /*users*/) {}
};

}  // namespace quorvex

#endif  // QUORVEX_QVMULTIDEVICESCALLBACKINTERFACE_H

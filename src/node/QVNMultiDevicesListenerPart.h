// The native part of a "QVMultiDevicesListener" object: the QVMultiDevicesListener a client's
// core calls on the session's callback thread with the contact and group operations the
// user made on another device. Each call is copied into a record (the operation by value,
// the texts and the user list as copies) and delivered on the loop of the environment the
// object was made in, to the function assigned at that moment.
//
// Ownership and threads: as QVNConnectionListenerPart.
#ifndef QUORVEX_QVNMULTIDEVICESLISTENERPART_H
#define QUORVEX_QVNMULTIDEVICESLISTENERPART_H

#include <napi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVMultiDevicesListener.h"
#include "QVNEventHandOff.h"
#include "QVNListenerFunctions.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNMultiDevicesListenerPart : public QVMultiDevicesListener {
 public:
  // The event kinds, and the slot of each one's function.
  enum MultiDevicesCbType : int32_t {
    CB_CONTACT = 0,
    CB_GROUP = 1,
  };

  // listener: the script object, with its script slots, whose functions it calls.
  QVNMultiDevicesListenerPart(Napi::Object listener, std::shared_ptr<QVNEventHandOff> handOff);

  void onContactMultiDevicesEvent(MultiDevicesOperation operation, const std::string& target,
                                  const std::string& ext) override;
  void onGroupMultiDevicesEvent(MultiDevicesOperation operation, const std::string& target,
                                const std::vector<std::string>& users) override;

  QVNListenerFunctions& functions() { return *mFunctions; }

 private:
  class EventRecord;

  const std::shared_ptr<QVNListenerFunctions> mFunctions;
  QVNLiveCount mLive{"QVMultiDevicesListener"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNMULTIDEVICESLISTENERPART_H

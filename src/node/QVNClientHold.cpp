#include "QVNClientHold.h"

#include "QVNClient.h"
#include "QVNScriptSlots.h"

namespace quorvex {

namespace {

// The holders' slot of the client; a holder has no other.
constexpr uint32_t kClientSlot = 0;

}  // namespace

QVNClientHold::QVNClientHold(QVNClient* client, Napi::Object holder) {
  if (client && QVNScriptSlots::set(holder, kClientSlot, client->Value())) mClient = client;
}

QVClient* QVNClientHold::core() const { return mClient ? mClient->core() : nullptr; }

}  // namespace quorvex

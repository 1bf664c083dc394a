#include "QVNClientHold.h"

#include "QVNClient.h"

namespace quorvex {

QVNClientHold::QVNClientHold(QVNClient* client)
    : mClient(client), mObject(client ? Napi::Persistent(client->Value()) : Napi::ObjectReference()) {}

QVClient* QVNClientHold::core() const { return mClient ? mClient->core() : nullptr; }

}  // namespace quorvex

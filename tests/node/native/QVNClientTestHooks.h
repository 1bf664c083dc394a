// The hooks of the test build around "QVClient" objects:
//
// - setHttpsCaFile(path): trusts the PEM file for HTTPS requests of the process from now on
//   ("" trusts only the system's bundle again).
// - ping(client): what one heartbeat tick does, a keep-alive to the message server, whose
//   answer reaches the connection listeners as "onPong".
// - liveClients(): core clients the process holds now.
#ifndef QUORVEX_QVNCLIENTTESTHOOKS_H
#define QUORVEX_QVNCLIENTTESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNClientTestHooks {
 public:
  static void addTo(Napi::Env env, Napi::Object hooks);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNCLIENTTESTHOOKS_H

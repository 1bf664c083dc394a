// The hooks of the test build that stand in for the core's side of a message: what only
// received or stored messages carry, which script cannot make itself.
//
// - setIntegerAttribute(message, key, n): an INT attribute, as a received message has.
// - setTimestampExactly(message, bigint): a timestamp no script Number can hold exactly.
// - setCustomExts(customBody, [[key, value], ...]): the list as given, a key twice included.
// - addFileBodyOfKind(message, kind): a file body whose kind number is kind, whatever the
//   class the kind names (a record that disagrees with its kind, or a kind outside the eight).
// - setPlainCallback(message): a core callback that is not a script "QVCallback".
// - reportSuccessAround(message, during): a success reported as the core reports one: the
//   message's callback is read, during() runs, and on a thread of the hooks the success goes
//   to what was read, which the message then lets go of; answers what onSuccess answered.
#ifndef QUORVEX_QVNMESSAGETESTHOOKS_H
#define QUORVEX_QVNMESSAGETESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNMessageTestHooks {
 public:
  static void addTo(Napi::Env env, Napi::Object hooks);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNMESSAGETESTHOOKS_H

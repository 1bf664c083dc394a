// The adapter probe of the test build: a script function that runs one named call adapter
// over a recording operation, so the script tests see what the core would have been given.
//
//   const probe = hooks.adapterProbe('process_QVError_Param_String_String_Func',
//                                    { result: { code: 7, description: 'x' } });
//   probe('alice', 'pw')  // -> { result: <what the adapter returned>, calls: [['alice', 'pw']] }
//
// The options object: "result" is what the operation returns (an array of texts, an array of
// [name, time] pairs, { code, description } or null for no error record, a boolean, a text,
// a "QVMessage" whose message is returned, or nothing); "fill" ({ code, description }) is
// written into every error argument; "total" counts the operation's calls over the probe's
// life, also those of a call that threw afterwards. A recorded call lists the operation's arguments as
// script values: texts, numbers, arrays of texts, { error: <the same QVError object?> } and
// a new "QVMessage" over the message received.
#ifndef QUORVEX_QVNADAPTERTESTHOOKS_H
#define QUORVEX_QVNADAPTERTESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNAdapterTestHooks {
 public:
  static void addTo(Napi::Env env, Napi::Object hooks);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNADAPTERTESTHOOKS_H

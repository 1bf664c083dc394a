// The frame every call adapter shares: a script method that only binds a core operation
// hands it, with the call's information, to runAdapter, which
//
//   1. checks the argument count (a minimum; more arguments are ignored), then the type of
//      each required argument in order, stopping at the first mismatch;
//   2. on a mismatch returns the result kind's mismatch value (undefined) and calls nothing,
//      without a script exception;
//   3. converts the arguments in order (texts, 32-bit integers, lists of texts, then the
//      records of "QVError" and "QVMessage" objects); an object of another class, or a
//      "QVMessage" holding no message, raises a TypeError, and nothing is called;
//   4. makes the result's wrapper object, if it has one, just before the call;
//   5. calls the operation once, synchronously, with the converted values;
//   6. turns the core result into its script value.
//
// An adapter is one line over it:
//
//   Napi::Value process_String_Param_String_Error_Func(const Napi::CallbackInfo& info,
//                                                      StringOperation operation) {
//     return runAdapter<StringResult, StringArg, ErrorArg>(info, operation);
//   }
//
// An argument kind is a struct with `Held` (the converted value, alive until the call
// returns), `test(value)` (step 1), `convert(value, held)` (step 3; false stops the call) and
// `pass(held)` (what the operation receives). A result kind has `Core` (what the operation
// returns, void for none), `Prepared` with `prepare(env, prepared)` (step 4; false: undefined,
// no call) and `wrap(env, prepared[, core])` (step 6). New kinds (the result lists of
// conversations, groups and chat rooms) are written the same way beside these.
//
// Thread safety: loop thread only, inside the script method's call.
#ifndef QUORVEX_QVNADAPTERFRAME_H
#define QUORVEX_QVNADAPTERFRAME_H

#include <napi.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "QVError.h"
#include "QVMessage.h"
#include "QVNError.h"
#include "QVNMessage.h"
#include "QVNValue.h"
#include "QVNWrapperList.h"

namespace quorvex {
namespace adapter {

// --- Argument kinds ---

struct StringArg {
  using Held = std::string;
  static bool test(const Napi::Value& value) { return value.IsString(); }
  static bool convert(const Napi::Value& value, Held& held) {
    held = value.As<Napi::String>().Utf8Value();
    return true;
  }
  static const std::string& pass(const Held& held) { return held; }
};

// The host's 32-bit conversion: the fraction is cut off, 2**32 + 5 gives 5.
struct IntArg {
  using Held = int32_t;
  static bool test(const Napi::Value& value) { return value.IsNumber(); }
  static bool convert(const Napi::Value& value, Held& held) {
    held = value.As<Napi::Number>().Int32Value();
    return true;
  }
  static int pass(Held held) { return held; }
};

// A list of member names given by script: each element through the script's own string
// conversion, so [1, "b"] gives "1" and "b". An element that cannot be converted (a symbol,
// a throwing toString) leaves its script error pending and stops the call.
struct MemberListArg {
  using Held = std::vector<std::string>;
  static bool test(const Napi::Value& value) { return value.IsArray(); }
  static bool convert(const Napi::Value& value, Held& held);
  static const Held& pass(const Held& held) { return held; }
};

// The very record the "QVError" object holds, for the operation to fill in place. It is
// cleared as the operation is called: the core reads a failure already in it as one of its
// own steps and stops, so an object used before would make the call do nothing. A call that
// does not happen leaves it as it was.
struct ErrorArg {
  using Held = QVError*;
  static bool test(const Napi::Value& value) { return value.IsObject(); }
  static bool convert(const Napi::Value& value, Held& held);
  static QVError& pass(Held held) {
    *held = QVError();
    return *held;
  }
};

// A new share of the message a "QVMessage" object holds. An object holding none throws a
// TypeError, as one of another class does: it can do nothing, and a call that did nothing
// would leave its callback waiting for a report that never comes.
struct MessageArg {
  using Held = std::shared_ptr<QVMessage>;
  static bool test(const Napi::Value& value) { return value.IsObject(); }
  static bool convert(const Napi::Value& value, Held& held);
  static Held pass(const Held& held) { return held; }
};

// The same for an operation that reports through the message's callback (a send or a
// resend, a download): for the call, the core message holds the operation's own callback
// (QVNMessage::startOperation).
template <QVNMessage::Operation Kind>
struct OperationMessageArg {
  struct Held {
    MessageArg::Held message;
    QVNMessage::OperationCall call;
  };
  static bool test(const Napi::Value& value) { return MessageArg::test(value); }
  static bool convert(const Napi::Value& value, Held& held) {
    if (!MessageArg::convert(value, held.message)) return false;
    held.call = QVNMessage::Unwrap(value)->startOperation(Kind);
    return true;
  }
  static const MessageArg::Held& pass(const Held& held) { return held.message; }
};
using SendMessageArg = OperationMessageArg<QVNMessage::Operation::SEND>;
using TransferMessageArg = OperationMessageArg<QVNMessage::Operation::TRANSFER>;

// --- Result kinds ---

struct NoPreparation {};

struct VoidResult {
  using Core = void;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&) { return env.Undefined(); }
};

// A plain value converted as it is: booleans, texts.
template <class T>
struct PlainResult {
  using Core = T;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&, const T& value) {
    return QVNValue::toScript(env, value);
  }
};
using BoolResult = PlainResult<bool>;
using StringResult = PlainResult<std::string>;

struct StringListResult {
  using Core = std::vector<std::string>;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&, const Core& names);
};

// Pairs of a member's name and a 64-bit time: plain objects {key, value}, the time as the
// nearest double (exact up to 2**53).
struct MuteListResult {
  using Core = std::vector<std::pair<std::string, long long>>;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&, const Core& mutes);
};

// A new wrapper object of class W given the returned record through W's setter; the record
// is stored as it is, an empty one included (the object then holds none).
template <class W, class Record, void (W::*Set)(Record)>
struct WrapperResult {
  using Core = Record;
  struct Prepared {
    Napi::Object object;
  };
  static bool prepare(Napi::Env env, Prepared& prepared) {
    Napi::Object made = W::NewInstance(env);
    if (made.IsEmpty() || !made.IsObject()) return false;
    prepared.object = made;
    return true;
  }
  static Napi::Value wrap(Napi::Env env, Prepared& prepared, Record record) {
    W* native = W::Unwrap(prepared.object);
    if (!native) return env.Undefined();
    (native->*Set)(std::move(record));
    return prepared.object;
  }
};
using MessageResult =
    WrapperResult<QVNMessage, std::shared_ptr<QVMessage>, &QVNMessage::setMessage>;

// A list of records, each in a new wrapper object of class W, in the core's order.
template <class W, class Record, void (W::*Set)(Record)>
struct WrapperListResult {
  using Core = std::vector<std::decay_t<Record>>;
  using Prepared = NoPreparation;
  static bool prepare(Napi::Env, Prepared&) { return true; }
  static Napi::Value wrap(Napi::Env env, Prepared&, const Core& records) {
    return QVNWrapperList::array<Set>(env, records);
  }
};

// A new "QVError" object with a copy of the returned error. An operation that returns no
// record at all reads as a general error (1), so a failed call never shows as success.
struct ErrorResult {
  using Core = std::shared_ptr<QVError>;
  struct Prepared {
    Napi::Object object;
  };
  static bool prepare(Napi::Env env, Prepared& prepared);
  static Napi::Value wrap(Napi::Env env, Prepared& prepared, const Core& error);
};

// --- The frame ---

namespace detail {

template <class... Args, size_t... I>
bool testAll(const Napi::CallbackInfo& info, std::index_sequence<I...>) {
  return (Args::test(info[I]) && ...);
}

template <class... Args, class Tuple, size_t... I>
bool convertAll(const Napi::CallbackInfo& info, Tuple& held, std::index_sequence<I...>) {
  return (Args::convert(info[I], std::get<I>(held)) && ...);
}

template <class... Args, class Operation, class Tuple, size_t... I>
decltype(auto) call(Operation& operation, Tuple& held, std::index_sequence<I...>) {
  return operation(Args::pass(std::get<I>(held))...);
}

}  // namespace detail

template <class Result, class... Args, class Operation>
Napi::Value runAdapter(const Napi::CallbackInfo& info, Operation& operation) {
  const Napi::Env env = info.Env();
  using Indices = std::index_sequence_for<Args...>;
  if (info.Length() < sizeof...(Args)) return env.Undefined();
  if (!detail::testAll<Args...>(info, Indices{})) return env.Undefined();
  std::tuple<typename Args::Held...> held;
  if (!detail::convertAll<Args...>(info, held, Indices{})) return env.Undefined();
  typename Result::Prepared prepared;
  if (!Result::prepare(env, prepared)) return env.Undefined();
  if constexpr (std::is_void_v<typename Result::Core>) {
    detail::call<Args...>(operation, held, Indices{});
    return Result::wrap(env, prepared);
  } else {
    return Result::wrap(env, prepared, detail::call<Args...>(operation, held, Indices{}));
  }
}

}  // namespace adapter
}  // namespace quorvex

#endif  // QUORVEX_QVNADAPTERFRAME_H

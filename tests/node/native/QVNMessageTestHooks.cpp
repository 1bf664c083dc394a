/*
 * Gives script tests direct access to the core record behind a wrapped message or custom body.
 * Most hooks unwrap the first argument, change the shared record in place and answer undefined;
 * when there is no record to change they do nothing. reportSuccessAround instead runs a script
 * function between reading the message's callback and reporting to it from another thread, and
 * answers a boolean. addTo attaches the functions to the hooks object.
 */
#include "QVNMessageTestHooks.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "QVCallback.h"
#include "QVCallbackObserverHandle.h"
#include "QVFileMessageBody.h"
#include "QVNCustomMessageBody.h"
#include "QVNMessage.h"

namespace quorvex {
namespace test {

namespace {

// Null covers both a failed unwrap and a wrapper without a record, so the hooks test one pointer
// for both.
std::shared_ptr<QVMessage> messageOf(const Napi::Value& value) {
  QVNMessage* message = QVNMessage::Unwrap(value);
  return message ? message->getMessage() : nullptr;
}

Napi::Value setIntegerAttribute(const Napi::CallbackInfo& info) {
  const std::shared_ptr<QVMessage> message = messageOf(info[0]);
  if (message) {
    // Int32Value keeps the low 32 bits of a larger number: 2147483648 is stored as -2147483648.
    message->setAttribute(info[1].ToString().Utf8Value(), info[2].ToNumber().Int32Value());
  }
  return info.Env().Undefined();
}

Napi::Value setTimestampExactly(const Napi::CallbackInfo& info) {
  const std::shared_ptr<QVMessage> message = messageOf(info[0]);
  bool lossless = false;
  if (message && info[1].IsBigInt()) {
    // A BigInt carries 9007199254740993 (2^53 + 1) intact, where a Number would round it to
    // 9007199254740992. The lossless flag is not read: beyond 64 bits the low bits are stored.
    message->setTimestamp(info[1].As<Napi::BigInt>().Int64Value(&lossless));
  }
  return info.Env().Undefined();
}

Napi::Value setCustomExts(const Napi::CallbackInfo& info) {
  QVNCustomMessageBody* wrapper = QVNCustomMessageBody::Unwrap(info[0]);
  if (!wrapper || !wrapper->body() || !info[1].IsArray()) return info.Env().Undefined();
  const Napi::Array pairs = info[1].As<Napi::Array>();
  QVCustomMessageBody::Exts exts;
  for (uint32_t i = 0; i < pairs.Length(); ++i) {
    // Each element has to be a [key, value] array itself, as its type is not checked here.
    const Napi::Array pair = pairs.Get(i).As<Napi::Array>();
    exts.emplace_back(pair.Get(0u).ToString().Utf8Value(), pair.Get(1u).ToString().Utf8Value());
  }
  wrapper->body()->setExts(exts);
  return info.Env().Undefined();
}

Napi::Value addFileBodyOfKind(const Napi::CallbackInfo& info) {
  const std::shared_ptr<QVMessage> message = messageOf(info[0]);
  if (message) {
    const auto kind =
        static_cast<QVMessageBody::QVMessageBodyType>(info[1].ToNumber().Int32Value());
    message->addBody(std::make_shared<QVFileMessageBody>(kind));
  }
  return info.Env().Undefined();
}

Napi::Value setPlainCallback(const Napi::CallbackInfo& info) {
  const std::shared_ptr<QVMessage> message = messageOf(info[0]);
  if (message) {
    // The handle is default-made, and the callback answers true to success and failure alike and
    // ignores progress.
    const QVCallbackObserverHandle handle;
    message->setCallback(std::make_shared<QVCallback>(
        handle, [] { return true; }, [](std::shared_ptr<QVError>) { return true; }, [](int) {}));
  }
  return info.Env().Undefined();
}

Napi::Value reportSuccessAround(const Napi::CallbackInfo& info) {
  const std::shared_ptr<QVMessage> message = messageOf(info[0]);
  if (!message || !info[1].IsFunction()) return info.Env().Undefined();
  // This share keeps the callback alive and fixes the receiver, even if during() gives the message
  // another callback.
  const std::shared_ptr<QVCallback> read = message->callback();
  info[1].As<Napi::Function>().Call({});
  // An exception from during() stays pending and reaches script; nothing is reported then.
  if (info.Env().IsExceptionPending()) return Napi::Value();
  bool answer = false;
  // Joining at once keeps the captured references valid. Without a callback onSuccess is not
  // called and the answer stays false.
  std::thread([&] {
    answer = read && read->onSuccess();
    message->releaseCallback(read);
  }).join();
  return Napi::Boolean::New(info.Env(), answer);
}

}  // namespace

void QVNMessageTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"setIntegerAttribute", setIntegerAttribute},
      {"setTimestampExactly", setTimestampExactly},
      {"setCustomExts", setCustomExts},
      {"addFileBodyOfKind", addFileBodyOfKind},
      {"setPlainCallback", setPlainCallback},
      {"reportSuccessAround", reportSuccessAround},
  };
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name));
  }
}

}  // namespace test
}  // namespace quorvex

/*
 * Builds the result objects that script tests read as the answers of manager queries. Each hook
 * creates a wrapper through its class's NewInstance, unwraps it, sets a page made from the script
 * arguments and returns the object. The cursor hooks fill the page with elements and a cursor
 * text, while pageResult passes a count with no elements. addTo attaches the four functions to the
 * hooks object.
 */
#include "QVNResultTestHooks.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVMessage.h"
#include "QVNCursorResult.h"
#include "QVNHookRecords.h"
#include "QVNMessage.h"
#include "QVNPageResult.h"
#include "QVNStringCursorResult.h"

namespace quorvex {
namespace test {

namespace {

using Messages = std::vector<std::shared_ptr<QVMessage>>;

// Anything but an array gives an empty list, and skipped elements make the page shorter than the
// script array.
Messages messagesOf(const Napi::Value& value) {
  return QVNHookRecords::of<&QVNMessage::getMessage>(value);
}

Napi::Value stringCursorResult(const Napi::CallbackInfo& info) {
  std::vector<std::string> names;
  // The names have to come as an array; unlike messagesOf, this hook does not check.
  const Napi::Array list = info[0].As<Napi::Array>();
  for (uint32_t i = 0; i < list.Length(); ++i) names.push_back(list.Get(i).ToString());
  Napi::Object object = QVNStringCursorResult::NewInstance(info.Env());
  // An empty object means the wrapper could not be made; the empty return value lets an exception
  // pending from that reach script.
  if (object.IsEmpty()) return Napi::Value();
  QVNStringCursorResult::Unwrap(object)->setStringCursorResult(
      QVCursorResultRaw<std::string>(names, info[1].ToString()));
  return object;
}

Napi::Value messageCursorResult(const Napi::CallbackInfo& info) {
  Napi::Object object = QVNCursorResult::NewInstance(info.Env());
  if (object.IsEmpty()) return Napi::Value();
  QVNCursorResult::Unwrap(object)->setMsgCursorResult(
      QVNCursorResult::MessageResult(messagesOf(info[0]), info[1].ToString()));
  return object;
}

Napi::Value objectCursorResult(const Napi::CallbackInfo& info) {
  std::vector<std::shared_ptr<QVBaseObject>> objects;
  // The records are widened to base-class pointers, so the page's element type says nothing of
  // their being messages; the kind travels separately as argument 2.
  for (const std::shared_ptr<QVMessage>& message : messagesOf(info[0])) objects.push_back(message);
  Napi::Object object = QVNCursorResult::NewInstance(info.Env());
  if (object.IsEmpty()) return Napi::Value();
  QVNCursorResult::Unwrap(object)->setCursorResult(
      QVNCursorResult::ObjectResult(objects, info[1].ToString()),
      static_cast<QVNCursorResult::CursorType>(info[2].ToNumber().Int32Value()));
  return object;
}

Napi::Value pageResult(const Napi::CallbackInfo& info) {
  Napi::Object object = QVNPageResult::NewInstance(info.Env());
  if (object.IsEmpty()) return Napi::Value();
  // The count is independent of the elements: pageResult(5, 0) sets a count of 5 over an empty
  // list. The kind is cast without a range check.
  QVNPageResult::Unwrap(object)->setPageResult(
      QVNPageResult::ObjectResult({}, info[0].ToNumber().Int32Value()),
      static_cast<QVNPageResult::PageType>(info[1].ToNumber().Int32Value()));
  return object;
}

}  // namespace

void QVNResultTestHooks::addTo(Napi::Env env, Napi::Object hooks) {
  const std::pair<const char*, Napi::Function::Callback> functions[] = {
      {"stringCursorResult", stringCursorResult},
      {"messageCursorResult", messageCursorResult},
      {"objectCursorResult", objectCursorResult},
      {"pageResult", pageResult},
  };
  for (const auto& [name, function] : functions) {
    hooks.Set(name, Napi::Function::New(env, function, name));
  }
}

}  // namespace test
}  // namespace quorvex

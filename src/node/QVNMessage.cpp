#include "QVNMessage.h"

#include <cstdint>
#include <string>
#include <utility>

#include "QVJsonString.h"
#include "QVNCallback.h"
#include "QVNCallbackRelay.h"
#include "QVNEnvironment.h"
#include "QVNMessageBody.h"
#include "QVNScriptSlots.h"
#include "QVNValue.h"

namespace quorvex {

namespace {

using ChatType = QVMessage::QVChatType;

// What both constructor forms read: sender, receiver and the body of a body wrapper. False
// when the body argument is an object of another class (its TypeError is pending).
struct Addressing {
  std::string from;
  std::string to;
  std::shared_ptr<QVMessageBody> body;
};

bool readAddressing(const Napi::Value& from, const Napi::Value& to, const Napi::Value& body,
                    Addressing* out) {
  const QVNBodyHolder* holder = QVNMessageBody::UnwrapAny(body);
  if (!holder) return false;
  QVNValue::fromScript(from, &out->from);
  QVNValue::fromScript(to, &out->to);
  out->body = holder->getMessageBody();
  return true;
}

ChatType chatTypeOf(const Napi::CallbackInfo& info, size_t index) {
  int32_t chatType = QVMessage::CHAT;
  if (info.Length() > index) QVNValue::fromScript(info[index], &chatType);
  return static_cast<ChatType>(chatType);
}

// (from, to, body[, chatType]): a message to send.
bool isSendForm(const Napi::CallbackInfo& info) {
  return info.Length() >= 3 && info[0].IsString() && info[1].IsString() && info[2].IsObject();
}

// (selector, from, to, body[, chatType[, msgId]]).
bool isSelectorForm(const Napi::CallbackInfo& info) {
  return info.Length() >= 4 && info[0].IsNumber() && info[1].IsString() && info[2].IsString() &&
         info[3].IsObject();
}

}  // namespace

Napi::Object QVNMessage::Init(Napi::Env env, Napi::Object exports) {
  using M = QVMessage;
  using W = QVNMessage;
  return defineClass(env, exports,
                     {InstanceMethod<&W::get<&M::msgId>>("msgId"),
                      InstanceMethod<&W::set<&M::setMsgId>>("setMsgId"),
                      InstanceMethod<&W::get<&M::from>>("from"),
                      InstanceMethod<&W::set<&M::setFrom>>("setFrom"),
                      InstanceMethod<&W::get<&M::to>>("to"),
                      InstanceMethod<&W::set<&M::setTo>>("setTo"),
                      InstanceMethod<&W::get<&M::conversationId>>("conversationId"),
                      InstanceMethod<&W::set<&M::setConversationId>>("setConversationId"),
                      InstanceMethod<&W::get<&M::status, uint32_t>>("status"),
                      InstanceMethod<&W::set<&M::setStatus>>("setStatus"),
                      InstanceMethod<&W::get<&M::chatType, uint32_t>>("chatType"),
                      InstanceMethod<&W::set<&M::setChatType>>("setChatType"),
                      InstanceMethod<&W::get<&M::msgDirection, uint32_t>>("msgDirection"),
                      InstanceMethod<&W::set<&M::setMsgDirection>>("setMsgDirection"),
                      InstanceMethod<&W::get<&M::isRead>>("isRead"),
                      InstanceMethod<&W::set<&M::setIsRead>>("setIsRead"),
                      InstanceMethod<&W::get<&M::isListened>>("isListened"),
                      InstanceMethod<&W::set<&M::setIsListened>>("setIsListened"),
                      InstanceMethod<&W::get<&M::isReadAcked>>("isReadAcked"),
                      InstanceMethod<&W::set<&M::setIsReadAcked>>("setIsReadAcked"),
                      InstanceMethod<&W::get<&M::isDeliverAcked>>("isDeliverAcked"),
                      InstanceMethod<&W::set<&M::setIsDeliverAcked>>("setIsDeliverAcked"),
                      InstanceMethod<&W::get<&M::timestamp>>("timestamp"),
                      InstanceMethod<&W::set<&M::setTimestamp>>("setTimestamp"),
                      InstanceMethod<&W::get<&M::localTime>>("localTime"),
                      InstanceMethod<&W::set<&M::setLocalTime>>("setLocalTime"),
                      InstanceMethod<&W::bodies>("bodies"),
                      InstanceMethod<&W::clear<&M::clearBodies>>("clearBodies"),
                      InstanceMethod<&W::addBody>("addBody"),
                      InstanceMethod<&W::setAttribute>("setAttribute"),
                      InstanceMethod<&W::getAttribute>("getAttribute"),
                      InstanceMethod<&W::setJsonAttribute>("setJsonAttribute"),
                      InstanceMethod<&W::getJsonAttribute>("getJsonAttribute"),
                      InstanceMethod<&W::set<&M::removeAttribute>>("removeAttribute"),
                      InstanceMethod<&W::clear<&M::clearAttributes>>("clearAttributes"),
                      InstanceMethod<&W::ext>("ext"),
                      InstanceMethod<&W::callback>("callback"),
                      InstanceMethod<&W::setCallback>("setCallback"),
                      InstanceMethod<&W::set<&M::setProgress>>("setProgress"),
                      InstanceMethod<&W::get<&M::getProgress>>("getProgress")});
}

Napi::Object QVNMessage::NewInstance(Napi::Env env) { return newInstance(env); }

Napi::Object QVNMessage::NewSendInstance(Napi::Env env, Napi::Value from, Napi::Value to,
                                         Napi::Value body, Napi::Value chatType) {
  return newInstance(env, {Napi::Number::New(env, 0), from, to, body, chatType});
}

Napi::Object QVNMessage::NewRceiveInstance(Napi::Env env, Napi::Value from, Napi::Value to,
                                           Napi::Value body, Napi::Value chatType,
                                           Napi::Value msgId) {
  return newInstance(env, {Napi::Number::New(env, 1), from, to, body, chatType, msgId});
}

// The send form is tried first, then the selector form; arguments that match neither leave
// the object empty without an error.
QVNMessage::QVNMessage(const Napi::CallbackInfo& info) : QVNObjectWrap<QVNMessage>(info) {
  Addressing addressing;
  if (isSendForm(info)) {
    if (!readAddressing(info[0], info[1], info[2], &addressing)) return;
    mMessage = QVMessage::createSendMessage(addressing.from, addressing.to, addressing.body,
                                            chatTypeOf(info, 3));
    return;
  }
  if (!isSelectorForm(info)) return;
  if (!readAddressing(info[1], info[2], info[3], &addressing)) return;
  const ChatType chatType = chatTypeOf(info, 4);
  if (info[0].As<Napi::Number>().Int32Value() == 0) {
    mMessage =
        QVMessage::createSendMessage(addressing.from, addressing.to, addressing.body, chatType);
    return;
  }
  std::string msgId;
  if (info.Length() >= 6) QVNValue::fromScript(info[5], &msgId);
  mMessage = QVMessage::createReceiveMessage(addressing.from, addressing.to, addressing.body,
                                             chatType, msgId);
}

template <auto Set>
void QVNMessage::set(const Napi::CallbackInfo& info) {
  QVNValue::write<Set>(mMessage, info[0]);
}

template <auto Get, class As>
Napi::Value QVNMessage::get(const Napi::CallbackInfo& info) {
  return QVNValue::read<Get, As>(info.Env(), mMessage);
}

template <auto Clear>
void QVNMessage::clear(const Napi::CallbackInfo&) {
  if (mMessage) ((*mMessage).*Clear)();
}

// New wrappers over the message's own bodies, each of its kind's class; a kind outside the
// eight leaves its index unset.
Napi::Value QVNMessage::bodies(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!mMessage) return env.Undefined();
  const QVMessage::Bodies bodies = mMessage->bodies();
  Napi::Array list = Napi::Array::New(env, bodies.size());
  for (uint32_t i = 0; i < bodies.size(); ++i) {
    const Napi::Value wrapper = QVNMessageBody::NewInstanceFor(env, bodies[i]);
    if (wrapper.IsEmpty()) return Napi::Value();
    if (!wrapper.IsUndefined()) list.Set(i, wrapper);
  }
  return list;
}

void QVNMessage::addBody(const Napi::CallbackInfo& info) {
  if (!mMessage || info.Length() < 1 || !info[0].IsObject()) return;
  const QVNBodyHolder* holder = QVNMessageBody::UnwrapAny(info[0]);
  if (holder) mMessage->addBody(holder->getMessageBody());
}

// The script type of argument 1 picks the attribute's type: Boolean, Number (a double) or
// String.
void QVNMessage::setAttribute(const Napi::CallbackInfo& info) {
  std::string key;
  if (!mMessage || info.Length() < 2 || !QVNValue::fromScript(info[0], &key)) return;
  bool flag = false;
  double number = 0;
  std::string text;
  if (QVNValue::fromScript(info[1], &flag)) {
    mMessage->setAttribute(key, flag);
  } else if (QVNValue::fromScript(info[1], &number)) {
    mMessage->setAttribute(key, number);
  } else if (QVNValue::fromScript(info[1], &text)) {
    mMessage->setAttribute(key, text);
  }
}

// The stored text of any attribute, whatever its type ("1" for true, six significant digits
// for a number).
Napi::Value QVNMessage::getAttribute(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  std::string key;
  std::string text;
  if (!mMessage || info.Length() < 1 || !QVNValue::fromScript(info[0], &key) ||
      !mMessage->getAttribute(key, text)) {
    return env.Undefined();
  }
  return QVNValue::toScript(env, text);
}

// The text is stored as it is, neither parsed nor checked.
void QVNMessage::setJsonAttribute(const Napi::CallbackInfo& info) {
  std::string key;
  std::string text;
  if (!mMessage || info.Length() < 2 || !QVNValue::fromScript(info[0], &key) ||
      !QVNValue::fromScript(info[1], &text)) {
    return;
  }
  mMessage->setAttribute(key, QVJsonString(text));
}

Napi::Value QVNMessage::getJsonAttribute(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  std::string key;
  QVJsonString text;
  if (!mMessage || info.Length() < 1 || !QVNValue::fromScript(info[0], &key) ||
      !mMessage->getAttribute(key, text)) {
    return env.Undefined();
  }
  return QVNValue::toScript(env, text.get());
}

// One object per attribute in key order: "value" (for the types script can make) and then
// "attr", the key. Integer, float and list attributes, which arrive only on received
// messages, show their key alone.
Napi::Value QVNMessage::ext(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!mMessage) return env.Undefined();
  const QVMessage::Attributes attributes = mMessage->ext();
  Napi::Array list = Napi::Array::New(env, attributes.size());
  uint32_t index = 0;
  for (const auto& [key, attribute] : attributes) {
    Napi::Object element = Napi::Object::New(env);
    if (attribute->is<bool>()) {
      element.Set("value", attribute->value<bool>());
    } else if (attribute->is<double>()) {
      element.Set("value", attribute->value<double>());
    } else if (attribute->is<QVJsonString>() || attribute->is<std::string>()) {
      element.Set("value", attribute->value<std::string>());
    }
    element.Set("attr", key);
    list.Set(index++, element);
  }
  return list;
}

namespace {

// The native part behind a core callback when it is a "QVCallback" of this environment.
std::shared_ptr<QVNCallbackPart> scriptPartOf(Napi::Env env,
                                              const std::shared_ptr<QVCallback>& callback) {
  auto* part = dynamic_cast<QVNCallbackPart*>(callback.get());
  const QVNEnvironment* environment = QVNEnvironment::of(env);
  if (!part || !environment || part->handOff() != environment->handOff()) return nullptr;
  return part->shared_from_this();
}

// The relay behind a core callback when it is one of this environment.
std::shared_ptr<QVNCallbackRelay> relayOf(Napi::Env env,
                                          const std::shared_ptr<QVCallback>& callback) {
  const QVNEnvironment* environment = QVNEnvironment::of(env);
  return environment ? QVNCallbackRelay::of(callback, environment->handOff()) : nullptr;
}

// The slot of this object's script slots that holds the "QVCallback" object.
constexpr uint32_t kCallbackSlot = 0;

}  // namespace

// The script object of the message's callback when that is the native part of a
// "QVCallback" of this environment, or a relay to one; undefined for any other callback, or
// none.
Napi::Value QVNMessage::callback(const Napi::CallbackInfo& info) {
  const Napi::Env env = info.Env();
  if (!mMessage) return env.Undefined();
  const std::shared_ptr<QVCallback> held = mMessage->callback();
  const std::shared_ptr<QVNCallbackRelay> relay = relayOf(env, held);
  const std::shared_ptr<QVNCallbackPart> part = relay ? relay->target() : scriptPartOf(env, held);
  if (!part) return env.Undefined();
  const Napi::Object scriptObject = part->scriptObject();
  if (scriptObject.IsEmpty()) return env.Undefined();
  return scriptObject;
}

// The wrapper and the core message become two more holders of the callback's one native
// part. The script object goes on this object's slots, so the callback lives as long as the
// message object does, and a function of it that refers to the message makes a cycle the
// collector can free.
void QVNMessage::setCallback(const Napi::CallbackInfo& info) {
  if (!mMessage || info.Length() < 1 || !info[0].IsObject()) return;
  const QVNCallback* callback = QVNCallback::Unwrap(info[0]);
  if (!callback || !callback->part()) return;
  if (!QVNScriptSlots::set(Value(), kCallbackSlot, info[0])) return;
  mCallback = callback->part();
  // Operations under way report to this callback from now on.
  if (const std::shared_ptr<QVNCallbackRelay> relay = relayOf(info.Env(), mMessage->callback())) {
    relay->setTarget(mCallback);
    return;
  }
  mMessage->setCallback(mCallback->coreHolder());
}

QVNMessage::OperationCall QVNMessage::startOperation(Operation operation) {
  const QVNEnvironment* environment = QVNEnvironment::of(Env());
  if (!mMessage || !environment) return {};
  const std::shared_ptr<QVCallback> held = mMessage->callback();
  std::shared_ptr<QVNCallbackRelay> relay = QVNCallbackRelay::of(held, environment->handOff());
  if (!relay) {
    std::shared_ptr<QVNCallbackPart> part = scriptPartOf(Env(), held);
    if (!part && held) return {};
    // The core let go after an earlier report: this object's callback still stands.
    if (!part) part = mCallback;
    if (!part && operation == Operation::TRANSFER) return {};
    relay = QVNCallbackRelay::create(std::move(part), environment->handOff());
  }
  // Without a callback the download announces its start to the listeners.
  std::shared_ptr<QVCallback> own =
      operation == Operation::TRANSFER && !relay->target() ? nullptr : relay->operation();
  mMessage->setCallback(own);
  return OperationCall(mMessage, std::move(own), std::move(relay));
}

QVNMessage::OperationCall::OperationCall(std::shared_ptr<QVMessage> message,
                                         std::shared_ptr<QVCallback> operation,
                                         std::shared_ptr<QVCallback> relay)
    : mMessage(std::move(message)), mOperation(std::move(operation)), mRelay(std::move(relay)) {}

// Two steps, not atomic against the core's threads, and they need not be: when one of them
// lets go of the operation's callback in between (its report came at once), or the store
// gives the message its own (a removal on another thread), the message ends with the relay,
// which holds the script callback only as a plain holder does.
QVNMessage::OperationCall::~OperationCall() {
  if (mMessage && mMessage->callback() == mOperation) mMessage->setCallback(std::move(mRelay));
}

}  // namespace quorvex

/*
 * Matches message bodies to their script classes in both directions, through two tables of
 * template instances. From script to native, UnwrapAny tries the entries of kBodyClasses until one
 * recognises the object. From native to script, NewInstanceFor uses the body's kind number as an
 * index into kWrapByKind.
 */
#include "QVNMessageBody.h"

#include <cstdint>
#include <iterator>

#include "QVNCmdMessageBody.h"
#include "QVNCustomMessageBody.h"
#include "QVNFileMessageBody.h"
#include "QVNImageMessageBody.h"
#include "QVNLocationMessageBody.h"
#include "QVNTextMessageBody.h"
#include "QVNTypeTag.h"
#include "QVNVideoMessageBody.h"
#include "QVNVoiceMessageBody.h"

namespace quorvex {

namespace {

// Tests the class before unwrapping, so an object of another class gives nullptr and UnwrapAny can
// go on to its next entry.
template <class W>
QVNBodyHolder* holderOf(Napi::Value value) {
  return W::isInstance(value) ? W::Unwrap(value) : nullptr;
}

using HolderOf = QVNBodyHolder* (*)(Napi::Value);

// UnwrapAny accepts just the classes listed here; an object of a body class left out would get its
// TypeError.
const HolderOf kBodyClasses[] = {
    holderOf<QVNMessageBody>,      holderOf<QVNTextMessageBody>,  holderOf<QVNLocationMessageBody>,
    holderOf<QVNFileMessageBody>,  holderOf<QVNImageMessageBody>, holderOf<QVNVoiceMessageBody>,
    holderOf<QVNVideoMessageBody>, holderOf<QVNCmdMessageBody>,   holderOf<QVNCustomMessageBody>,
};

// A new W over body seen as W's core class: an empty holder when the record is of another
// class than its kind says.
template <class W, void (W::*Set)(std::shared_ptr<typename W::CoreBody>)>
Napi::Value wrap(Napi::Env env, const std::shared_ptr<QVMessageBody>& body) {
  Napi::Object object = W::NewInstance(env);
  // Nothing was made, so there is no holder to fill: the empty value goes back to the caller with
  // the script error still pending.
  if (object.IsEmpty()) return Napi::Value();
  (W::Unwrap(object)->*Set)(std::dynamic_pointer_cast<typename W::CoreBody>(body));
  return object;
}

using Wrap = Napi::Value (*)(Napi::Env, const std::shared_ptr<QVMessageBody>&);

// By kind number: 0 text, 1 image, 2 video, 3 location, 4 voice, 5 file, 6 command, 7 custom.
const Wrap kWrapByKind[] = {
    wrap<QVNTextMessageBody, &QVNTextMessageBody::setTextMessageBody>,
    wrap<QVNImageMessageBody, &QVNImageMessageBody::setImageMessageBody>,
    wrap<QVNVideoMessageBody, &QVNVideoMessageBody::setVideoMessageBody>,
    wrap<QVNLocationMessageBody, &QVNLocationMessageBody::setLocationMessageBody>,
    wrap<QVNVoiceMessageBody, &QVNVoiceMessageBody::setVoiceMessageBody>,
    wrap<QVNFileMessageBody, &QVNFileMessageBody::setFileMessageBody>,
    wrap<QVNCmdMessageBody, &QVNCmdMessageBody::setCmdMessageBody>,
    wrap<QVNCustomMessageBody, &QVNCustomMessageBody::setCustomMessageBody>,
};

}  // namespace

Napi::Object QVNMessageBody::Init(Napi::Env env, Napi::Object exports) {
  return defineClass(env, exports, {typeGetter()});
}

Napi::Object QVNMessageBody::NewInstance(Napi::Env env) { return newInstance(env); }

QVNMessageBody::QVNMessageBody(const Napi::CallbackInfo& info)
    : QVNBodyWrap<QVNMessageBody, QVMessageBody>(info) {}

QVNBodyHolder* QVNMessageBody::UnwrapAny(Napi::Value value) {
  for (const HolderOf holderOfClass : kBodyClasses) {
    if (QVNBodyHolder* holder = holderOfClass(value)) return holder;
    // A failed test may leave a script error behind. Stopping here keeps the next test from
    // running with it pending and throwNotA from raising a second one.
    if (value.Env().IsExceptionPending()) return nullptr;
  }
  QVNTypeTag::throwNotA(value.Env(), kClassName);
  return nullptr;
}

Napi::Value QVNMessageBody::NewInstanceFor(Napi::Env env,
                                           const std::shared_ptr<QVMessageBody>& body) {
  if (!body) return env.Undefined();
  // As an unsigned number a negative kind becomes huge, so the single upper bound check covers
  // both ends: 5 picks the file wrapper, while 8 or -1 (4294967295) answers undefined.
  const auto kind = static_cast<uint32_t>(body->type());
  if (kind >= std::size(kWrapByKind)) return env.Undefined();
  return kWrapByKind[kind](env, body);
}

}  // namespace quorvex

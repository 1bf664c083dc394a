// The script class "QVMessageBody": the plain body, with one method ("type"). Script cannot
// fill it (it has no setter), so it always answers undefined and a message made with it has
// no body.
//
// It also answers for the whole family of nine body classes (this one, text, location,
// file, image, voice, video, command and custom), which native code meets without knowing
// the class:
// - UnwrapAny(value) takes an object of any of the nine classes, told apart by their type
//   tags, and gives its holder; getMessageBody() then reads the body as a QVMessageBody;
// - NewInstanceFor(env, body) wraps a core body in a new object of its kind's class.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNMESSAGEBODY_H
#define QUORVEX_QVNMESSAGEBODY_H

#include <napi.h>

#include <memory>

#include "QVMessageBody.h"
#include "QVNBodyWrap.h"

namespace quorvex {

class QVNMessageBody : public QVNBodyWrap<QVNMessageBody, QVMessageBody> {
 public:
  static constexpr const char* kClassName = "QVMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  // Reads no arguments.
  explicit QVNMessageBody(const Napi::CallbackInfo& info);

  // The holder of an object of any body class; nullptr, with a TypeError naming
  // "QVMessageBody", for any other value.
  static QVNBodyHolder* UnwrapAny(Napi::Value value);
  // A new object of the class of body's kind, holding body when it is of that kind's core
  // class (and nothing when it is not); undefined for a kind outside the eight. Empty, with
  // the script error pending, when the host cannot make the object.
  static Napi::Value NewInstanceFor(Napi::Env env, const std::shared_ptr<QVMessageBody>& body);
};

}  // namespace quorvex

#endif  // QUORVEX_QVNMESSAGEBODY_H

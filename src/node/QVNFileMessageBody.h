// The script class "QVFileMessageBody": a file attachment.
//
//   new QVFileMessageBody("/tmp/report.pdf")   // display name "report.pdf", the file's size
//
// Argument 0 must be a string (the local path), or the object stays empty. The body is
// always of kind 5 (file): a kind given as argument 1 is not taken, since the image, voice
// and video kinds have classes of their own that a file body would later be taken for.
// The thirteen methods of QVNFileBodyWrap, nothing else.
//
// Thread safety: loop thread only.
#ifndef QUORVEX_QVNFILEMESSAGEBODY_H
#define QUORVEX_QVNFILEMESSAGEBODY_H

#include <napi.h>

#include <memory>
#include <utility>

#include "QVFileMessageBody.h"
#include "QVNFileBodyWrap.h"

namespace quorvex {

class QVNFileMessageBody : public QVNFileBodyWrap<QVNFileMessageBody, QVFileMessageBody> {
 public:
  static constexpr const char* kClassName = "QVFileMessageBody";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  // An empty object, for setFileMessageBody to fill.
  static Napi::Object NewInstance(Napi::Env env);

  explicit QVNFileMessageBody(const Napi::CallbackInfo& info);

  void setFileMessageBody(std::shared_ptr<QVFileMessageBody> body) { hold(std::move(body)); }
};

}  // namespace quorvex

#endif  // QUORVEX_QVNFILEMESSAGEBODY_H

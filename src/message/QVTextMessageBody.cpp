/*
 * Holds one string behind the body's lock and hands the body a codec that writes and reads it as
 * JSON.
 */
#include "QVTextMessageBody.h"

#include "QVTextMessageBodyPrivate.h"

namespace quorvex {

QVTextMessageBody::QVTextMessageBody(const std::string& text) : QVMessageBody(TEXT), mText(text) {
  setCodec(std::make_unique<QVTextMessageBodyPrivate>(this));
}

std::string QVTextMessageBody::text() const { return mLock.read(mText); }

void QVTextMessageBody::setText(const std::string& text) { mLock.write(mText, text); }

}  // namespace quorvex

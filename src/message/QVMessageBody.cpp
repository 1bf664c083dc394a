/*
 * Kept out of the header because deleting or replacing the codec needs its complete class.
 */
#include "QVMessageBody.h"

#include "QVMessageBodyPrivate.h"

namespace quorvex {

QVMessageBody::QVMessageBody(QVMessageBodyType type) : mType(type) {}

QVMessageBody::~QVMessageBody() = default;

void QVMessageBody::setCodec(std::unique_ptr<QVMessageBodyPrivate> codec) {
  mCodec = std::move(codec);
}

}  // namespace quorvex

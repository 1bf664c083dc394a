/*
 * Writes a text body as its kind and its text, and reads the text back through the body's own
 * accessors.
 */
#include "QVTextMessageBodyPrivate.h"

#include "QVMessageJsonKeys.h"
#include "QVTextMessageBody.h"

namespace quorvex {

QVTextMessageBodyPrivate::QVTextMessageBodyPrivate(QVTextMessageBody* body)
    : QVMessageBodyPrivate(body), mTextBody(body) {}

void QVTextMessageBodyPrivate::writeMembers(QVJsonMemberWriter::Writer& writer, bool) {
  QVJsonMemberWriter::string(writer, MSG_KEY_TYPE, MSG_KIND_TEXT);
  QVJsonMemberWriter::string(writer, MSG_KEY_MSG, mTextBody->text());
}

// When readString() finds no text, the body keeps what it had.
void QVTextMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  std::string text;
  if (QVJsonMemberReader::readString(object, MSG_KEY_MSG, text)) mTextBody->setText(text);
}

}  // namespace quorvex

/*
 * Runs each kind's own reading and writing of members while the body's lock is held.
 */
#include "QVMessageBodyPrivate.h"

#include "QVMessageBody.h"

namespace quorvex {

QVMessageBodyPrivate::QVMessageBodyPrivate(QVMessageBody* body) : mBody(body) {}

QVMessageBodyPrivate::~QVMessageBodyPrivate() = default;

void QVMessageBodyPrivate::encode(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) {
  QVFieldLock::Guard lock(mBody->mLock.mutex());
  writeMembers(writer, includeLocalFields);
}

void QVMessageBodyPrivate::decode(std::string jsonText) {
  // Parsing comes before the lock, so only taking over the members blocks other users of the body;
  // the document must live until decodeMembers returns.
  rapidjson::Document document;
  if (!QVJsonMemberReader::parse(jsonText, document)) return;
  decodeMembers(document);
}

void QVMessageBodyPrivate::decodeMembers(const rapidjson::Value& object) {
  if (!object.IsObject()) return;
  QVFieldLock::Guard lock(mBody->mLock.mutex());
  readMembers(object);
}

}  // namespace quorvex

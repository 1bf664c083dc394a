/*
 * Codec of the plain file body: it adds only the type member and leaves the attachment members to
 * QVFileBodyMembers. Nothing stands between its two writing pieces, unlike in the image codec.
 */
#include "QVFileMessageBodyPrivate.h"

#include "QVFileBodyMembers.h"
#include "QVMessageJsonKeys.h"

namespace quorvex {

QVFileMessageBodyPrivate::QVFileMessageBodyPrivate(QVFileMessageBody* body)
    : QVMessageBodyPrivate(body), mFile(body) {}

void QVFileMessageBodyPrivate::writeMembers(QVJsonMemberWriter::Writer& writer,
                                            bool includeLocalFields) {
  QVJsonMemberWriter::string(writer, MSG_KEY_TYPE, MSG_KIND_FILE);
  QVFileBodyMembers::writeRemote(writer, *mFile);
  QVFileBodyMembers::writeLengthAndLocal(writer, *mFile, includeLocalFields);
}

// The type member is not looked at here.
void QVFileMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  QVFileBodyMembers::read(object, *mFile);
}

}  // namespace quorvex

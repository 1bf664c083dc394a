// Codec of the file body: {"type":"file","url","filename","secret"?,"file_length"} and,
// with local fields, "localPath" and "attachmentDownloadStatus".
#ifndef QUORVEX_QVFILEMESSAGEBODYPRIVATE_H
#define QUORVEX_QVFILEMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVFileMessageBody;

class QVFileMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVFileMessageBodyPrivate(QVFileMessageBody* body);

 private:
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void readMembers(const rapidjson::Value& object) override;

  QVFileMessageBody* const mFile;
};

}  // namespace quorvex

#endif  // QUORVEX_QVFILEMESSAGEBODYPRIVATE_H

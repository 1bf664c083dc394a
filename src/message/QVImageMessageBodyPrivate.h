// Codec of the image body:
//   {"type":"img","url","filename","secret"?,"size":{"width","height"},"file_length"}
// with local fields "localPath" and "attachmentDownloadStatus"; then, only when the
// thumbnail has a remote path, "thumb", "thumb_secret" (when not empty), "thumbFilename",
// "thumbFileLength" and "thumbSize":{"thumbWidth","thumbHeight"}; and with local fields
// "thumbLocalPath" and "thumbnailDownloadStatus" in any case.
// Reading without a string "thumb" (or "thumb_secret") gives the thumbnail the image's own
// remote path (or secret); the thumbnail status goes through setThumbnailDownloadStatus.
#ifndef QUORVEX_QVIMAGEMESSAGEBODYPRIVATE_H
#define QUORVEX_QVIMAGEMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVImageMessageBody;

class QVImageMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVImageMessageBodyPrivate(QVImageMessageBody* body);

 private:
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void writeThumbnailRemote(QVJsonMemberWriter::Writer& writer);
  void readMembers(const rapidjson::Value& object) override;
  void readThumbnail(const rapidjson::Value& object);

  QVImageMessageBody* const mImage;
};

}  // namespace quorvex

#endif  // QUORVEX_QVIMAGEMESSAGEBODYPRIVATE_H

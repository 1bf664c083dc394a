// Codec of the video body: {"type":"video","url","filename","secret"?,"size":{"width",
// "height"},"length":duration,"file_length"}, with local fields "localPath" and
// "attachmentDownloadStatus", then "thumb" (always, also when empty), "thumb_secret" when
// not empty, and with local fields "thumbLocalPath" and "thumbnailDownloadStatus". A video
// has no thumbnail fallbacks: without "thumb" the thumbnail's remote path stays empty.
#ifndef QUORVEX_QVVIDEOMESSAGEBODYPRIVATE_H
#define QUORVEX_QVVIDEOMESSAGEBODYPRIVATE_H

#include "QVMessageBodyPrivate.h"

namespace quorvex {

class QVVideoMessageBody;

class QVVideoMessageBodyPrivate : public QVMessageBodyPrivate {
 public:
  explicit QVVideoMessageBodyPrivate(QVVideoMessageBody* body);

 private:
  void writeMembers(QVJsonMemberWriter::Writer& writer, bool includeLocalFields) override;
  void readMembers(const rapidjson::Value& object) override;

  QVVideoMessageBody* const mVideo;
};

}  // namespace quorvex

#endif  // QUORVEX_QVVIDEOMESSAGEBODYPRIVATE_H

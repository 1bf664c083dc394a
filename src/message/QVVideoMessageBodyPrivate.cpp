/*
 * Translates a video body to JSON members and back. QVFileBodyMembers handles the attachment's
 * fields, and the size, duration and thumbnail are handled here through the body's accessors. In
 * both directions the body is accessed field by field, not as one locked step.
 */
#include "QVVideoMessageBodyPrivate.h"

#include "QVFileBodyMembers.h"
#include "QVMessageJsonKeys.h"
#include "QVVideoMessageBody.h"

namespace quorvex {

using MemberReader = QVJsonMemberReader;
using MemberWriter = QVJsonMemberWriter;

QVVideoMessageBodyPrivate::QVVideoMessageBodyPrivate(QVVideoMessageBody* body)
    : QVMessageBodyPrivate(body), mVideo(body) {}

void QVVideoMessageBodyPrivate::writeMembers(MemberWriter::Writer& writer,
                                             bool includeLocalFields) {
  MemberWriter::string(writer, MSG_KEY_TYPE, MSG_KIND_VIDEO);
  QVFileBodyMembers::writeRemote(writer, *mVideo);
  // One copy serves both numbers, so width and height belong together.
  const QVVideoMessageBody::Size size = mVideo->size();
  MemberWriter::size(writer, MSG_KEY_SIZE, MSG_KEY_WIDTH, MSG_KEY_HEIGHT, size.width, size.height);
  MemberWriter::int32(writer, MSG_KEY_LENGTH, mVideo->duration());
  QVFileBodyMembers::writeLengthAndLocal(writer, *mVideo, includeLocalFields);
  MemberWriter::string(writer, MSG_KEY_THUMB, mVideo->thumbnailRemotePath());
  // Read once, so the value tested is also the value written if another thread changes it
  // meanwhile.
  const std::string thumbnailSecret = mVideo->thumbnailSecretKey();
  if (!thumbnailSecret.empty()) MemberWriter::string(writer, MSG_KEY_THUMB_SECRET, thumbnailSecret);
  QVFileBodyMembers::writeLocal(writer, includeLocalFields, MSG_KEY_THUMB_LOCAL_PATH,
                                mVideo->thumbnailLocalPath(), MSG_KEY_THUMBNAIL_DOWNLOAD_STATUS,
                                mVideo->thumbnailDownloadStatus());
}

void QVVideoMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  QVFileBodyMembers::read(object, *mVideo);
  int duration = 0;
  // This key carries the duration; the file's length has a key of its own.
  if (MemberReader::readInt32(object, MSG_KEY_LENGTH, duration)) mVideo->setDuration(duration);
  QVVideoMessageBody::Size size;
  if (MemberReader::readSize(object, MSG_KEY_SIZE, MSG_KEY_WIDTH, MSG_KEY_HEIGHT, size.width,
                             size.height)) {
    // Set only after readSize() succeeds, so a failed read leaves the body's size alone.
    mVideo->setSize(size);
  }
  // Reused for three members; each setter runs only after its own read succeeds, so a text left
  // from an earlier member is not stored.
  std::string text;
  if (MemberReader::readString(object, MSG_KEY_THUMB, text)) mVideo->setThumbnailRemotePath(text);
  if (MemberReader::readString(object, MSG_KEY_THUMB_SECRET, text))
    mVideo->setThumbnailSecretKey(text);
  // Reading has no flag for local fields: they are taken whenever the object holds them.
  if (MemberReader::readString(object, MSG_KEY_THUMB_LOCAL_PATH, text)) {
    mVideo->setThumbnailLocalPath(text);
  }
  // Just a starting value: without a readable status the body keeps its own.
  QVFileMessageBody::QVDownloadStatus status = QVFileMessageBody::PENDING;
  if (QVFileBodyMembers::readStatus(object, MSG_KEY_THUMBNAIL_DOWNLOAD_STATUS, status)) {
    mVideo->setThumbnailDownloadStatus(status);
  }
}

}  // namespace quorvex

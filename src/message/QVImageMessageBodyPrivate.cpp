/*
 * Codec of the image body: it weaves the picture's size and the thumbnail's members around the
 * attachment members shared through QVFileBodyMembers. Writing puts the image first, then the
 * thumbnail's remote side, then its local side. Reading keeps to the same division, and there the
 * order matters, because thumbnail fields may be derived from image fields already stored in the
 * body.
 */
#include "QVImageMessageBodyPrivate.h"

#include "QVFileBodyMembers.h"
#include "QVImageMessageBody.h"
#include "QVMessageJsonKeys.h"

namespace quorvex {

using MemberReader = QVJsonMemberReader;
using MemberWriter = QVJsonMemberWriter;

QVImageMessageBodyPrivate::QVImageMessageBodyPrivate(QVImageMessageBody* body)
    : QVMessageBodyPrivate(body), mImage(body) {}

void QVImageMessageBodyPrivate::writeMembers(MemberWriter::Writer& writer,
                                             bool includeLocalFields) {
  MemberWriter::string(writer, MSG_KEY_TYPE, MSG_KIND_IMAGE);
  QVFileBodyMembers::writeRemote(writer, *mImage);
  // One call fetches width and height together, so the pair cannot mix two different sizes.
  const QVImageMessageBody::Size size = mImage->size();
  MemberWriter::size(writer, MSG_KEY_SIZE, MSG_KEY_WIDTH, MSG_KEY_HEIGHT, size.width, size.height);
  QVFileBodyMembers::writeLengthAndLocal(writer, *mImage, includeLocalFields);
  writeThumbnailRemote(writer);
  // Does not depend on a remote thumbnail: with local fields, the path and status are written even
  // when writeThumbnailRemote() wrote nothing.
  QVFileBodyMembers::writeLocal(writer, includeLocalFields, MSG_KEY_THUMB_LOCAL_PATH,
                                mImage->thumbnailLocalPath(), MSG_KEY_THUMBNAIL_DOWNLOAD_STATUS,
                                mImage->thumbnailDownloadStatus());
}

void QVImageMessageBodyPrivate::writeThumbnailRemote(MemberWriter::Writer& writer) {
  const std::string remotePath = mImage->thumbnailRemotePath();
  // The remote path decides for the whole group: without it the thumbnail's secret, name, length
  // and size are left out too.
  if (remotePath.empty()) return;
  MemberWriter::string(writer, MSG_KEY_THUMB, remotePath);
  const std::string secret = mImage->thumbnailSecretKey();
  if (!secret.empty()) MemberWriter::string(writer, MSG_KEY_THUMB_SECRET, secret);
  MemberWriter::string(writer, MSG_KEY_THUMB_FILENAME, mImage->thumbnailDisplayName());
  MemberWriter::int64(writer, MSG_KEY_THUMB_FILE_LENGTH, mImage->thumbnailFileLength());
  const QVImageMessageBody::Size size = mImage->thumbnailSize();
  MemberWriter::size(writer, MSG_KEY_THUMB_SIZE, MSG_KEY_THUMB_WIDTH, MSG_KEY_THUMB_HEIGHT,
                     size.width, size.height);
}

void QVImageMessageBodyPrivate::readMembers(const rapidjson::Value& object) {
  QVFileBodyMembers::read(object, *mImage);
  // Starts at 0 x 0 but reaches the body only when readSize succeeds; otherwise the body keeps its
  // size.
  QVImageMessageBody::Size size;
  if (MemberReader::readSize(object, MSG_KEY_SIZE, MSG_KEY_WIDTH, MSG_KEY_HEIGHT, size.width,
                             size.height)) {
    mImage->setSize(size);
  }
  readThumbnail(object);
}

// After the image's own members: the fallbacks take the remote path and secret just read,
// and the status rule the thumbnail path and length.
void QVImageMessageBodyPrivate::readThumbnail(const rapidjson::Value& object) {
  std::string text;
  // Unlike the setters further down, these two run whether or not the member is there. An image at
  // "u1" with no thumbnail member gets "u1" as its thumbnail's remote path too. Path and secret
  // fall back separately, so a thumbnail with its own path but no secret takes the image's secret.
  mImage->setThumbnailRemotePath(
      MemberReader::readString(object, MSG_KEY_THUMB, text) ? text : mImage->remotePath());
  mImage->setThumbnailSecretKey(
      MemberReader::readString(object, MSG_KEY_THUMB_SECRET, text) ? text : mImage->secretKey());
  if (MemberReader::readString(object, MSG_KEY_THUMB_LOCAL_PATH, text)) {
    mImage->setThumbnailLocalPath(text);
  }
  if (MemberReader::readString(object, MSG_KEY_THUMB_FILENAME, text)) {
    mImage->setThumbnailDisplayName(text);
  }
  long long length = 0;
  if (MemberReader::readInt64(object, MSG_KEY_THUMB_FILE_LENGTH, length)) {
    mImage->setThumbnailFileLength(length);
  }
  // On a new body, SUCCEEDED without a length member makes the setter measure the file at the
  // local path stored above. Were the status set first, that path would still be empty and the
  // length member not yet seen.
  QVFileMessageBody::QVDownloadStatus status = QVFileMessageBody::PENDING;
  if (QVFileBodyMembers::readStatus(object, MSG_KEY_THUMBNAIL_DOWNLOAD_STATUS, status)) {
    mImage->setThumbnailDownloadStatus(status);
  }
  // No other thumbnail field depends on the size, so it can come last.
  QVImageMessageBody::Size size;
  if (MemberReader::readSize(object, MSG_KEY_THUMB_SIZE, MSG_KEY_THUMB_WIDTH, MSG_KEY_THUMB_HEIGHT,
                             size.width, size.height)) {
    mImage->setThumbnailSize(size);
  }
}

}  // namespace quorvex

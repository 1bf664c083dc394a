/*
 * Adds the picture's size and a second set of attachment fields, for the thumbnail, under the same
 * mLock as the file body's fields. The accessors handle one field each, except that setting the
 * thumbnail's status may also fill in its length from the local file. The thumbnail's path and any
 * known length therefore have to be set before its status.
 */
#include "QVImageMessageBody.h"

#include "QVImageMessageBodyPrivate.h"
#include "QVPathUtil.h"

namespace quorvex {

QVImageMessageBody::QVImageMessageBody() : QVFileMessageBody(IMAGE) { init(); }

QVImageMessageBody::QVImageMessageBody(const std::string& localPath,
                                       const std::string& thumbnailPath)
    : QVFileMessageBody(localPath, IMAGE), mThumbnailDownloadStatus(SUCCEEDED) {
  // Binds to one of the two arguments without a copy. An image "a.png" with an empty thumbnail
  // path gives "a.png"; with "t.png" it gives "t.png"; two empty paths give an empty one.
  const std::string& thumbnail =
      thumbnailPath.empty() && !localPath.empty() ? localPath : thumbnailPath;
  mThumbnailDisplayName = QVPathUtil::lastPathComponent(thumbnail);
  mThumbnailLocalPath = thumbnail;
  mThumbnailFileLength = QVPathUtil::fileSize(thumbnail);
  init();
}

// Called after the base constructor has set the file codec, so the image codec is the one set
// last.
void QVImageMessageBody::init() { setCodec(std::make_unique<QVImageMessageBodyPrivate>(this)); }

std::string QVImageMessageBody::thumbnailDisplayName() const {
  return mLock.read(mThumbnailDisplayName);
}

std::string QVImageMessageBody::thumbnailLocalPath() const {
  return mLock.read(mThumbnailLocalPath);
}

std::string QVImageMessageBody::thumbnailRemotePath() const {
  return mLock.read(mThumbnailRemotePath);
}

std::string QVImageMessageBody::thumbnailSecretKey() const {
  return mLock.read(mThumbnailSecretKey);
}

QVImageMessageBody::Size QVImageMessageBody::thumbnailSize() const {
  return mLock.read(mThumbnailSize);
}

QVImageMessageBody::Size QVImageMessageBody::size() const { return mLock.read(mSize); }

long long QVImageMessageBody::thumbnailFileLength() const {
  return mLock.read(mThumbnailFileLength);
}

QVFileMessageBody::QVDownloadStatus QVImageMessageBody::thumbnailDownloadStatus() const {
  return mLock.read(mThumbnailDownloadStatus);
}

void QVImageMessageBody::setThumbnailDisplayName(const std::string& displayName) {
  mLock.write(mThumbnailDisplayName, displayName);
}

void QVImageMessageBody::setThumbnailLocalPath(const std::string& path) {
  mLock.write(mThumbnailLocalPath, path);
}

void QVImageMessageBody::setThumbnailRemotePath(const std::string& path) {
  mLock.write(mThumbnailRemotePath, path);
}

void QVImageMessageBody::setThumbnailSecretKey(const std::string& secretKey) {
  mLock.write(mThumbnailSecretKey, secretKey);
}

void QVImageMessageBody::setThumbnailSize(const Size& size) { mLock.write(mThumbnailSize, size); }

void QVImageMessageBody::setSize(const Size& size) { mLock.write(mSize, size); }

void QVImageMessageBody::setThumbnailFileLength(long long length) {
  mLock.write(mThumbnailFileLength, length);
}

void QVImageMessageBody::setThumbnailDownloadStatus(QVDownloadStatus status) {
  // Held across the test, the size lookup and both writes, so that no other thread sees SUCCEEDED
  // paired with the length from before.
  Lock lock(mLock.mutex());
  // With length 0 and a local file of 2048 bytes the length becomes 2048; a length of 500 already
  // set is kept and the file is not consulted.
  if (status == SUCCEEDED && mThumbnailFileLength <= 0) {
    mThumbnailFileLength = QVPathUtil::fileSize(mThumbnailLocalPath);
  }
  mThumbnailDownloadStatus = status;
}

}  // namespace quorvex

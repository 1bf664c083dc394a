/*
 * Adds size, duration and the thumbnail's fields to the file body and installs the video codec.
 * Each accessor goes through mLock for one field, so values fetched by two calls may come from
 * before and after another thread's change.
 */
#include "QVVideoMessageBody.h"

#include "QVVideoMessageBodyPrivate.h"

namespace quorvex {

QVVideoMessageBody::QVVideoMessageBody() : QVFileMessageBody(VIDEO) { init(); }

// The thumbnail's status is SUCCEEDED whatever the path, even an empty one; the file is not looked
// at.
QVVideoMessageBody::QVVideoMessageBody(const std::string& localPath,
                                       const std::string& thumbnailPath)
    : QVFileMessageBody(localPath, VIDEO),
      mThumbnailLocalPath(thumbnailPath),
      mThumbnailDownloadStatus(SUCCEEDED) {
  init();
}

// Shared by both constructors; the codec keeps this pointer and reaches the fields through the
// accessors.
void QVVideoMessageBody::init() { setCodec(std::make_unique<QVVideoMessageBodyPrivate>(this)); }

std::string QVVideoMessageBody::thumbnailLocalPath() const {
  return mLock.read(mThumbnailLocalPath);
}

std::string QVVideoMessageBody::thumbnailRemotePath() const {
  return mLock.read(mThumbnailRemotePath);
}

std::string QVVideoMessageBody::thumbnailSecretKey() const {
  return mLock.read(mThumbnailSecretKey);
}

QVFileMessageBody::QVDownloadStatus QVVideoMessageBody::thumbnailDownloadStatus() const {
  return mLock.read(mThumbnailDownloadStatus);
}

// Width and height are read together, so they come from the same setSize() call.
QVVideoMessageBody::Size QVVideoMessageBody::size() const { return mLock.read(mSize); }

int QVVideoMessageBody::duration() const { return mLock.read(mDuration); }

// Changes the path alone; the download status has to be set separately.
void QVVideoMessageBody::setThumbnailLocalPath(const std::string& path) {
  mLock.write(mThumbnailLocalPath, path);
}

void QVVideoMessageBody::setThumbnailRemotePath(const std::string& path) {
  mLock.write(mThumbnailRemotePath, path);
}

void QVVideoMessageBody::setThumbnailSecretKey(const std::string& secretKey) {
  mLock.write(mThumbnailSecretKey, secretKey);
}

void QVVideoMessageBody::setThumbnailDownloadStatus(QVDownloadStatus status) {
  mLock.write(mThumbnailDownloadStatus, status);
}

void QVVideoMessageBody::setSize(const Size& size) { mLock.write(mSize, size); }

void QVVideoMessageBody::setDuration(int duration) { mLock.write(mDuration, duration); }

}  // namespace quorvex

/*
 * Keeps the attachment's fields and passes every access through mLock, one field per call. Strings
 * are returned by value, so a caller's copy is unaffected by later writes. Two calls in a row are
 * two separate accesses: another thread may change a field between them.
 */
#include "QVFileMessageBody.h"

#include "QVFileMessageBodyPrivate.h"
#include "QVPathUtil.h"

namespace quorvex {

QVFileMessageBody::QVFileMessageBody(QVMessageBodyType type) : QVMessageBody(type) { init(); }

// Each value is computed from the parameter, not from another member, so the order of
// initialisation does not matter. Length and name are taken once here; a later setLocalPath
// changes neither.
QVFileMessageBody::QVFileMessageBody(const std::string& localPath, QVMessageBodyType type)
    : QVMessageBody(type),
      mDisplayName(QVPathUtil::lastPathComponent(localPath)),
      mLocalPath(localPath),
      mFileLength(QVPathUtil::fileSize(localPath)),
      mDownloadStatus(SUCCEEDED) {
  init();
}

// Not virtual: each class installs its own codec. For an image body this runs first, in the base
// constructor, and the image constructor then calls setCodec again.
void QVFileMessageBody::init() { setCodec(std::make_unique<QVFileMessageBodyPrivate>(this)); }

std::string QVFileMessageBody::displayName() const { return mLock.read(mDisplayName); }

std::string QVFileMessageBody::localPath() const { return mLock.read(mLocalPath); }

std::string QVFileMessageBody::remotePath() const { return mLock.read(mRemotePath); }

std::string QVFileMessageBody::secretKey() const { return mLock.read(mSecretKey); }

long long QVFileMessageBody::fileLength() const { return mLock.read(mFileLength); }

QVFileMessageBody::QVDownloadStatus QVFileMessageBody::downloadStatus() const {
  return mLock.read(mDownloadStatus);
}

void QVFileMessageBody::setDisplayName(const std::string& displayName) {
  mLock.write(mDisplayName, displayName);
}

void QVFileMessageBody::setLocalPath(const std::string& localPath) {
  mLock.write(mLocalPath, localPath);
}

void QVFileMessageBody::setRemotePath(const std::string& remotePath) {
  mLock.write(mRemotePath, remotePath);
}

void QVFileMessageBody::setSecretKey(const std::string& secretKey) {
  mLock.write(mSecretKey, secretKey);
}

void QVFileMessageBody::setFileLength(long long fileLength) {
  mLock.write(mFileLength, fileLength);
}

void QVFileMessageBody::setDownloadStatus(QVDownloadStatus status) {
  mLock.write(mDownloadStatus, status);
}

}  // namespace quorvex

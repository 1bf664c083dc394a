// A picture with its size and a thumbnail that has its own display name, local and remote
// sides, size, length and download status (kind IMAGE); the attachment fields are those of
// QVFileMessageBody. Thread safety as for every body (QVMessageBody.h).
#ifndef QUORVEX_QVIMAGEMESSAGEBODY_H
#define QUORVEX_QVIMAGEMESSAGEBODY_H

#include <string>

#include "QVFileMessageBody.h"

namespace quorvex {

class QVImageMessageBody : public QVFileMessageBody {
 public:
  // Width and height; 0 means not given.
  struct Size {
    Size() = default;
    Size(double width, double height) : width(width), height(height) {}
    double width = 0;
    double height = 0;
  };

  // No attachment yet: PENDING, thumbnail PENDING, sizes 0 x 0.
  QVImageMessageBody();
  // From local files: the image as QVFileMessageBody makes it (SUCCEEDED); the thumbnail's
  // display name, local path and length from thumbnailPath, status SUCCEEDED. With an empty
  // thumbnailPath the image is its own thumbnail.
  QVImageMessageBody(const std::string& localPath, const std::string& thumbnailPath);

  std::string thumbnailDisplayName() const;
  std::string thumbnailLocalPath() const;
  std::string thumbnailRemotePath() const;
  std::string thumbnailSecretKey() const;
  Size thumbnailSize() const;
  Size size() const;
  long long thumbnailFileLength() const;
  QVDownloadStatus thumbnailDownloadStatus() const;

  void setThumbnailDisplayName(const std::string& displayName);
  void setThumbnailLocalPath(const std::string& path);
  void setThumbnailRemotePath(const std::string& path);
  void setThumbnailSecretKey(const std::string& secretKey);
  void setThumbnailSize(const Size& size);
  void setSize(const Size& size);
  void setThumbnailFileLength(long long length);
  // SUCCEEDED while the thumbnail length is 0 or less first takes the length from the
  // thumbnail file, so that a finished download reports its size.
  void setThumbnailDownloadStatus(QVDownloadStatus status);

 private:
  void init();

  std::string mThumbnailDisplayName;
  std::string mThumbnailLocalPath;
  std::string mThumbnailRemotePath;
  std::string mThumbnailSecretKey;
  Size mThumbnailSize;
  long long mThumbnailFileLength = 0;
  QVDownloadStatus mThumbnailDownloadStatus = PENDING;
  Size mSize;
};

}  // namespace quorvex

#endif  // QUORVEX_QVIMAGEMESSAGEBODY_H

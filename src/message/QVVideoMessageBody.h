// A video clip with its size, duration in seconds and a thumbnail picture that has its own
// local and remote sides and download status (kind VIDEO); the attachment fields are those of
// QVFileMessageBody. Thread safety as for every body (QVMessageBody.h).
#ifndef QUORVEX_QVVIDEOMESSAGEBODY_H
#define QUORVEX_QVVIDEOMESSAGEBODY_H

#include <string>

#include "QVFileMessageBody.h"

namespace quorvex {

class QVVideoMessageBody : public QVFileMessageBody {
 public:
  // Width and height; 0 means not given.
  struct Size {
    Size() = default;
    Size(double width, double height) : width(width), height(height) {}
    double width = 0;
    double height = 0;
  };

  // No attachment yet: PENDING, thumbnail PENDING, size 0 x 0, duration 0.
  QVVideoMessageBody();
  // From local files: the video as QVFileMessageBody makes it (SUCCEEDED), the thumbnail's
  // local path as given with status SUCCEEDED.
  QVVideoMessageBody(const std::string& localPath, const std::string& thumbnailPath);

  std::string thumbnailLocalPath() const;
  std::string thumbnailRemotePath() const;
  std::string thumbnailSecretKey() const;
  QVDownloadStatus thumbnailDownloadStatus() const;
  Size size() const;
  int duration() const;

  void setThumbnailLocalPath(const std::string& path);
  void setThumbnailRemotePath(const std::string& path);
  void setThumbnailSecretKey(const std::string& secretKey);
  void setThumbnailDownloadStatus(QVDownloadStatus status);
  void setSize(const Size& size);
  void setDuration(int duration);

 private:
  void init();

  std::string mThumbnailLocalPath;
  std::string mThumbnailRemotePath;
  std::string mThumbnailSecretKey;
  QVDownloadStatus mThumbnailDownloadStatus = PENDING;
  Size mSize;
  int mDuration = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVVIDEOMESSAGEBODY_H

// A body that carries an attachment (kind FILE), and the base of the image, voice and video
// bodies. The attachment exists in up to two places: a local file (the sender's own, or the
// receiver's downloaded copy) and a remote copy on the file server, addressed by a URL and
// protected by a share secret. The upload code fills in the remote side of an outgoing
// attachment; the download code fills in the local side of an incoming one and tracks it in
// the download status.
//
// Thread safety as for every body (QVMessageBody.h): the upload and download queues write
// these fields while the script and the database writer read them.
#ifndef QUORVEX_QVFILEMESSAGEBODY_H
#define QUORVEX_QVFILEMESSAGEBODY_H

#include <cstdint>
#include <string>

#include "QVMessageBody.h"

namespace quorvex {

class QVFileMessageBody : public QVMessageBody {
 public:
  // Stored in the database through the JSON form. PENDING: nothing local yet (a body made
  // for decoding or receiving); SUCCEEDED: the local file is there (a body made from it).
  enum QVDownloadStatus : int32_t {
    DOWNLOADING = 0,
    SUCCEEDED = 1,
    FAILED = 2,
    PENDING = 3,
  };

  // Empty strings, length 0, PENDING.
  explicit QVFileMessageBody(QVMessageBodyType type);
  // From a local file: display name = its last path component, length = its size (0 when
  // it is missing or not a regular file), no remote side yet, SUCCEEDED.
  QVFileMessageBody(const std::string& localPath, QVMessageBodyType type);

  std::string displayName() const;
  std::string localPath() const;
  std::string remotePath() const;
  std::string secretKey() const;
  long long fileLength() const;
  QVDownloadStatus downloadStatus() const;

  void setDisplayName(const std::string& displayName);
  void setLocalPath(const std::string& localPath);
  void setRemotePath(const std::string& remotePath);
  void setSecretKey(const std::string& secretKey);
  void setFileLength(long long fileLength);
  void setDownloadStatus(QVDownloadStatus status);

 private:
  void init();

  std::string mDisplayName;
  std::string mLocalPath;
  std::string mRemotePath;
  std::string mSecretKey;
  long long mFileLength = 0;
  QVDownloadStatus mDownloadStatus = PENDING;
};

}  // namespace quorvex

#endif  // QUORVEX_QVFILEMESSAGEBODY_H

// Attachment upload: every file-bearing body's file, and a video's thumbnail, goes to the
// service's file server before the message is sent, and the body takes the remote URL and
// share secret the server gives back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVChatJsonReader.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVError.h"
#include "QVFileMessageBody.h"
#include "QVHttpRequest.h"
#include "QVImageMessageBody.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVRestExchange.h"
#include "QVTransferProgress.h"
#include "QVVideoMessageBody.h"

namespace quorvex {

namespace {

const char* const kUploadPath = "/chatfiles";
// Looked for in the text of a 400 answer, to tell refused content from other bad requests.
const char* const kContentImproper = "content improper";
// The time-out of one upload request, in seconds.
constexpr long kUploadTimeoutSeconds = 300;
// A thumbnail of a voice or video body shorter than this is no picture.
constexpr int64_t kMinimumThumbnailBytes = 7;

QVLog* mainLog() { return QVLog::getInstance(0); }

// attachmentLocalPathFromBody casts each kind accepted here to QVFileMessageBody, so a kind may be
// added only if its class derives from that one.
bool isFileBearing(QVMessageBody::QVMessageBodyType type) {
  return type == QVMessageBody::IMAGE || type == QVMessageBody::VIDEO ||
         type == QVMessageBody::VOICE || type == QVMessageBody::FILE;
}

// An empty path passes: there is nothing to send.
bool checkFile(const std::string& path, std::string& errorText, bool checkMinimumSize) {
  if (path.empty()) return true;
  if (!QVPathUtil::isFileExist(path)) {
    errorText = path + " not exist";
    return false;
  }
  const int64_t size = QVPathUtil::fileSize(path);
  // The test is below 1 rather than equal to 0, so a negative size is refused too.
  if (size < 1) {
    errorText = path + " is empty";
    return false;
  }
  // With the minimum asked for, a file of 6 bytes is refused and one of 7 passes.
  if (checkMinimumSize && size < kMinimumThumbnailBytes) {
    errorText = path + " is too small";
    return false;
  }
  return true;
}

}  // namespace

// What one file's transfer came to.
struct QVChatManager::UploadResult {
  // Set only when the server reported success and its answer could be read.
  bool succeeded = false;
  // The failure was reported already (405, 406) and ends the send.
  bool reported = false;
  // What a 402 report says; empty gives the code table's text.
  std::string errorDescription;
  // The path and the secret come from the server's answer and count only when the upload
  // succeeded.
  std::string remotePath;
  std::string secret;
};

// Gives the local files to send for a body, or false when its kind has none. The thumbnail path is
// written for a video alone, so the caller must pass in an empty string for it.
bool QVChatManager::attachmentLocalPathFromBody(std::shared_ptr<QVMessageBody> body,
                                                std::string& localPath,
                                                std::string& thumbnailLocalPath) {
  if (!body || !isFileBearing(body->type())) return false;
  if (body->type() == QVMessageBody::VIDEO) {
    const auto video = body->cast<QVVideoMessageBody>();
    localPath = video->localPath();
    thumbnailLocalPath = video->thumbnailLocalPath();
    return true;
  }
  localPath = body->cast<QVFileMessageBody>()->localPath();
  return true;
}

// True only for an image whose thumbnail width and height are both above zero. The size may be
// written even when the answer is false.
bool QVChatManager::attachmentThumbnailSizeFromBody(std::shared_ptr<QVMessageBody> body,
                                                    QVImageMessageBody::Size& size) {
  if (!body || body->type() != QVMessageBody::IMAGE) return false;
  size = body->cast<QVImageMessageBody>()->thumbnailSize();
  return size.width > 0 && size.height > 0;
}

// Uploads the files body by body and stops at the first failure. True means that each file with a
// local path now has its remote path and secret. On false, a set fatal tells the caller not to try
// again; otherwise moreAttempts decides whether the failure was reported here or left for the next
// attempt.
bool QVChatManager::uploadAttachments(std::shared_ptr<QVMessage> message,
                                      const std::shared_ptr<QVCallback>& callback,
                                      bool moreAttempts, bool& fatal) {
  for (const auto& body : message->bodies()) {
    std::string filePath;
    std::string thumbnailPath;
    if (!attachmentLocalPathFromBody(body, filePath, thumbnailPath)) continue;
    const std::vector<std::string> headerLines = uploadHeaderLines(body);

    std::string errorText;
    const bool thumbnailNeedsMinimum =
        body->type() == QVMessageBody::VOICE || body->type() == QVMessageBody::VIDEO;
    // Both files of a body are checked before either is sent, so a bad video does not cost the
    // upload of its thumbnail. Bodies earlier in the list may have been uploaded by then.
    if (!checkFile(filePath, errorText, false) ||
        !checkFile(thumbnailPath, errorText, thumbnailNeedsMinimum)) {
      // A bad local file ends the send and is reported even when attempts remain.
      fatal = true;
      mainLog()->getErrorLogStream() << "uploadAttachments failed, file is invalid: " << errorText;
      message->setStatus(QVMessage::FAIL);
      callbackError(callback, message, std::make_shared<QVError>(QVError::FILE_INVALID, errorText),
                    false);
      return false;
    }
    mainLog()->getLogStream() << "localPath = " << filePath << " thumbPath = " << thumbnailPath;

    if (!thumbnailPath.empty()) {
      // The thumbnail goes first, without a display name and without progress, so the percentages
      // the user sees belong to the main file alone.
      const UploadResult thumbnail =
          uploadFile(message, callback, thumbnailPath, std::string(), headerLines, false, fatal);
      if (!thumbnail.succeeded) return uploadFailed(message, callback, thumbnail, moreAttempts);
      setThumbnailRemote(body, thumbnail.remotePath, thumbnail.secret);
    }
    // A body without a local file is no failure; it keeps the remote path and secret it already
    // has.
    if (filePath.empty()) continue;
    const auto file = body->cast<QVFileMessageBody>();
    const UploadResult upload =
        uploadFile(message, callback, filePath, file->displayName(), headerLines, true, fatal);
    if (!upload.succeeded) return uploadFailed(message, callback, upload, moreAttempts);
    file->setSecretKey(upload.secret);
    file->setRemotePath(upload.remotePath);
  }
  return true;
}

std::vector<std::string> QVChatManager::uploadHeaderLines(
    const std::shared_ptr<QVMessageBody>& body) {
  std::vector<std::string> lines;
  QVImageMessageBody::Size size;
  // An image's wanted thumbnail size travels as two header lines, with any fraction cut off by the
  // cast: 170 by 96 gives "thumbnail-width:170" and "thumbnail-height:96". Other kinds give an
  // empty list.
  if (attachmentThumbnailSizeFromBody(body, size)) {
    lines.push_back("thumbnail-width:" + std::to_string(static_cast<int>(size.width)));
    lines.push_back("thumbnail-height:" + std::to_string(static_cast<int>(size.height)));
  }
  return lines;
}

// Files the uploaded thumbnail under the fields of the body's own class; kinds other than image
// and video are left unchanged.
void QVChatManager::setThumbnailRemote(const std::shared_ptr<QVMessageBody>& body,
                                       const std::string& remotePath,
                                       const std::string& secret) {
  if (body->type() == QVMessageBody::IMAGE) {
    const auto image = body->cast<QVImageMessageBody>();
    image->setThumbnailRemotePath(remotePath);
    image->setThumbnailSecretKey(secret);
  } else if (body->type() == QVMessageBody::VIDEO) {
    const auto video = body->cast<QVVideoMessageBody>();
    video->setThumbnailRemotePath(remotePath);
    video->setThumbnailSecretKey(secret);
  }
}

// Returns false in each case, so uploadAttachments can return its result directly. It reports the
// failure only when refuse has not done so and this was the last attempt.
bool QVChatManager::uploadFailed(const std::shared_ptr<QVMessage>& message,
                                 const std::shared_ptr<QVCallback>& callback,
                                 const UploadResult& result, bool moreAttempts) {
  // A refused file was reported once already; another attempt starts over with every body.
  if (result.reported || moreAttempts) return false;
  message->setStatus(QVMessage::FAIL);
  callbackError(callback, message,
                std::make_shared<QVError>(QVError::FILE_UPLOAD_FAILED, result.errorDescription),
                false);
  return false;
}

// Sends one file through QVRestExchange::perform. The transfer function makes a single HTTP
// attempt, and the reader then judges its status and says whether to stop or try again, and how.
// Both work on this call's locals by reference, so they must not outlive it; the reader leaves its
// findings in result.
QVChatManager::UploadResult QVChatManager::uploadFile(
    const std::shared_ptr<QVMessage>& message, const std::shared_ptr<QVCallback>& callback,
    const std::string& path,
    const std::string& displayName, const std::vector<std::string>& headerLines,
    bool withProgress, bool& fatal) {
  const char* const failedLine =
      withProgress ? "uploadAttachments failed: " : "uploadAttachments thumbnail failed: ";
  const char* const answerLine =
      withProgress ? "uploadAttachments response failed: " : "thumbnail response failed: ";

  QVRestExchange::Request request;
  request.operation = "uploadAttachments";
  request.path = kUploadPath;
  request.headersAfterAuthorization = headerLines;
  // Called anew for each attempt, possibly with another URL or token in the headers, so the HTTP
  // request and the progress counter are built afresh inside it.
  request.transfer = [&](const std::string& url, const QVVector<std::string>& headers,
                         std::string& answer, std::string& transferError) {
    QVHttpRequest http(url, headers, path, displayName, kUploadTimeoutSeconds);
    // The manager's shared cancellation lets it break off a running transfer, which then comes
    // back as kCancelled.
    http.setCancellation(mTransferCancellation);
    // Each request reports each whole percentage once, from the first on.
    QVTransferProgress progress([this, &message, &callback](int percent) {
      message->setProgress(static_cast<float>(percent));
      callbackProgress(callback, message, percent);
    });
    // An empty function turns progress off for thumbnails.
    const long status = http.upload(answer, withProgress ? progress.function()
                                                         : QVHttpRequest::ProgressFunction());
    transferError = http.getErrorDesc();
    return status;
  };

  UploadResult result;
  // The file server refused the file: reported at once, and the send ends.
  const auto refuse = [&](int code, const std::string& description) {
    // Setting fatal stops the caller's further attempts, and reported keeps uploadFailed silent,
    // so the callback hears of the error once.
    fatal = true;
    result.reported = true;
    message->setStatus(QVMessage::FAIL);
    callbackError(callback, message, std::make_shared<QVError>(code, description), false);
    return QVRestExchange::Outcome{code, QVRestExchange::STOP};
  };
  const auto reader = [&](const QVRestExchange::Attempt& attempt) -> QVRestExchange::Outcome {
    if (QVConfigManager::isSuccessStatus(attempt.status)) {
      // A success status with an unreadable answer leaves succeeded false. It is not retried
      // within this exchange.
      result.succeeded =
          QVChatJsonReader::readUploadAnswer(attempt.answer, result.remotePath, result.secret);
      return {0, QVRestExchange::STOP};
    }
    mainLog()->getErrorLogStream() << failedLine << attempt.status;
    mainLog()->getLogStream() << answerLine << attempt.answer;
    switch (attempt.status) {
      case 400:
        // A 400 without the phrase is an ordinary failure: it leaves the switch, takes the answer
        // as its description and, not being fatal, may be tried again by the caller.
        if (attempt.answer.find(kContentImproper) == std::string::npos) break;
        return refuse(QVError::FILE_CONTENT_IMPROPER, attempt.answer);
      case 413:
        return refuse(QVError::FILE_TOO_LARGE, std::string());
      case QVHttpRequest::kCancelled:
        // The manager is going away: no attempt follows.
        return refuse(QVError::FILE_UPLOAD_FAILED, "upload cancelled");
      case 401:
        // A second refusal keeps the description it had.
        if (attempt.retried) return {0, QVRestExchange::STOP};
        return {0, QVRestExchange::AGAIN_NEW_TOKEN};
      case -2:
      case -3:
      case -4:
        // For these statuses the description comes from the transfer's own error text, not from
        // the answer.
        result.errorDescription = attempt.transferError;
        return {0, QVRestExchange::STOP};
      case -5:
      case -6:
        // Stored before the retry is decided, so the text survives if the second attempt ends
        // without one of its own.
        result.errorDescription = attempt.transferError;
        if (attempt.retried) return {0, QVRestExchange::STOP};
        // One more try: -5 moves on to the next host, -6 repeats the same URL.
        return {0, attempt.status == -5 ? QVRestExchange::AGAIN_NEXT_HOST
                                        : QVRestExchange::AGAIN_SAME_URL};
      default:
        break;
    }
    // Reached by the plain 400 and by statuses not listed above, such as 500; the server's answer
    // becomes the description.
    result.errorDescription = attempt.answer;
    return {0, QVRestExchange::STOP};
  };
  std::string answer;
  QVRestExchange::perform(*mConfigManager, request, reader, answer);
  return result;
}

}  // namespace quorvex

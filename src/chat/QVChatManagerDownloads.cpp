// Attachments of messages: the local names they are given, and their downloads from the
// service's file server.
#include <memory>
#include <string>

#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVFileMessageBody.h"
#include "QVHttpRequest.h"
#include "QVImageMessageBody.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVTransferProgress.h"
#include "QVVideoMessageBody.h"

namespace quorvex {

namespace {

const char kAuthorization[] = "Authorization";
const char kShareSecret[] = "share-secret";
const char kTemporaryPrefix[] = "tmp_";

Logstream errorLine() { return QVLog::getInstance(0)->getErrorLogStream(); }

std::shared_ptr<QVError> noError() { return std::make_shared<QVError>(QVError::NO_ERROR, ""); }

bool hasThumbnail(QVMessageBody::QVMessageBodyType kind) {
  return kind == QVMessageBody::IMAGE || kind == QVMessageBody::VIDEO;
}

// The address with everything before the first "/" after its "://" replaced by `base`;
// empty when there is no base or the address has no such "/".
std::string rebased(const std::string& url, const std::string& base) {
  const std::string::size_type scheme = url.find("://");
  if (base.empty() || scheme == std::string::npos) return "";
  const std::string::size_type path = url.find('/', scheme + 3);
  if (path == std::string::npos) return "";
  return base + url.substr(path);
}

// The temporary name beside the local path, in its folder ("." for a bare name, which names
// none): "tmp_" before its last component, moved on to a free name when taken.
std::string temporaryPathFor(const std::string& localPath) {
  const std::string name = QVPathUtil::lastPathComponent(localPath);
  const std::string folder = name.size() < localPath.size() ? QVPathUtil::filePath(localPath) : ".";
  std::string path = folder + "/" + kTemporaryPrefix + name;
  QVPathUtil::existFileChangePath(path);
  return path;
}

// The display name's extension, from its last dot on ("" without a dot), as a safe
// addition to a file name: one that would reach into another folder is dropped.
std::string extensionOf(const std::string& displayName) {
  const std::string::size_type dot = displayName.rfind('.');
  if (dot == std::string::npos) return "";
  const std::string extension = displayName.substr(dot);
  if (extension.find_first_of("/\\") != std::string::npos) return "";
  // A lone dot is harmless after a name, which is never empty.
  return extension == "." ? extension : QVPathUtil::safePathComponent(extension);
}

bool isFileBearing(QVMessageBody::QVMessageBodyType kind) {
  return kind == QVMessageBody::IMAGE || kind == QVMessageBody::VIDEO ||
         kind == QVMessageBody::VOICE || kind == QVMessageBody::FILE;
}

// The thumbnail's name: the last component of its URL, with "thumb_" in front when that is
// the file's own name.
std::string thumbnailName(const std::string& thumbnailRemotePath, const std::string& fileName) {
  const std::string name = QVPathUtil::lastPathComponent(thumbnailRemotePath);
  return QVPathUtil::safePathComponent(name == fileName ? "thumb_" + name : name);
}

}  // namespace

void QVChatManager::updateMessageLocalPath(std::shared_ptr<QVMessage> message) {
  if (!message) return;
  const std::shared_ptr<QVPathUtil> paths = mConfigManager ? mConfigManager->getPathUtil() : nullptr;
  // Whatever paths a message from outside brought are replaced, by none when there is no
  // folder to give: a download writes where a body's local path points.
  const auto inFolder = [&](const std::string& folder, const std::string& name) {
    return folder.empty() ? std::string() : folder + "/" + name;
  };
  std::string folder;
  for (const std::shared_ptr<QVMessageBody>& body : message->bodies()) {
    if (!body || !isFileBearing(body->type())) continue;
    auto* file = dynamic_cast<QVFileMessageBody*>(body.get());
    if (!file) continue;
    if (folder.empty() && paths) {
      folder = paths->userAttachmentsPathForConversation(loginUser(), message->conversationId());
    }
    const std::string fileName = QVPathUtil::lastPathComponent(file->remotePath());
    file->setLocalPath(
        inFolder(folder, QVPathUtil::safePathComponent(fileName) + extensionOf(file->displayName())));
    if (auto* image = dynamic_cast<QVImageMessageBody*>(file)) {
      image->setThumbnailLocalPath(
          inFolder(folder, thumbnailName(image->thumbnailRemotePath(), fileName)));
    } else if (auto* video = dynamic_cast<QVVideoMessageBody*>(file)) {
      video->setThumbnailLocalPath(
          inFolder(folder, thumbnailName(video->thumbnailRemotePath(), fileName)));
    }
  }
}

// --- Downloads ---

struct QVChatManager::DownloadJob {
  std::shared_ptr<QVMessage> message;
  bool isThumbnail;
  bool notify;
  // What every report of the job goes to: the message's callback when it was asked for.
  std::shared_ptr<QVCallback> callback;
  // The user the download is for; the job ends once somebody else, or nobody, is logged in.
  std::string user;
};

void QVChatManager::downloadMessageThumbnail(std::shared_ptr<QVMessage> message) {
  queueDownload(std::move(message), true);
}

void QVChatManager::downloadMessageAttachments(std::shared_ptr<QVMessage> message) {
  queueDownload(std::move(message), false);
}

// The callback is taken now, so that a second download of the message asked for meanwhile
// (the thumbnail, then the file) does not take it from this one.
void QVChatManager::queueDownload(std::shared_ptr<QVMessage> message, bool isThumbnail) {
  std::shared_ptr<QVCallback> callback = message ? message->callback() : nullptr;
  const auto configs = mConfigManager ? mConfigManager->getChatConfigs() : nullptr;
  if (!configs || !configs->getTransferAttachments()) {
    // Nothing will report: the message lets go of the callback as after a final report.
    if (message) message->releaseCallback(callback);
    return;
  }
  const auto& queue = isThumbnail ? mDownloadThumbnailAttachmentsQueue : mDownloadAttachmentsQueue;
  queue->addTask([this, message, isThumbnail, callback] {
    downloadAttachments(message, isThumbnail, true, callback);
  });
}

void QVChatManager::downloadAttachments(std::shared_ptr<QVMessage> message, bool isThumbnail,
                                        bool notify) {
  std::shared_ptr<QVCallback> callback = message ? message->callback() : nullptr;
  downloadAttachments(std::move(message), isThumbnail, notify, std::move(callback));
}

void QVChatManager::downloadAttachments(std::shared_ptr<QVMessage> message, bool isThumbnail,
                                        bool notify, std::shared_ptr<QVCallback> callback) {
  if (!message || !mConfigManager) return;
  errorLine() << "downloadAttachments: " << message->msgId()
              << " isThumbnail: " << (isThumbnail ? 1 : 0);
  const DownloadJob job{message, isThumbnail, notify, std::move(callback), loginUser()};
  for (const std::shared_ptr<QVMessageBody>& body : message->bodies()) {
    if (!isLoginUser(job.user) || !downloadBody(job, body)) break;
  }
  if (isLoginUser(job.user) && mDatabase) mDatabase->updateMessage(message);
  // Also when no body reported (none to fetch, or a logout ended the job).
  if (notify) message->releaseCallback(job.callback);
}

bool QVChatManager::downloadBody(const DownloadJob& job,
                                 const std::shared_ptr<QVMessageBody>& body) {
  updateMessageBodyDownloadStatus(body, QVFileMessageBody::DOWNLOADING, job.isThumbnail);
  if (job.notify && !job.callback) {
    callbackMessageAttachmentsStatusChanged(job.message, noError());
  }
  const AttachmentDownloadParam param = attachmentDownloadParamFromBody(body, job.isThumbnail);
  // The local path is the application's, or one inside the conversation's folder that
  // updateMessageLocalPath gave in place of whatever a peer's message brought: the file
  // goes where it says, also outside that folder.
  if (param.url.empty() || param.localPath.empty()) {
    if (!isLoginUser(job.user)) return false;
    downloadFailed(job, body, QVError::FILE_DOWNLOAD_FAILED, "");
    return true;
  }
  const std::string temporaryPath = temporaryPathFor(param.localPath);
  return fetchAttachment(job, body, param, temporaryPath);
}

bool QVChatManager::fetchAttachment(const DownloadJob& job,
                                    const std::shared_ptr<QVMessageBody>& body,
                                    const AttachmentDownloadParam& param,
                                    const std::string& temporaryPath) {
  for (bool freshToken = false;; freshToken = true) {
    QVHttpRequest request(param.url, downloadHeaderLines(job, body, param, freshToken),
                          temporaryPath, static_cast<long>(mSettings.downloadTimeout.count()));
    request.setOriginOnlyHeaders({kAuthorization, kShareSecret});
    request.setCancellation(mTransferCancellation);
    QVTransferProgress progress([this, &job](int percent) {
      job.message->setProgress(static_cast<float>(percent));
      callbackProgress(job.callback, job.message, percent);
    });
    const long status =
        request.download(job.notify ? progress.function() : QVHttpRequest::ProgressFunction());
    const bool stillLoggedIn = isLoginUser(job.user);
    if (QVConfigManager::isSuccessStatus(status) && stillLoggedIn) {
      placeDownloadedFile(job, body, param, temporaryPath);
      return true;
    }
    if (QVPathUtil::isFileExist(temporaryPath)) QVPathUtil::removeFile(temporaryPath);
    if (status == QVHttpRequest::kCancelled) {
      // The manager is going away: the body fails as cancelled, the rest is not tried.
      errorLine() << "downloadAttachments cancelled: " << job.message->msgId();
      downloadFailed(job, body, QVError::FILE_DOWNLOAD_FAILED, "download cancelled");
      return false;
    }
    if (!stillLoggedIn) return false;
    errorLine() << "downloadAttachments failed, error = " << status;
    if (status == 401 && !freshToken) continue;
    downloadFailed(job, body,
                   status == 404 ? QVError::FILE_NOT_FOUND : QVError::FILE_DOWNLOAD_FAILED,
                   request.getErrorDesc());
    return true;
  }
}

QVVector<std::string> QVChatManager::downloadHeaderLines(
    const DownloadJob& job, const std::shared_ptr<QVMessageBody>& body,
    const AttachmentDownloadParam& param, bool freshToken) {
  QVVector<std::string> lines;
  lines.push_back(mConfigManager->authorizationHeader(freshToken));
  // The file server hands out an image's thumbnail when asked by this line.
  if (job.isThumbnail && body && body->type() == QVMessageBody::IMAGE) {
    lines.push_back("thumbnail:true");
  }
  // Sent also when empty, which takes the form that sends an empty value.
  lines.push_back(std::string(kShareSecret) + (param.secret.empty() ? ";" : ":" + param.secret));
  lines.push_back("qv-redirect:true");
  // Whether the file server may send the client on to a plain-http address.
  const auto configs = mConfigManager->getChatConfigs();
  const bool plainHttp = param.url.compare(0, 7, "http://") == 0 ||
                         (configs && !configs->getUsingHttps());
  lines.push_back(std::string("redirect-http:") + (plainHttp ? "true" : "false"));
  return lines;
}

void QVChatManager::placeDownloadedFile(const DownloadJob& job,
                                        const std::shared_ptr<QVMessageBody>& body,
                                        const AttachmentDownloadParam& param,
                                        const std::string& temporaryPath) {
  std::string finalPath = param.localPath;
  const bool moved = QVPathUtil::existFileChangePath(finalPath);
  if (!QVPathUtil::renameFile(temporaryPath, finalPath)) {
    errorLine() << "downloadAttachments: the file could not be moved to " << finalPath;
    if (QVPathUtil::isFileExist(temporaryPath)) QVPathUtil::removeFile(temporaryPath);
    downloadFailed(job, body, QVError::FILE_DOWNLOAD_FAILED, "");
    return;
  }
  updateMessageBodyDownloadStatus(body, QVFileMessageBody::SUCCEEDED, job.isThumbnail);
  // The body names the file that holds the data, reported or not.
  if (moved) updateMessageBodyDownloadPath(body, finalPath, job.isThumbnail);
  if (!job.notify) return;
  callbackSuccess(job.callback, job.message, true);
  if (moved) callbackMessageAttachmentsStatusChanged(job.message, noError());
}

void QVChatManager::downloadFailed(const DownloadJob& job,
                                   const std::shared_ptr<QVMessageBody>& body, int code,
                                   const std::string& description) {
  updateMessageBodyDownloadStatus(body, QVFileMessageBody::FAILED, job.isThumbnail);
  if (!job.notify) return;
  callbackError(job.callback, job.message, std::make_shared<QVError>(code, description),
                true);
}

// --- Download parameters and the fields a download changes ---

QVChatManager::AttachmentDownloadParam QVChatManager::attachmentDownloadParamFromBody(
    std::shared_ptr<QVMessageBody> body, bool isThumbnail) {
  AttachmentDownloadParam param;
  auto* file = body ? dynamic_cast<QVFileMessageBody*>(body.get()) : nullptr;
  if (!file || !isFileBearing(body->type())) return param;
  const QVMessageBody::QVMessageBodyType kind = body->type();
  std::string remotePath;
  if (isThumbnail && kind == QVMessageBody::FILE) return param;
  if (isThumbnail && hasThumbnail(kind)) {
    if (auto* image = dynamic_cast<QVImageMessageBody*>(file)) {
      remotePath = image->thumbnailRemotePath();
      param.secret = image->thumbnailSecretKey();
      param.localPath = image->thumbnailLocalPath();
    } else if (auto* video = dynamic_cast<QVVideoMessageBody*>(file)) {
      remotePath = video->thumbnailRemotePath();
      param.secret = video->thumbnailSecretKey();
      param.localPath = video->thumbnailLocalPath();
    }
  } else {
    remotePath = file->remotePath();
    param.secret = file->secretKey();
    param.localPath = file->localPath();
  }
  const auto configs = mConfigManager ? mConfigManager->getChatConfigs() : nullptr;
  if (configs && configs->getTransferAttachments()) {
    param.url = rebased(remotePath, mConfigManager->restBaseUrl(false, false));
  }
  return param;
}

void QVChatManager::updateMessageBodyDownloadStatus(std::shared_ptr<QVMessageBody> body,
                                                    QVFileMessageBody::QVDownloadStatus status,
                                                    bool isThumbnail) {
  auto* file = body ? dynamic_cast<QVFileMessageBody*>(body.get()) : nullptr;
  if (!file || !isFileBearing(body->type())) return;
  if (isThumbnail) {
    if (auto* image = dynamic_cast<QVImageMessageBody*>(file)) {
      image->setThumbnailDownloadStatus(status);
      return;
    }
    if (auto* video = dynamic_cast<QVVideoMessageBody*>(file)) {
      video->setThumbnailDownloadStatus(status);
      return;
    }
  }
  file->setDownloadStatus(status);
}

void QVChatManager::updateMessageBodyDownloadPath(std::shared_ptr<QVMessageBody> body,
                                                  const std::string& path, bool isThumbnail) {
  auto* file = body ? dynamic_cast<QVFileMessageBody*>(body.get()) : nullptr;
  if (!file || !isFileBearing(body->type())) return;
  if (isThumbnail) {
    if (auto* image = dynamic_cast<QVImageMessageBody*>(file)) {
      image->setThumbnailLocalPath(path);
      return;
    }
    if (auto* video = dynamic_cast<QVVideoMessageBody*>(file)) {
      video->setThumbnailLocalPath(path);
      return;
    }
  }
  file->setLocalPath(path);
}

}  // namespace quorvex

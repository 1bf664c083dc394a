// Attachments of received messages: the local names they are given.
#include <memory>
#include <string>

#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVPathUtil.h"
#include "QVVideoMessageBody.h"

namespace quorvex {

namespace {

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
  if (!message || !mConfigManager) return;
  const std::shared_ptr<QVPathUtil> paths = mConfigManager->getPathUtil();
  if (!paths) return;
  std::string folder;
  for (const std::shared_ptr<QVMessageBody>& body : message->bodies()) {
    if (!body || !isFileBearing(body->type())) continue;
    auto* file = dynamic_cast<QVFileMessageBody*>(body.get());
    if (!file) continue;
    if (folder.empty()) {
      folder = paths->userAttachmentsPathForConversation(loginUser(), message->conversationId());
    }
    const std::string fileName = QVPathUtil::lastPathComponent(file->remotePath());
    file->setLocalPath(folder + "/" + QVPathUtil::safePathComponent(fileName) +
                       extensionOf(file->displayName()));
    if (auto* image = dynamic_cast<QVImageMessageBody*>(file)) {
      image->setThumbnailLocalPath(folder + "/" +
                                   thumbnailName(image->thumbnailRemotePath(), fileName));
    } else if (auto* video = dynamic_cast<QVVideoMessageBody*>(file)) {
      video->setThumbnailLocalPath(folder + "/" +
                                   thumbnailName(video->thumbnailRemotePath(), fileName));
    }
  }
}

// The downloads themselves are not built yet: these do nothing.
void QVChatManager::downloadMessageThumbnail(std::shared_ptr<QVMessage> /*message*/) {}

void QVChatManager::downloadMessageAttachments(std::shared_ptr<QVMessage> /*message*/) {}

void QVChatManager::downloadAttachments(std::shared_ptr<QVMessage> /*message*/,
                                        bool /*isThumbnail*/, bool /*notify*/) {}

}  // namespace quorvex

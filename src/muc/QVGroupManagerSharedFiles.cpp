// QVGroupManager: the files shared in a joined group: upload, download and deletion (their
// list is among the queries), and the file a shared-file event describes. The transfers run
// on the caller's thread and report to the caller's callback on the session's callback
// thread.
#include <rapidjson/document.h>

#include "QVGroupManager.h"
#include "QVMucJson.h"
#include "QVMucPrivate.h"

namespace quorvex {

std::shared_ptr<QVMucSharedFile> QVGroupManager::uploadGroupSharedFile(
    const std::string& groupId, const std::string& filePath, std::shared_ptr<QVCallback> callback,
    QVError& error) {
  std::shared_ptr<QVMucSharedFile> file;
  requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->mucUploadSharedFile(group.mPrivate, filePath, callback, mCallbackThread, file,
                                     error);
    return true;
  });
  return error.mErrorCode == QVError::NO_ERROR ? file : nullptr;
}

std::shared_ptr<QVGroup> QVGroupManager::downloadGroupSharedFile(
    const std::string& groupId, const std::string& filePath, const std::string& fileId,
    std::shared_ptr<QVCallback> callback, QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->mucDownloadSharedFiles(group.mPrivate, fileId, filePath, callback,
                                        mCallbackThread, error);
    return true;
  });
}

std::shared_ptr<QVGroup> QVGroupManager::deleteGroupSharedFile(const std::string& groupId,
                                                               const std::string& fileId,
                                                               QVError& error) {
  return requestOnJoinedGroup(groupId, error, RowWrite::kNever, [&](QVGroup& group) {
    mMucManager->mucDeleteSharedFile(group.mPrivate, fileId, error);
    return true;
  });
}

std::shared_ptr<QVMucSharedFile> QVGroupManager::sharedFileFromJsonString(
    const std::string& json) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, json);
  if (!data) return nullptr;
  return QVMucManager::sharedFileFromJsonObject(*data);
}

}  // namespace quorvex

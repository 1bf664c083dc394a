// QVMucManager: the shared files of a group: upload, list, download, delete, and the reports
// of the two transfers to the caller's callback.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

#include "QVCallback.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "QVMucJson.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"
#include "QVMucRestWords.h"
#include "QVMucSharedFile.h"
#include "QVPathUtil.h"
#include "QVTaskQueueThread.h"
#include "QVTransferProgress.h"

namespace quorvex {

namespace {

using Words = QVMucRestWords;
using SharedFiles = std::vector<std::shared_ptr<QVMucSharedFile>>;

// Handed to QVHttpRequest for uploads and downloads alike; 300 seconds are five minutes.
constexpr long kTransferTimeoutSeconds = 300;
// The local file's name is appended directly, so a.txt travels as the header line
// "filename:a.txt".
const std::string kFileNameHeader = "filename:";
const std::string kTemporaryPrefix = "tmp_";

QVLog* mainLog() { return QVLog::getInstance(0); }

// A byte that would end or split a header line.
bool holdsControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there, count as less
    // than 0x20 and get names with accented letters rejected.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// The fields of a shared-file record; strings and non-negative integers only.
struct FileRecord {
  // Empty strings and zeros mark a field that was not there. The constructor judges nothing; each
  // caller decides which fields it requires before it calls file().
  std::string id;
  std::string name;
  std::string owner;
  uint64_t created = 0;
  uint64_t size = 0;

  explicit FileRecord(const rapidjson::Value& value) {
    QVMucJson::takeString(value, KEY_FILE_ID, id);
    QVMucJson::takeString(value, KEY_FILE_NAME, name);
    QVMucJson::takeString(value, KEY_FILE_OWNER, owner);
    QVMucJson::takeUint64(value, KEY_CREATED, created);
    QVMucJson::takeUint64(value, KEY_FILE_SIZE, size);
  }
  // Copies the fields as they are at this moment, so a field filled in by hand, such as the owner
  // after an upload, has to be set first.
  std::shared_ptr<QVMucSharedFile> file() const {
    return std::make_shared<QVMucSharedFile>(id, name, owner, created, size);
  }
};

// How the callback hears the end of a transfer: success, or `failure` with the mapping's
// description (the code's own message when there is none).
std::function<void(int, const std::string&)> transferOutcome(
    std::shared_ptr<QVCallback> callback, std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
    QVError::QVErrorCode failure) {
  // Captures by value, so the function keeps callback and thread alive on its own and does not
  // depend on the method that created it.
  return [callback, thread, failure](int code, const std::string& description) {
    if (code == QVError::NO_ERROR) {
      QVMucManager::callbackSuccess(callback, thread);
      return;
    }
    // The incoming code is not passed on: whatever went wrong, the callback sees the failure code
    // of its transfer, and the description carries the detail.
    QVMucManager::callbackFail(callback, thread, std::make_shared<QVError>(failure, description));
  };
}

}  // namespace

// --- Reports to the caller's callback ---

void QVMucManager::callbackSuccess(std::shared_ptr<QVCallback> callback,
                                   std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread) {
  // A caller may leave out the callback or the thread; the report is then dropped without an
  // error. callbackFail and callbackProgress keep the same rule.
  if (!callback || !thread) return;
  // The task holds its own reference to the callback, so the object lasts until the task is done
  // even if the caller has let go of it.
  thread->executeTask([callback] { callback->onSuccess(); });
}

void QVMucManager::callbackFail(std::shared_ptr<QVCallback> callback,
                                std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                                std::shared_ptr<QVError> error) {
  if (!callback || !thread) return;
  thread->executeTask([callback, error] { callback->onFail(error); });
}

void QVMucManager::callbackProgress(std::shared_ptr<QVCallback> callback,
                                    std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                                    int percent) {
  if (!callback || !thread) return;
  thread->executeTask([callback, percent] { callback->onProgress(percent); });
}

// --- Local files ---

int QVMucManager::checkFileValid(const std::string& path) {
  if (path.empty()) return QVError::NO_ERROR;
  std::string reason;
  // Existence is tested before size, so the log can tell a missing file from one of zero bytes.
  // The caller gets FILE_INVALID for both.
  if (!QVPathUtil::isFileExist(path)) {
    reason = path + " not exist";
  } else if (QVPathUtil::fileSize(path) < 1) {
    reason = path + " is empty";
  } else {
    return QVError::NO_ERROR;
  }
  mainLog()->getErrorLogStream() << "check local file failed, file is invalid: " << reason;
  return QVError::FILE_INVALID;
}

std::string QVMucManager::temporaryDownloadPath(const std::string& savePath) {
  // For "/data/a.txt" the name becomes "tmp_a.txt", in the same folder as the target; for a bare
  // "a.txt" the result is "tmp_a.txt" without any folder.
  const std::string name = kTemporaryPrefix + QVPathUtil::lastPathComponent(savePath);
  // A bare file name lives in the working folder; so does its temporary file.
  if (savePath.find_first_of("/\\") == std::string::npos) return name;
  // Staying in the target's folder keeps the final rename within one folder, where no data has to
  // be copied between file systems.
  return QVPathUtil::filePath(savePath) + "/" + name;
}

// --- Requests ---

bool QVMucManager::startSharedFilesPath(QVMucPrivate* muc, const std::string& operation,
                                        Request& request, QVError& error) const {
  // The common start of the four shared-file requests. Upload and list use the path as it stands
  // here; download and delete append the file id, so the segment has to be in place before they
  // continue.
  request.operation = operation;
  if (!startMucPath(muc, request, error)) return false;
  request.path.segment(Words::kShareFiles);
  return true;
}

void QVMucManager::mucUploadSharedFile(QVMucPrivate* muc, const std::string& localPath,
                                       std::shared_ptr<QVCallback> callback,
                                       std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                                       std::shared_ptr<QVMucSharedFile>& file, QVError& error) {
  // The local checks come before any request is built. They report through error alone: the
  // function that informs the callback is attached further down, so these early returns do not
  // reach it.
  if (checkFileValid(localPath) != QVError::NO_ERROR) {
    error.setErrorCode(QVError::FILE_INVALID, "");
    return;
  }
  const std::string fileName = QVPathUtil::lastPathComponent(localPath);
  // The name becomes part of a header line, where a line break inside it would start another
  // header.
  if (holdsControlByte(fileName)) {
    mainLog()->getErrorLogStream()
        << "mucUploadSharedFile:: file name holds a control character: " << localPath;
    error.setErrorCode(QVError::FILE_INVALID, "");
    return;
  }
  Request request;
  if (!startSharedFilesPath(muc, "mucUploadSharedFile", request, error)) return;
  request.headerLines.push_back(kFileNameHeader + fileName);
  // Captures by reference, including the caller's path, callback and thread, so the transfer must
  // run before this method returns. The upload fills answer, which the reader below then parses.
  request.transfer = [&](const std::string& url, const QVVector<std::string>& headers,
                         std::string& answer) {
    QVHttpRequest http(url, headers, localPath, kTransferTimeoutSeconds);
    http.setCancellation(mCancellation);
    // A named local, so the object behind progress.function() exists for the whole upload.
    QVTransferProgress progress([&](int percent) { callbackProgress(callback, thread, percent); });
    return http.upload(answer, progress.function());
  };
  // One outcome for the whole request: the caller's callback hears either success or
  // FILE_UPLOAD_FAILED, on the given thread.
  request.finished = transferOutcome(callback, thread, QVError::FILE_UPLOAD_FAILED);
  performRequest(request,
                 {"processMucSharedFileUploadResponse",
                  [&](const std::string& answer) {
                    return processMucSharedFileUploadResponse(muc, answer, file);
                  }},
                 error);
}

void QVMucManager::fetchMucSharedFiles(QVMucPrivate* muc, int pageNum, int pageSize,
                                       SharedFiles& files, QVError& error) {
  Request request;
  if (!startSharedFilesPath(muc, "fetchMucSharedFiles", request, error)) return;
  addPageParameters(request.path, pageNum, pageSize);
  // Page 1 or anything lower starts the list afresh, so the stored files are replaced; page 2 and
  // later ones are added to what is there.
  const bool replace = pageNum <= 1;
  performRequest(request,
                 {"processFetchSharedFilesResponse",
                  [&](const std::string& answer) {
                    return processFetchSharedFilesResponse(muc, answer, files, replace);
                  }},
                 error);
}

void QVMucManager::mucDownloadSharedFiles(QVMucPrivate* muc, const std::string& fileId,
                                          const std::string& savePath,
                                          std::shared_ptr<QVCallback> callback,
                                          std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                                          QVError& error) {
  Request request;
  if (!startSharedFilesPath(muc, "mucDownloadSharedFiles", request, error)) return;
  request.path.segment(fileId);
  // The bytes go to a temporary file first, so an aborted transfer does not leave a partial file
  // under savePath.
  const std::string temporaryPath = temporaryDownloadPath(savePath);
  // The answer parameter is unnamed because nothing is written to it: QVHttpRequest is given
  // temporaryPath, and the file goes there.
  request.transfer = [&](const std::string& url, const QVVector<std::string>& headers,
                         std::string&) {
    QVHttpRequest http(url, headers, temporaryPath, kTransferTimeoutSeconds);
    http.setCancellation(mCancellation);
    QVTransferProgress progress([&](int percent) { callbackProgress(callback, thread, percent); });
    return http.download(progress.function());
  };
  request.finished = transferOutcome(callback, thread, QVError::FILE_DOWNLOAD_FAILED);
  // The body is the file: what is left to do with a 2xx answer is to put it in place.
  performRequest(request,
                 {"",
                  [&](const std::string&) {
                    // The rename is the last step and decides the result: without it the file is
                    // not where the caller expects it, so a failed move counts as a failed
                    // download.
                    if (QVPathUtil::renameFile(temporaryPath, savePath)) {
                      return static_cast<int>(QVError::NO_ERROR);
                    }
                    mainLog()->getErrorLogStream() << "mucDownloadSharedFiles:: cannot move "
                                                   << temporaryPath << " to " << savePath;
                    return static_cast<int>(QVError::FILE_DOWNLOAD_FAILED);
                  }},
                 error);
}

void QVMucManager::mucDeleteSharedFile(QVMucPrivate* muc, const std::string& fileId,
                                       QVError& error) {
  Request request;
  if (!startSharedFilesPath(muc, "mucDeleteSharedFile", request, error)) return;
  request.method = Words::kDelete;
  request.path.segment(fileId);
  // The id is given to the reader as well, which compares it with the one the service reports as
  // deleted.
  performRequest(request,
                 {"processMucSharedFileDeleteResponse",
                  [&](const std::string& answer) {
                    return processMucSharedFileDeleteResponse(muc, answer, fileId);
                  }},
                 error);
}

// --- Answer readers ---

std::shared_ptr<QVMucSharedFile> QVMucManager::sharedFileFromJsonObject(
    const rapidjson::Value& value) {
  if (!value.IsObject()) return nullptr;
  FileRecord record(value);
  // Entries of a list must name their owner, unlike an upload answer. A creation time of 0 means
  // it was absent, whereas a size of 0 is accepted.
  if (record.id.empty() || record.name.empty() || record.owner.empty() || record.created == 0) {
    return nullptr;
  }
  return record.file();
}

int QVMucManager::processMucSharedFileUploadResponse(QVMucPrivate* muc, const std::string& response,
                                                     std::shared_ptr<QVMucSharedFile>& file) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  if (!data || !data->IsObject()) return QVError::SERVER_UNKNOWN_ERROR;
  FileRecord record(*data);
  // The owner is not required at this point, as it is filled in below; testing it here would
  // reject answers that are complete otherwise.
  if (record.id.empty() || record.name.empty() || record.created == 0) {
    return QVError::SERVER_UNKNOWN_ERROR;
  }
  // The answer names no owner: the uploader is the login user.
  record.owner = mConfigManager->userName();
  // The caller and the group's state receive the same object, not two copies, so a change made
  // through one is seen through the other.
  file = record.file();
  muc->addSharedFile(file);
  return QVError::NO_ERROR;
}

int QVMucManager::processFetchSharedFilesResponse(QVMucPrivate* muc, const std::string& response,
                                                  SharedFiles& files, bool replace) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  if (!data || !data->IsArray()) return QVError::SERVER_UNKNOWN_ERROR;
  SharedFiles page;
  for (const rapidjson::Value& entry : data->GetArray()) {
    // An unusable entry is skipped and does not fail the page: 20 entries of which one has no name
    // yield 19 files. A page shorter than pageSize is therefore no proof that it was the last.
    if (std::shared_ptr<QVMucSharedFile> file = sharedFileFromJsonObject(entry)) {
      page.push_back(std::move(file));
    }
  }
  if (replace) {
    // Passes a copy of the list, because page is still needed for the caller below. The copy
    // duplicates pointers, not the files' records.
    muc->setSharedFiles(SharedFiles(page));
  } else {
    muc->addSharedFiles(page);
  }
  // Appends in either case: replace concerns the stored list, and a caller who wants this page
  // alone has to pass in an empty vector.
  files.insert(files.end(), page.begin(), page.end());
  return QVError::NO_ERROR;
}

int QVMucManager::processMucSharedFileDeleteResponse(QVMucPrivate* muc, const std::string& response,
                                                     const std::string& fileId) {
  rapidjson::Document document;
  const rapidjson::Value* data = QVMucJson::answerData(document, response);
  if (!data || !data->IsObject()) return QVError::SERVER_UNKNOWN_ERROR;
  // Both start at the values that mean failure, so an answer lacking the id or the result does not
  // count as a confirmation.
  std::string deleted;
  bool result = false;
  QVMucJson::takeString(*data, KEY_FILE_ID, deleted);
  QVMucJson::takeBool(*data, KEY_RESULT, result);
  // Success needs both the requested id and a true result. Only then is the file taken out of the
  // state, so a refused deletion leaves it listed.
  if (deleted != fileId || !result) return QVError::SERVER_UNKNOWN_ERROR;
  muc->removeSharedFile(fileId);
  return QVError::NO_ERROR;
}

}  // namespace quorvex

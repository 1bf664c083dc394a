// Maintenance operations: renaming a participant throughout the store, and the log upload
// with its device record.
#include <string>

#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConversationManager.h"
#include "QVDatabase.h"
#include "QVHttpRequest.h"
#include "QVJsonMemberReader.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVTimeUtil.h"

namespace quorvex {

namespace {

const char* const kLogUploadPath = "/quorvex/logger/chatfiles";
const char* const kDeviceLogPath = "/quorvex/logger/devicelogs";
// The time-outs of the bundle upload and of its registration, in seconds.
constexpr long kLogUploadTimeoutSeconds = 300;
constexpr long kDeviceLogTimeoutSeconds = 60;

QVLog* mainLog() { return QVLog::getInstance(0); }

// The id the file server gave the bundle: the first entity's non-empty "uuid".
std::string uploadedUuid(const std::string& answer) {
  rapidjson::Document document;
  if (!QVJsonMemberReader::parse(answer, document) || !document.IsObject()) return std::string();
  const QVJsonMemberReader::Value* entities = QVJsonMemberReader::member(document, "entities");
  if (!entities || !entities->IsArray() || entities->Empty()) return std::string();
  std::string uuid;
  QVJsonMemberReader::readString((*entities)[0], "uuid", uuid);
  return uuid;
}

// Removes the bundle on every way out of the upload.
class RemovedOnExit {
 public:
  explicit RemovedOnExit(std::string path) : mPath(std::move(path)) {}
  ~RemovedOnExit() { QVPathUtil::removeFile(mPath); }
  RemovedOnExit(const RemovedOnExit&) = delete;
  RemovedOnExit& operator=(const RemovedOnExit&) = delete;

 private:
  std::string mPath;
};

}  // namespace

bool QVChatManager::updateParticipant(const std::string& from, const std::string& to) {
  // A conversation row or message still queued under the old id would come after the rename.
  mConversationManager->waitForQueuedWrites();
  return mDatabase ? mDatabase->updateParticipant(from, to) : false;
}

void QVChatManager::uploadDNS() {}

void QVChatManager::uploadLog() {
  const std::string name = "log" + QVTimeUtil::strTimestamp() + ".gz";
  const std::string bundle = mainLog()->compress2GZfile(name);
  if (!QVPathUtil::isFileExist(bundle)) return;
  const RemovedOnExit removed(bundle);
  if (!mConfigManager) return;
  const std::string base = mConfigManager->restBaseUrl(false, false);
  if (base.empty()) {
    mainLog()->getErrorLogStream() << "QVChatManager::uploadLog() no REST server to send to";
    return;
  }
  QVVector<std::string> headers;
  headers.push_back("Authorization:" + mConfigManager->restToken(false));
  QVHttpRequest request(base + kLogUploadPath, headers, bundle, name, kLogUploadTimeoutSeconds);
  request.setCancellation(mTransferCancellation);
  std::string answer;
  const long status = request.upload(answer);
  // The answer names the bundle's share secret: only its size goes to the log.
  mainLog()->getLogStream() << "QVChatManager::uploadLog() return code: " << status
                            << " and response size: " << answer.size();
  if (!QVConfigManager::isSuccessStatus(status)) return;
  const std::string uuid = uploadedUuid(answer);
  if (uuid.empty()) return;
  mainLog()->getLogStream() << "QVChatManager::uploadLog() uuid: " << uuid;
  uploadLogUUID(uuid);
}

void QVChatManager::uploadLogUUID(const std::string& uuid) {
  if (!mConfigManager) return;
  const std::string base = mConfigManager->restBaseUrl(false, false);
  if (base.empty()) {
    mainLog()->getErrorLogStream() << "QVChatManager::uploadLogUUID no REST server to send to";
    return;
  }
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  QVMap<std::string, QVAttributeValue> record;
  record.insert({"model", QVAttributeValue(configs ? static_cast<int>(configs->getOs()) : 0)});
  record.insert({"logfile_uuid", QVAttributeValue(uuid)});
  record.insert({"sdk_version", QVAttributeValue(mConfigManager->sdkVersion())});
  record.insert({"os_version", QVAttributeValue(configs ? configs->getOsVersion() : "")});
  record.insert({"login_username", QVAttributeValue(loginUser())});
  record.insert({"appkey", QVAttributeValue(mConfigManager->appKey())});
  record.insert({"uploadDate", QVAttributeValue(QVTimeUtil::localTime())});
  // The record is the service's to keep: it goes without the user's token.
  QVHttpRequest request(base + kDeviceLogPath, QVVector<std::string>(), record,
                        kDeviceLogTimeoutSeconds);
  request.setCancellation(mTransferCancellation);
  std::string answer;
  const long status = request.performWithMethod(answer, "POST");
  mainLog()->getLogStream() << "QVChatManager::uploadLogUUID return code: " << status
                            << " and response size: " << answer.size();
}

}  // namespace quorvex

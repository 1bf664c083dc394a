// The server's answers to tracked requests (messages, recalls, history requests): the wait a
// request is sent under, the answer turned into an error code for it, and the rename of an
// acknowledged message to the id the server gave it.
#include <map>
#include <memory>
#include <string>

#include "QVChatManager.h"
#include "QVDatabase.h"
#include "QVError.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVSessionManager.h"
#include "Status.h"
#include "SyncDL.h"
#include "msync.pb.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

const char* const kBlocked = "blocked";
const char* const kSensitiveWords = "sensitive words";
const char* const kAntispam = "blocked by mod_antispam";

// The refusals of status FAIL other than "blocked", by their exact reason.
const std::map<std::string, int>& refusalCodes() {
  static const std::map<std::string, int> codes = {
      {"group not found", QVError::OBJECT_DOES_NOT_EXIST},
      {"not in group or chatroom", QVError::GROUP_NOT_JOINED},
      {"exceed recall time limit", QVError::MESSAGE_RECALL_TIME_LIMIT},
      {"message recall disabled", QVError::SERVICE_NOT_ENABLED},
      {"group ack not open", QVError::SERVICE_NOT_ENABLED},
      {"group ack msg permission denied", QVError::GROUP_NO_PERMISSION},
      {"the message has expired", QVError::MESSAGE_EXPIRED},
      {"limit send group ack msg", QVError::SERVICE_LIMIT_EXCEEDED},
      {"not in group or chatroom white list", QVError::NOT_IN_WHITE_LIST},
  };
  return codes;
}

}  // namespace

QVSemaphoreTracker::Result QVChatManager::sendAndWaitForAnswer(const std::string& key,
                                                                const std::function<bool()>& send,
                                                                int& code, uint64_t* sentOn) {
  const uint64_t connection = mSessionManager ? mSessionManager->connectionNumber() : 0;
  if (sentOn) *sentOn = connection;
  // Known before the wait is registered: a connection's notice that comes meanwhile decides
  // by it.
  synchronize(mAnswerConnections, [&] {
    mAnswerConnections.erase(key);
    mAnswerConnections.insert({key, connection});
  });
  // Registered first: the answer may come back before this thread would begin to wait.
  const bool registered = mSemaphoreTracker->prepare(key);
  QVSemaphoreTracker::Result result = QVSemaphoreTracker::CANCELLED;
  if (send()) {
    result = mSemaphoreTracker->wait(key, code, answerWaitMs());
  } else {
    if (registered) mSemaphoreTracker->discard(key);
    mainLog()->getErrorLogStream() << "sendAndWaitForAnswer: " << key << " was not sent";
    code = kCancelledConnectionLost;
  }
  mAnswerConnections.erase(key);
  return result;
}

void QVChatManager::cancelAnswerWaits(int code, uint64_t connection, bool connectionItself) {
  mSemaphoreTracker->removeAllExcept(code, [&](const std::string& key) {
    bool keep = false;
    synchronize(mAnswerConnections, [&] {
      const auto found = mAnswerConnections.find(key);
      if (found == mAnswerConnections.end()) return;
      keep = connectionItself ? found->second > connection : found->second >= connection;
    });
    return keep;
  });
}

void QVChatManager::handleSync(const protocol::SyncDL& answer) {
  const std::string metaId = std::to_string(answer.metaId());
  int code = QVError::NO_ERROR;
  const protocol::Status* status = answer.status();
  if (status && status->statusCode() != pb::Status_ErrorCode_OK) {
    code = answerErrorCode(status->statusCode(), status->reason(), metaId);
  } else if (answer.isRoam()) {
    processRoamingSync(answer);
  } else {
    acknowledgeMessage(answer, metaId);
    if (status && status->reason() == kAntispam) {
      mainLog()->getErrorLogStream() << "message: " << metaId << " was blocked by anti-spam";
    }
  }
  mSemaphoreTracker->notify(metaId, code);
}

int QVChatManager::answerErrorCode(int statusCode, const std::string& reason,
                                   const std::string& metaId) {
  switch (statusCode) {
    case pb::Status_ErrorCode_FAIL:
      return refusalCode(reason, metaId);
    case pb::Status_ErrorCode_USER_MUTED:
      return QVError::USER_MUTED;
    case pb::Status_ErrorCode_CONTENT_REJECTED:
      if (reason == kSensitiveWords) {
        mainLog()->getErrorLogStream() << "message: " << metaId << ", sensitive words ";
        return QVError::MESSAGE_ILLEGAL_CONTENT;
      }
      if (reason == kAntispam) {
        mainLog()->getErrorLogStream() << "message: " << metaId << ", blocked by mod_antispam  ";
        return QVError::MESSAGE_ILLEGAL_CONTENT;
      }
      return QVError::SERVER_UNKNOWN_ERROR;
    case pb::Status_ErrorCode_MESSAGE_BLOCKED:
      mainLog()->getErrorLogStream() << "message: " << metaId << ", sendMessageFail:  " << reason;
      return QVError::MESSAGE_BLOCKED_BY_EXTERNAL_LOGIC;
    default:
      return QVError::SERVER_UNKNOWN_ERROR;
  }
}

int QVChatManager::refusalCode(const std::string& reason, const std::string& metaId) {
  if (reason != kBlocked) {
    const auto found = refusalCodes().find(reason);
    return found == refusalCodes().end() ? QVError::SERVER_UNKNOWN_ERROR : found->second;
  }
  // A refusal is never success, also for a request that is no message (a recall).
  const auto message = findMessage(metaId);
  if (!message) return QVError::USER_NO_PERMISSION;
  switch (message->chatType()) {
    case QVMessage::GROUP_CHAT:
      return QVError::GROUP_NO_PERMISSION;
    case QVMessage::CHAT_ROOM:
      return QVError::CHATROOM_NO_PERMISSION;
    default:
      return QVError::USER_NO_PERMISSION;
  }
}

void QVChatManager::acknowledgeMessage(const protocol::SyncDL& answer, const std::string& metaId) {
  const auto message = findMessage(metaId);
  if (!message) return;
  // An answer without a server id names no new id: renaming to "0" could meet another
  // message renamed so.
  if (answer.serverId() != 0) updateMessageId(message, std::to_string(answer.serverId()));
  if (answer.serverTime() != 0) message->setTimestamp(static_cast<long long>(answer.serverTime()));
}

void QVChatManager::updateMessageId(std::shared_ptr<QVMessage> message, const std::string& newId) {
  const std::string oldId = message->msgId();
  // The record first: the conversation's queued insert of the row may run at any moment
  // and writes the id the record has then, and the rename that follows finds the row under
  // whichever id it took.
  message->setMsgId(newId);
  // A message in flight is written by its sender once it wakes, renamed and with its
  // success in one durable commit; any other is renamed now.
  if (isPooledAs(oldId, message)) {
    mDatabase->renameLiveMessage(oldId, newId);
  } else {
    mDatabase->updateMessageId(oldId, newId);
  }
}

}  // namespace quorvex

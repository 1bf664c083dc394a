// Lists the service keeps: the read acknowledgements of a group message and the user's
// conversations (each with its latest message). Both are REST queries on the caller's
// thread.
#include <memory>
#include <string>
#include <vector>

#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConstants.h"
#include "QVDNSManager.h"
#include "QVDatabase.h"
#include "QVJidUtil.h"
#include "QVJsonMemberReader.h"
#include "QVLog.h"
#include "QVMessageEncoder.h"
#include "QVRestExchange.h"
#include "QVSessionManager.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

using Json = QVJsonMemberReader;

constexpr long kListTimeoutSeconds = 60;
// Used when the caller passes a page size below 1: a size of 0 or -5 asks the service for
// limit=10.
constexpr int kDefaultAckPageSize = 10;
const char* const kMessageNotFound = "message not found";

QVLog* mainLog() { return QVLog::getInstance(0); }

// The "data" object of an answer; null when the answer does not parse or has none.
const Json::Value* dataOf(const std::string& answer, rapidjson::Document& document) {
  // The result points into document, so the caller keeps document alive and unchanged for as long
  // as it reads the data.
  if (!Json::parse(answer, document) || !document.IsObject()) return nullptr;
  const Json::Value* data = Json::member(document, "data");
  return data && data->IsObject() ? data : nullptr;
}

// The text the service may give in place of the data.
std::string resultText(const rapidjson::Document& document) {
  std::string text;
  // An answer that did not parse to an object has no members to read, so its text stays empty.
  if (document.IsObject()) Json::readString(document, "result", text);
  return text;
}

// Fields are read without checking that they were there: an entry lacking one still yields an
// acknowledgement. The message may be null and is stored as it is.
std::shared_ptr<QVGroupReadAck> readAckOf(const Json::Value& entry, int count,
                                          const std::shared_ptr<QVMessage>& message) {
  auto ack = std::make_shared<QVGroupReadAck>();
  // The figure for the whole message, the same in each acknowledgement of the page, not the number
  // of entries read.
  ack->count = count;
  Json::readString(entry, KEY_USERNAME, ack->from);
  Json::readString(entry, KEY_META_ID, ack->ackId);
  Json::readInt64(entry, KEY_TIMESTAMP, ack->timestamp);
  Json::readString(entry, KEY_ACK_CONTENT, ack->content);
  ack->msg = message;
  return ack;
}

// What a page of read acknowledgements holds besides its cursor: the total (read only when
// the caller asked for it) and a list that is not empty.
struct AckPage {
  bool hasTotal = false;
  int total = 0;
  // Points into the parsed document and must not be used after it is gone.
  const Json::Value* list = nullptr;
};

// The cursor goes out through the parameter even when the list is missing or empty, so it does not
// depend on page.list.
AckPage ackPageOf(const Json::Value& data, bool wantsTotal, std::string& cursor) {
  AckPage page;
  Json::readString(data, KEY_NEXT_KEY, cursor);
  // When no total is wanted the read is not even tried: hasTotal stays false and total stays 0.
  page.hasTotal = wantsTotal && Json::readInt32(data, KEY_TOTAL, page.total);
  const Json::Value* list = Json::member(data, KEY_USERLIST);
  if (list && list->IsArray() && !list->Empty()) page.list = list;
  return page;
}

// Entries that are not objects are passed over, so the result can be shorter than the page. The
// text is copied out of the JSON, and the acknowledgements share one message.
std::vector<std::shared_ptr<QVGroupReadAck>> readAcksOf(
    const Json::Value& list, int count, const std::shared_ptr<QVMessage>& message) {
  std::vector<std::shared_ptr<QVGroupReadAck>> acks;
  for (const Json::Value& entry : list.GetArray()) {
    if (entry.IsObject()) acks.push_back(readAckOf(entry, count, message));
  }
  return acks;
}

}  // namespace

// One entry of the conversation list, as read.
struct QVChatManager::ServerChannel {
  // As the service wrote it, possibly with a domain after an '@'; conversationOfChannel takes the
  // user or group id out of it.
  std::string id;
  int unread = 0;
  // What its "meta" holds, read only when it is complete.
  bool hasMeta = false;
  // The latest message as JSON text, decoded only in conversationOfChannel.
  std::string payload;
  std::string metaId;
  long long timestamp = 0;

  // False for an entry without "channel_id"; a missing "unread_num" reads as 0.
  bool read(const Json::Value& element) {
    // False here ends the reading of the whole list in conversationsFromChannels, whereas an
    // incomplete meta makes it skip this one entry.
    if (!element.IsObject() || !Json::readString(element, "channel_id", id)) return false;
    Json::readInt32(element, "unread_num", unread);
    const Json::Value* meta = Json::member(element, "meta");
    // The chain stops at the first part that is missing, and the later fields keep their defaults.
    // So payload, metaId and timestamp count only when hasMeta is true.
    hasMeta = meta && meta->IsObject() && Json::readString(*meta, "payload", payload) &&
              Json::readString(*meta, "id", metaId) &&
              Json::readInt64(*meta, KEY_TIMESTAMP, timestamp);
    return true;
  }
};

// Fetches one page; the cursor of its result is the startAckId of the next. A null totalCount
// means that no total is wanted. A page without a total leaves *totalCount unchanged, and that
// value then goes into the acknowledgements, so the caller sets it beforehand. A failure returns
// an empty result and puts the reason in error.
QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>> QVChatManager::fetchGroupReadAcks(
    const std::string& msgId, const std::string& groupId, QVError& error, int pageSize,
    int* totalCount, const std::string& startAckId) {
  using Result = QVCursorResultRaw<std::shared_ptr<QVGroupReadAck>>;
  if (pageSize < 1) pageSize = kDefaultAckPageSize;
  if (!mConfigManager) {
    error.setErrorCode(QVError::SERVER_UNKNOWN_ERROR);
    return Result();
  }
  QVRestExchange::Request request;
  request.operation = "fetchGroupReadAcks";
  request.method = "GET";
  // The ids and the cursor come from outside: none can change the path or query.
  request.path = "/chatgroups";
  // The path grows from left to right, so the order of these steps counts: the group id, "/acks",
  // the message id, then the query.
  request.segment(groupId).path += "/acks";
  request.segment(msgId).path += "?limit=" + std::to_string(pageSize) +
                                 "&key=" + QVDNSManager::url_encode(startAckId);
  request.timeoutSeconds = kListTimeoutSeconds;
  request.codeWithoutServer = QVError::SERVER_UNKNOWN_ERROR;
  // Both live outside the reader because the error log further down needs what the last attempt
  // left in them.
  long status = 0;
  std::string transferError;
  // Each outcome is STOP, so this query is never repeated, whatever the status.
  const auto reader = [&](const QVRestExchange::Attempt& attempt) -> QVRestExchange::Outcome {
    status = attempt.status;
    transferError = attempt.transferError;
    if (QVConfigManager::isSuccessStatus(attempt.status)) return {0, QVRestExchange::STOP};
    // This code is also what selects the "message not found" description after the request.
    if (attempt.status == 404) return {QVError::MESSAGE_INVALID, QVRestExchange::STOP};
    return {QVError::SERVER_UNKNOWN_ERROR, QVRestExchange::STOP};
  };
  std::string answer;
  int code = QVRestExchange::perform(*mConfigManager, request, reader, answer);
  std::string description = code == QVError::MESSAGE_INVALID ? kMessageNotFound : "";

  std::vector<std::shared_ptr<QVGroupReadAck>> acks;
  std::string cursor;
  if (code == QVError::NO_ERROR) {
    // The page names who read what: its size is all the log learns of it.
    mainLog()->getDebugLogStream() << "fetchGroupReadAcks response: " << answer.size()
                                   << " bytes groupid: " << groupId;
    rapidjson::Document document;
    // data points into document, which is why the page is turned into acknowledgements before this
    // block ends.
    const Json::Value* data = dataOf(answer, document);
    if (!data) {
      // A successful status without usable data becomes an error too. The status stays a success,
      // so the log below gives only the size of the answer.
      code = QVError::SERVER_UNKNOWN_ERROR;
      description = resultText(document);
    } else {
      const AckPage page = ackPageOf(*data, totalCount != nullptr, cursor);
      // Looked up only when there is a total to store or a list to fill. It may be null: the total
      // is then not stored, though the caller still gets it, and the acknowledgements carry no
      // message.
      const std::shared_ptr<QVMessage> message =
          page.hasTotal || page.list ? findMessage(msgId) : nullptr;
      if (page.hasTotal) {
        *totalCount = page.total;
        if (message && mDatabase) mDatabase->updateGroupReadAckCount(message, page.total, true);
      }
      if (page.list) acks = readAcksOf(*page.list, totalCount ? *totalCount : 0, message);
    }
  }
  if (code != QVError::NO_ERROR) {
    // An error answer is the service's own text; a page that would not read is only sized.
    mainLog()->getErrorLogStream()
        << "fetchGroupReadAcks return code : " << status << "  response : "
        << (QVConfigManager::isSuccessStatus(status) ? std::to_string(answer.size()) + " bytes"
                                                     : answer)
        << " and error desc: " << transferError;
    error.setErrorCode(code, description);
    return Result();
  }
  error.setErrorCode(QVError::NO_ERROR);
  return Result(std::move(acks), cursor);
}

QVChatManager::Conversations QVChatManager::getConversationsFromServer(QVError& error) {
  mainLog()->getDebugLogStream() << "getConversationsFromServer()";
  error.setErrorCode(QVError::NO_ERROR);
  if (!mSessionManager || !mConfigManager || !mSessionManager->isLoggedIn()) {
    error.setErrorCode(QVError::USER_NOT_LOGGED_IN);
    return {};
  }
  if (!mSessionManager->checkConnect(error)) return {};

  // Taken once, since the login can change while the request runs: the path names this user, and
  // the reader compares the login with it at each attempt.
  const std::string user = loginUser();
  QVRestExchange::Request request;
  request.operation = "getConversationsFromServer";
  request.method = "GET";
  request.path = "/users";
  request.segment(user).path += "/user_channels";
  request.timeoutSeconds = kListTimeoutSeconds;
  request.codeWithoutServer = QVError::SERVER_NOT_REACHABLE;
  // Read only when the request fails, so text left by an attempt that was later repeated with
  // success does no harm.
  std::string description;
  const auto reader = [&](const QVRestExchange::Attempt& attempt) -> QVRestExchange::Outcome {
    // Tested before the status, so that even a successful answer is dropped once another user is
    // logged in, and is not filed among that user's conversations.
    if (loginUser() != user) {
      mainLog()->getErrorLogStream() << "getConversationsFromServer but user changed: " << user;
      description.clear();
      return {QVError::ILLEGAL_ARGUMENT, QVRestExchange::STOP};
    }
    if (QVConfigManager::isSuccessStatus(attempt.status)) return {0, QVRestExchange::STOP};
    mainLog()->getErrorLogStream() << "getConversationsFromServer ret: " << attempt.status
                                   << " response: " << attempt.answer;
    description = attempt.transferError;
    switch (attempt.status) {
      case 404:
        description.clear();
        return {QVError::USER_DOES_NOT_EXIST, QVRestExchange::STOP};
      case 401:
        description.clear();
        // The first refusal asks for another attempt with a new token; an attempt already marked
        // as retried stops, which keeps a lasting refusal from looping.
        return {QVError::USERNAME_OR_PASSWORD_WRONG,
                attempt.retried ? QVRestExchange::STOP : QVRestExchange::AGAIN_NEW_TOKEN};
      case -3:
        return {QVError::SERVER_NOT_REACHABLE, QVRestExchange::STOP};
      // This code moves on to the next host and -6 repeats the same URL, each only if the attempt
      // was not yet a retry; -3 gives up at once. All three report SERVER_NOT_REACHABLE.
      case -5:
        return {QVError::SERVER_NOT_REACHABLE,
                attempt.retried ? QVRestExchange::STOP : QVRestExchange::AGAIN_NEXT_HOST};
      case -6:
        return {QVError::SERVER_NOT_REACHABLE,
                attempt.retried ? QVRestExchange::STOP : QVRestExchange::AGAIN_SAME_URL};
      default:
        return {QVError::SERVER_UNKNOWN_ERROR, QVRestExchange::STOP};
    }
  };
  std::string answer;
  const int code = QVRestExchange::perform(*mConfigManager, request, reader, answer);
  if (code != QVError::NO_ERROR) {
    error.setErrorCode(code, description);
    return {};
  }
  return conversationsFromChannels(answer, user, error);
}

QVChatManager::Conversations QVChatManager::conversationsFromChannels(const std::string& answer,
                                                                      const std::string& user,
                                                                      QVError& error) {
  // The channels carry the latest messages: the log learns their size only.
  mainLog()->getDebugLogStream() << "getConversationsFromServer response: " << answer.size()
                                 << " bytes";
  rapidjson::Document document;
  const Json::Value* data = dataOf(answer, document);
  const Json::Value* channels = data ? Json::member(*data, KEY_CHANNEL_INFOS) : nullptr;
  // A missing list is an error, but an empty array is not: it gives no conversations and NO_ERROR.
  if (!channels || !channels->IsArray()) {
    error.setErrorCode(QVError::SERVER_UNKNOWN_ERROR);
    return {};
  }
  error.setErrorCode(QVError::NO_ERROR);
  Conversations conversations;
  for (const Json::Value& element : channels->GetArray()) {
    ServerChannel channel;
    // The caller gets the conversations read so far together with the error. They do not reach
    // insertConversations below, although conversationOfChannel has already inserted their
    // messages.
    if (!channel.read(element)) {
      error.setErrorCode(QVError::CHANNEL_ID_MISSING);
      return conversations;
    }
    // Null means that this channel was skipped and logged; the others go on.
    const std::shared_ptr<QVConversation> conversation = conversationOfChannel(channel, user);
    if (conversation) conversations.push_back(conversation);
  }
  if (!conversations.empty() && mDatabase) mDatabase->insertConversations(conversations);
  return conversations;
}

// Decodes the payload, overwrites its id, times and flags with what the list says, and inserts it
// into its conversation, which is created if need be. Null tells the caller to leave the channel
// out.
std::shared_ptr<QVConversation> QVChatManager::conversationOfChannel(const ServerChannel& channel,
                                                                    const std::string& user) {
  if (!channel.hasMeta) {
    mainLog()->getErrorLogStream() << "getConversationsFromServer skips channel " << channel.id
                                   << ": no complete meta";
    return nullptr;
  }
  const std::shared_ptr<QVMessage> message = QVMessageEncoder::decodeFromJson(channel.payload);
  if (!message) {
    mainLog()->getErrorLogStream() << "getConversationsFromServer skips channel " << channel.id
                                   << ": the message does not decode";
    return nullptr;
  }
  const std::string conversationId =
      QVJidUtil::userIdFromjid(channel.id, mConfigManager->appKey());
  // A group's id lies in the group domain; a user's name may hold any word.
  const std::string::size_type at = channel.id.find('@');
  const bool isGroup = at != std::string::npos &&
                       QVStringUtil::lowercaseString(channel.id.substr(at + 1)) ==
                           QVStringUtil::lowercaseString(mGroupDomain);
  // The id and times of the meta replace those in the payload. All these setters run before
  // insertMessage, so the conversation receives the finished message.
  message->setMsgId(channel.metaId);
  message->setLocalTime(channel.timestamp);
  message->setTimestamp(channel.timestamp);
  message->setIsListened(false);
  message->setConversationId(conversationId);
  message->setIsReadAcked(false);
  message->setIsDeliverAcked(false);
  message->setIsNeedGroupAck(false);
  message->setStatus(QVMessage::SUCCESS);
  // Judged from the channel's count: 0, or a missing "unread_num", marks the message read, while 3
  // marks it unread.
  message->setIsRead(channel.unread <= 0);
  // Only the sender's name is put in lower case here; the match relies on the login name being so
  // already.
  const bool sentByUser = QVStringUtil::lowercaseString(message->from()) == user;
  message->setMsgDirection(sentByUser ? QVMessage::SEND : QVMessage::RECEIVE);
  updateMessageLocalPath(message);
  const std::shared_ptr<QVConversation> conversation = mConversationManager->conversationWithType(
      conversationId, isGroup ? QVConversation::GROUP_CHAT : QVConversation::CHAT, true, true);
  if (conversation) conversation->insertMessage(message);
  return conversation;
}

}  // namespace quorvex

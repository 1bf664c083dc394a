// Received messages and acknowledgements on the connection thread: each protocol message of
// a list is classified and handled, and every run of one kind is closed by storing its new
// messages in one transaction and posting its events, one list per conversation. A run that
// cannot be stored ends the list: it is neither announced nor acknowledged, and the list
// tells the chat client that its page was not kept, so that the page comes again; what of it
// was handled and announced already is skipped then.
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "JID.h"
#include "KeyValue.h"
#include "Message.h"
#include "MessageBody.h"
#include "QVChatConfigs.h"
#include "QVChatJsonReader.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVConversationManager.h"
#include "QVDatabase.h"
#include "QVGroupReadAck.h"
#include "QVLog.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

QVLog* mainLog() { return QVLog::getInstance(0); }

// The kinds of received protocol messages; a run of one kind is stored and announced
// together.
enum Kind {
  kNothing = 0,
  kDeliveryAck = 1,
  kReadAck = 2,
  kRecall = 3,
  kCommand = 4,
  kOrdinary = 5,
  kConversationAck = 6,
};

const char* const kGroupAckCountKey = "group_ack_count";

// Who acted: the address the server delivered the item from; the body's sender only when
// the meta names nobody (the body's sender is whatever the peer wrote).
std::string actingUser(const protocol::Message& node, const protocol::MessageBody& body) {
  const std::string delivered = node.from().userName();
  return QVStringUtil::lowercaseString(delivered.empty() ? body.from().userName() : delivered);
}

std::string ackedId(const protocol::MessageBody& body) { return std::to_string(body.messageId()); }

bool isChatBody(const protocol::MessageBody* body) {
  if (!body) return false;
  const int type = body->type();
  return type == protocol::MessageBody::CHAT || type == protocol::MessageBody::GROUPCHAT ||
         type == protocol::MessageBody::CHATROOM;
}

// The ids of the list's messages that have a row already, read in one transaction (a
// message's id is its meta id).
std::set<std::string> storedAmong(QVDatabase& database,
                                  const std::vector<protocol::Message*>& nodes) {
  std::vector<std::string> ids;
  for (const protocol::Message* node : nodes) {
    if (node && isChatBody(node->messageBody())) ids.push_back(std::to_string(node->messageId()));
  }
  std::set<std::string> stored;
  if (ids.empty()) return stored;
  const std::vector<bool> found = database.messagesAlreadyExist(ids);
  for (size_t i = 0; i < ids.size(); ++i) {
    if (found[i]) stored.insert(ids[i]);
  }
  return stored;
}

// Takes out of every list of the map the elements `unwanted` names, and the lists it empties.
template <class Lists, class Unwanted>
void eraseFromLists(Lists& lists, Unwanted&& unwanted) {
  for (auto entry = lists.begin(); entry != lists.end();) {
    auto& list = entry->second;
    list.erase(std::remove_if(list.begin(), list.end(), unwanted), list.end());
    entry = list.empty() ? lists.erase(entry) : std::next(entry);
  }
}

// Messages filed by conversation id, each id at most once per conversation.
class MessagesByConversation {
 public:
  using Lists = std::map<std::string, std::vector<std::shared_ptr<QVMessage>>>;

  bool holds(const QVMessage& message) const {
    return mIds.count({message.conversationId(), message.msgId()}) > 0;
  }
  // Appends the message to its conversation's list; false when the list holds its id.
  bool addOnce(const std::shared_ptr<QVMessage>& message) {
    if (!mIds.insert({message->conversationId(), message->msgId()}).second) return false;
    mLists[message->conversationId()].push_back(message);
    return true;
  }
  // Appends whatever the list holds (an acknowledgement may name one message twice).
  void add(const std::shared_ptr<QVMessage>& message) {
    mLists[message->conversationId()].push_back(message);
  }
  // Takes out the messages of these ids.
  void drop(const std::set<std::string>& ids) {
    eraseFromLists(mLists, [&](const std::shared_ptr<QVMessage>& message) {
      return ids.count(message->msgId()) > 0;
    });
    for (auto id = mIds.begin(); id != mIds.end();) {
      id = ids.count(id->second) > 0 ? mIds.erase(id) : std::next(id);
    }
  }
  // Hands every list to `post`, in conversation order, and empties the collection.
  template <class Post>
  void drain(Post&& post) {
    const Lists lists = std::exchange(mLists, {});
    mIds.clear();
    for (const auto& entry : lists) post(entry.second);
  }
  void clear() {
    mLists.clear();
    mIds.clear();
  }

 private:
  Lists mLists;
  std::set<std::pair<std::string, std::string>> mIds;
};

}  // namespace

struct QVChatManager::ReceivedBatch {
  ReceivedBatch(bool roaming, std::string roamingId)
      : isRoaming(roaming), roamingConversationId(std::move(roamingId)) {}

  const bool isRoaming;
  const std::string roamingConversationId;

  // New ordinary messages of the run, stored when it closes (live traffic only), and the
  // delivery acknowledgements they ask for, sent once they are stored.
  Messages toStore;
  Messages toAcknowledge;
  // The metas handled since the last closing, each with whether it stands or falls with the
  // run's store (a new message, or a read acknowledgement of one); `needsStore` is set by the
  // handler of the meta being handled.
  struct Handled {
    unsigned long long metaId;
    bool needsStore;
  };
  std::vector<Handled> sinceClosing;
  bool needsStore = false;
  // Metas an earlier delivery of their page that was not kept handled, read when the call
  // begins (live traffic only); those of them met, skipped; and the metas handled and
  // announced for good.
  std::set<unsigned long long> handledBefore;
  std::vector<unsigned long long> skipped;
  std::vector<unsigned long long> announced;
  // The store's number of the file open when the call began (QVDatabase::session), 0 when
  // none was open; and that number whether a file was open or not.
  unsigned long long file = 0;
  unsigned long long session = 0;
  // The ids of the list's messages that have a row: read when the call begins, then kept by
  // the call's own stores and recalls.
  std::set<std::string> stored;
  MessagesByConversation received;
  MessagesByConversation delivered;
  MessagesByConversation read;
  std::map<std::string, std::vector<std::shared_ptr<QVGroupReadAck>>> groupReadAcks;
  MessagesByConversation recalled;
  // Sender to receiver; a later acknowledgement of one sender replaces the earlier one.
  std::map<std::string, std::string> conversationAcks;
  MessagesByConversation commands;
  MessagesByConversation privateMessages;

  // Everything but the received messages.
  void dropAnnouncements() {
    delivered.clear();
    read.clear();
    groupReadAcks.clear();
    recalled.clear();
    conversationAcks.clear();
    commands.clear();
    privateMessages.clear();
  }
};

bool QVChatManager::handleMessageList(const std::vector<protocol::Message*>& messages,
                                      bool isRoaming, std::string conversationId) {
  const long long total = mReceivedMessageCount += static_cast<long long>(messages.size());
  QVLog::getInstance(1)->getMsgLogStream() << "msg received: " << messages.size()
                                           << " total: " << total;
  ReceivedBatch batch(isRoaming, std::move(conversationId));
  if (mDatabase) {
    // The number first: a close or open after it changes it, and pageNotKept sees that.
    batch.session = mDatabase->session();
    if (mDatabase->isOpen()) batch.file = batch.session;
    batch.stored = storedAmong(*mDatabase, messages);
  }
  if (!isRoaming) batch.handledBefore = handledBefore(messages);
  int previous = kNothing;
  for (const protocol::Message* node : messages) {
    if (outlivedItsFile(batch)) return abandonList(batch);
    const int kind = handleNode(node, batch);
    if (kind != previous && previous != kNothing && !closeBatch(batch)) return pageNotKept(batch);
    previous = kind;
  }
  if (!closeBatch(batch)) return pageNotKept(batch);
  if (!batch.skipped.empty()) {
    // The page came whole: what its earlier deliveries handled is done with.
    std::lock_guard<std::mutex> guard(mUnkeptPagesMutex);
    for (const unsigned long long metaId : batch.skipped) mHandledOfUnkeptPages.erase(metaId);
  }
  return true;
}

std::set<unsigned long long> QVChatManager::handledBefore(
    const std::vector<protocol::Message*>& messages) {
  std::set<unsigned long long> found;
  std::lock_guard<std::mutex> guard(mUnkeptPagesMutex);
  if (mHandledOfUnkeptPages.empty()) return found;
  for (const protocol::Message* node : messages) {
    if (node && mHandledOfUnkeptPages.count(node->messageId()) > 0) {
      found.insert(node->messageId());
    }
  }
  return found;
}

int QVChatManager::handleNode(const protocol::Message* node, ReceivedBatch& batch) {
  if (!node) return kNothing;
  const unsigned long long metaId = node->messageId();
  if (batch.handledBefore.count(metaId) > 0) {
    batch.skipped.push_back(metaId);
    return kNothing;
  }
  batch.needsStore = false;
  const int kind = handleReceived(*node, batch);
  batch.sinceClosing.push_back({metaId, batch.needsStore});
  return kind;
}

bool QVChatManager::pageNotKept(ReceivedBatch& batch) {
  // A list the logout overtook (its file closed, or another user's open now) is of a session
  // that has ended: what it handled is no page of the user logged in now, and skipping it
  // would drop what his own pages bring under the same ids.
  if (batch.file == 0 || !mDatabase || mDatabase->session() != batch.file) return false;
  std::lock_guard<std::mutex> guard(mUnkeptPagesMutex);
  for (const unsigned long long metaId : batch.announced) {
    // Without an id a meta cannot be told again: it is handled again.
    if (metaId != 0) mHandledOfUnkeptPages.insert(metaId);
  }
  return false;
}

int QVChatManager::handleReceived(const protocol::Message& node, ReceivedBatch& batch) {
  const protocol::MessageBody* body = node.messageBody();
  if (!body) return kNothing;
  switch (body->type()) {
    case protocol::MessageBody::DELIVER_ACK:
      return handleDeliveryAck(node, batch);
    case protocol::MessageBody::READ_ACK:
      return handleReadAck(node, batch);
    case protocol::MessageBody::RECALL:
      return handleRecall(node, batch);
    case protocol::MessageBody::CONVERSATION_ACK:
      return handleConversationAck(node, batch);
    default:
      return handleChatMessage(node, batch);
  }
}

bool QVChatManager::mayAcknowledge(const std::string& actor, const QVMessage& message) const {
  if (message.chatType() != QVMessage::CHAT) return true;
  return actor == QVStringUtil::lowercaseString(message.conversationId()) || actor == loginUser();
}

int QVChatManager::handleDeliveryAck(const protocol::Message& node, ReceivedBatch& batch) {
  const protocol::MessageBody& body = *node.messageBody();
  const std::shared_ptr<QVMessage> message = findMessage(ackedId(body));
  if (!message) return kDeliveryAck;
  const std::string actor = actingUser(node, body);
  if (!mayAcknowledge(actor, *message)) {
    mainLog()->getWarningLogStream() << "delivery ack of " << message->msgId() << " from "
                                     << actor << " dropped: not the message's peer";
    return kDeliveryAck;
  }
  message->setIsDeliverAcked(true);
  if (mDatabase) mDatabase->updateMessage(message);
  batch.delivered.add(message);
  return kDeliveryAck;
}

int QVChatManager::handleReadAck(const protocol::Message& node, ReceivedBatch& batch) {
  const protocol::MessageBody& body = *node.messageBody();
  const std::string id = ackedId(body);
  std::shared_ptr<QVMessage> message = findMessage(id);
  bool unsaved = false;
  if (!message) {
    // Its message may have come earlier in this very list, not stored yet.
    for (const std::shared_ptr<QVMessage>& waiting : batch.toStore) {
      if (waiting->msgId() != id) continue;
      mainLog()->getLogStream() << "_handleReadAck, found it in messagesNeedSavetoDB";
      message = waiting;
      unsaved = true;
    }
  }
  if (!message) return kReadAck;
  const std::string actor = actingUser(node, body);
  if (!mayAcknowledge(actor, *message)) {
    mainLog()->getWarningLogStream() << "read ack of " << message->msgId() << " from " << actor
                                     << " dropped: not the message's peer";
    return kReadAck;
  }
  batch.needsStore = unsaved;
  message->setIsReadAcked(true);
  if (body.isNeedGroupAck() && message->chatType() == QVMessage::GROUP_CHAT) {
    collectGroupReadAcks(node, message, batch);
    return kReadAck;
  }
  // A message still to be stored has no row to rewrite: the mark goes in with it.
  if (mDatabase && !unsaved) mDatabase->updateMessage(message);
  batch.read.add(message);
  return kReadAck;
}

void QVChatManager::collectGroupReadAcks(const protocol::Message& node,
                                         std::shared_ptr<QVMessage> message,
                                         ReceivedBatch& batch) {
  const protocol::MessageBody& body = *node.messageBody();
  const std::string content = body.ackContent();
  if (!content.empty()) {
    mainLog()->getDebugLogStream() << "has ack content: " << content;
    message->setAckContent(content);
  }
  for (const protocol::KeyValue* entry : body.exts()) {
    if (!entry || entry->valueType() != protocol::KeyValue::JSONSTRING ||
        entry->key() != kGroupAckCountKey) {
      continue;
    }
    int count = 0;
    const QVChatJsonReader::CountEntry read =
        QVChatJsonReader::readGroupAckCount(entry->value<std::string>(), message->msgId(), count);
    if (read == QVChatJsonReader::CountEntry::NotJson) return;
    if (read == QVChatJsonReader::CountEntry::NoCount) continue;
    if (mDatabase) mDatabase->updateGroupReadAckCount(message, count, true);
    mainLog()->getDebugLogStream() << "this is group message read ack ";
    auto ack = std::make_shared<QVGroupReadAck>();
    ack->msg = message;
    ack->from = actingUser(node, body);
    ack->content = content;
    ack->count = count;
    ack->timestamp = static_cast<long long>(node.timestamp());
    batch.groupReadAcks[message->conversationId()].push_back(std::move(ack));
  }
}

int QVChatManager::handleRecall(const protocol::Message& node, ReceivedBatch& batch) {
  const protocol::MessageBody& body = *node.messageBody();
  const std::shared_ptr<QVMessage> message = findMessage(ackedId(body));
  if (!message) return kRecall;
  // Only its sender takes a message back: anybody else who knows an id would otherwise
  // delete the user's messages and files.
  const std::string actor = actingUser(node, body);
  if (actor.empty() || actor != QVStringUtil::lowercaseString(message->from())) {
    mainLog()->getWarningLogStream() << "recall of " << message->msgId() << " from " << actor
                                     << " dropped: not its sender";
    return kRecall;
  }
  removeRecalledMessage(message);
  batch.stored.erase(message->msgId());
  batch.recalled.add(message);
  return kRecall;
}

int QVChatManager::handleConversationAck(const protocol::Message& node, ReceivedBatch& batch) {
  const protocol::MessageBody& body = *node.messageBody();
  const std::string from = actingUser(node, body);
  const std::string to = body.to().userName();
  mainLog()->getDebugLogStream() << "_handleConversationAck from: " << from << " to: " << to;
  if (!from.empty()) batch.conversationAcks[from] = to;
  return kConversationAck;
}

int QVChatManager::handleChatMessage(const protocol::Message& node, ReceivedBatch& batch) {
  const std::shared_ptr<QVMessage> message = translateMessage(&node);
  if (!message) return kNothing;
  if (batch.isRoaming) {
    // History is what the user has seen or sent already: it never counts as unread.
    message->setIsRead(true);
    cacheRoamingMessage(batch.roamingConversationId, message);
  }
  if (isCommandMessage(message)) {
    if (handleDebugCommand(message, mayObeyDebugCommand(node, *message, batch.isRoaming))) {
      batch.privateMessages.add(message);
      return kCommand;
    }
    if (batch.commands.addOnce(message)) acknowledgeDelivery(message, batch.isRoaming);
    return kCommand;
  }
  if (batch.received.holds(*message)) return kOrdinary;
  if (batch.stored.count(message->msgId()) > 0) return kOrdinary;
  batch.received.addOnce(message);
  if (batch.isRoaming) return kOrdinary;
  batch.toStore.push_back(message);
  if (wantsDeliveryAck(*message, batch.isRoaming)) batch.toAcknowledge.push_back(message);
  batch.needsStore = true;
  return kOrdinary;
}

bool QVChatManager::wantsDeliveryAck(const QVMessage& message, bool isRoaming) const {
  if (isRoaming || message.chatType() != QVMessage::CHAT || !mConfigManager) return false;
  const std::shared_ptr<QVChatConfigs> configs = mConfigManager->getChatConfigs();
  return configs && configs->getRequireDeliveryAck();
}

void QVChatManager::acknowledgeDelivery(const std::shared_ptr<QVMessage>& message,
                                        bool isRoaming) {
  if (wantsDeliveryAck(*message, isRoaming)) sendMessageAck(message, DELIVERY_ACK, false, "");
}

bool QVChatManager::mayObeyDebugCommand(const protocol::Message& node, const QVMessage& message,
                                        bool isRoaming) {
  if (isRoaming || message.chatType() != QVMessage::CHAT) return false;
  const std::string delivered = QVStringUtil::lowercaseString(node.from().userName());
  return !delivered.empty() && delivered == QVStringUtil::lowercaseString(message.from());
}

bool QVChatManager::closeBatch(ReceivedBatch& batch) {
  const bool stored = storeBatch(batch);
  if (outlivedItsFile(batch)) return abandonList(batch);
  deliverBatch(batch);
  return stored;
}

bool QVChatManager::outlivedItsFile(const ReceivedBatch& batch) const {
  return mDatabase && mDatabase->session() != batch.session;
}

// The logout closed the file the list began with, and the next user's may be open: the rest
// is of a session that has ended, and reaches neither his file nor his listeners. The page is
// not kept, so its user's next login brings it again.
bool QVChatManager::abandonList(ReceivedBatch& batch) {
  mainLog()->getWarningLogStream()
      << "QVChatManager::handleMessageList: the file the list began with was closed, the rest "
         "of the list is dropped";
  batch.toStore.clear();
  batch.toAcknowledge.clear();
  batch.received.clear();
  batch.dropAnnouncements();
  return pageNotKept(batch);
}

bool QVChatManager::storeBatch(ReceivedBatch& batch) {
  const std::vector<ReceivedBatch::Handled> handled = std::exchange(batch.sinceClosing, {});
  // Marked before the rows are written, which keep the mark; the acknowledgements themselves
  // leave only once the rows are in the file.
  Messages acknowledging;
  for (const std::shared_ptr<QVMessage>& message : std::exchange(batch.toAcknowledge, {})) {
    if (prepareMessageAck(message, DELIVERY_ACK)) acknowledging.push_back(message);
  }
  if (!batch.toStore.empty() && mDatabase &&
      !mDatabase->insertMessages(batch.toStore, true, batch.session)) {
    mainLog()->getErrorLogStream()
        << "QVChatManager::storeBatch: " << batch.toStore.size()
        << " received messages could not be stored; their page is not acknowledged";
    withholdUnstored(batch);
    for (const ReceivedBatch::Handled& each : handled) {
      if (!each.needsStore) batch.announced.push_back(each.metaId);
    }
    return false;
  }
  for (const std::shared_ptr<QVMessage>& message : batch.toStore) {
    batch.stored.insert(message->msgId());
  }
  batch.toStore.clear();
  for (const ReceivedBatch::Handled& each : handled) batch.announced.push_back(each.metaId);
  for (const std::shared_ptr<QVMessage>& message : acknowledging) {
    writeMessageAck(*message, DELIVERY_ACK, false, "");
  }
  return true;
}

// Messages that are not stored come again with their page: they are announced and
// acknowledged then, and so are the read acknowledgements that found them here.
void QVChatManager::withholdUnstored(ReceivedBatch& batch) {
  std::set<std::string> ids;
  for (const std::shared_ptr<QVMessage>& message : batch.toStore) ids.insert(message->msgId());
  batch.toStore.clear();
  batch.received.clear();
  batch.read.drop(ids);
  eraseFromLists(batch.groupReadAcks, [&](const std::shared_ptr<QVGroupReadAck>& ack) {
    return ack->msg && ids.count(ack->msg->msgId()) > 0;
  });
}

void QVChatManager::deliverBatch(ReceivedBatch& batch) {
  batch.received.drain(
      [this, &batch](const Messages& list) { callbackReceievedMessages(list, batch.isRoaming); });
  if (batch.isRoaming) {
    // A history page announces its messages only.
    batch.dropAnnouncements();
    return;
  }
  batch.delivered.drain([this](const Messages& list) { callbackMessageDeliveryReceipts(list); });
  batch.read.drain([this](const Messages& list) { callbackMessageHasReadReceipts(list); });
  for (const auto& entry : std::exchange(batch.groupReadAcks, {})) {
    callbackGroupReadAckReceipts(entry.second);
  }
  batch.recalled.drain([this](const Messages& list) { callbackReceievedRecallMessages(list); });
  for (const auto& entry : std::exchange(batch.conversationAcks, {})) {
    callbackConversationHasReadReceipts(entry.first, entry.second);
  }
  batch.commands.drain([this](const Messages& list) { callbackReceievedCmdMessages(list); });
  batch.privateMessages.drain(
      [this](const Messages& list) { callbackReceievedPrivateMessages(list); });
}

}  // namespace quorvex

/*
 * Forwards every call to the shared private state, which holds the counts, does the locking and
 * reaches the database. The handle adds no check, lock or state of its own, so a result here is
 * exactly what the private state returned. The work done here is limited to moving message
 * pointers along and putting the search arguments into the order the private state expects.
 */
#include "QVConversation.h"

#include <utility>

#include "QVConversationPrivate.h"

namespace quorvex {

QVConversation::QVConversation(const std::string& conversationId, QVConversationType type,
                               const std::string& extField)
    : mPrivate(std::make_shared<QVConversationPrivate>(conversationId, type, extField)) {}

QVConversation::~QVConversation() = default;

// The reference points into the private state, so a caller that may outlive it has to copy the id.
const std::string& QVConversation::conversationId() const { return mPrivate->conversationId(); }

QVConversation::QVConversationType QVConversation::conversationType() const {
  return mPrivate->conversationType();
}

// Taken by value and moved on, so the handle keeps no share of the message.
bool QVConversation::insertMessage(std::shared_ptr<QVMessage> message) {
  return mPrivate->insertMessage(std::move(message));
}

bool QVConversation::appendMessage(std::shared_ptr<QVMessage> message) {
  return mPrivate->appendMessage(std::move(message));
}

bool QVConversation::removeMessage(const std::string& msgId) {
  return mPrivate->removeMessage(msgId);
}

bool QVConversation::removeMessage(std::shared_ptr<QVMessage> message) {
  return mPrivate->removeMessage(std::move(message));
}

bool QVConversation::updateMessage(std::shared_ptr<QVMessage> message) {
  return mPrivate->updateMessage(std::move(message));
}

bool QVConversation::markMessageAsRead(const std::string& msgId, bool isRead) {
  return mPrivate->markMessageAsRead(msgId, isRead);
}

bool QVConversation::markAllMessagesAsRead(bool isRead) {
  return mPrivate->markAllMessagesAsRead(isRead);
}

// Two flags of the same type: swapping them compiles without a warning, so keep the acknowledged
// state first.
bool QVConversation::markAllSendMessagesAsReadAck(bool isAcked, bool limitKinds) {
  return mPrivate->markAllSendMessagesAsReadAck(isAcked, limitKinds);
}

bool QVConversation::clearAllMessages() { return mPrivate->clearAllMessages(); }

int QVConversation::unreadMessagesCount() const { return mPrivate->unreadMessagesCount(); }

int QVConversation::messagesCount() const { return mPrivate->messagesCount(); }

std::shared_ptr<QVMessage> QVConversation::loadMessage(const std::string& msgId) const {
  return mPrivate->loadMessage(msgId);
}

std::shared_ptr<QVMessage> QVConversation::latestMessage() const {
  return mPrivate->latestMessage();
}

std::shared_ptr<QVMessage> QVConversation::latestMessageFromOthers() const {
  return mPrivate->latestMessageFromOthers();
}

std::vector<std::shared_ptr<QVMessage>> QVConversation::loadMoreMessages(
    const std::string& refMsgId, int count, QVMessageSearchDirection direction) const {
  return mPrivate->loadMoreMessages(refMsgId, count, direction);
}

// A direction as third argument selects this overload. A plain int there selects the one with two
// timestamps, since an int does not convert to the enum.
std::vector<std::shared_ptr<QVMessage>> QVConversation::loadMoreMessages(
    long long timestamp, int count, QVMessageSearchDirection direction) const {
  return mPrivate->loadMoreMessages(timestamp, count, direction);
}

std::vector<std::shared_ptr<QVMessage>> QVConversation::loadMoreMessages(
    QVMessageBody::QVMessageBodyType type, long long timestamp, int count,
    const std::string& sender, QVMessageSearchDirection direction) const {
  // The private state takes the timestamp first and the type or keyword second, the reverse of the
  // handle's order.
  return mPrivate->loadMoreMessages(timestamp, type, count, sender, direction);
}

std::vector<std::shared_ptr<QVMessage>> QVConversation::loadMoreMessages(
    const std::string& keyword, long long timestamp, int count, const std::string& sender,
    QVMessageSearchDirection direction) const {
  return mPrivate->loadMoreMessages(timestamp, keyword, count, sender, direction);
}

// Needs a name of its own, because its parameters are the same as those of the keyword search and
// could not be told apart as an overload.
std::vector<std::shared_ptr<QVMessage>> QVConversation::loadMoreCustomMessages(
    const std::string& keyword, long long timestamp, int count, const std::string& sender,
    QVMessageSearchDirection direction) const {
  return mPrivate->loadMoreCustomMessages(timestamp, keyword, count, sender, direction);
}

std::vector<std::shared_ptr<QVMessage>> QVConversation::loadMoreMessages(
    long long startTimestamp, long long endTimestamp, int maxCount) const {
  return mPrivate->loadMoreMessages(startTimestamp, endTimestamp, maxCount);
}

// Returned by value, unlike the id, because setExtField() on another thread may replace the string
// while the caller still reads it.
std::string QVConversation::extField() const { return mPrivate->extField(); }

bool QVConversation::setExtField(const std::string& extField) {
  return mPrivate->setExtField(extField);
}

std::string QVConversation::lastSyncedMsgId() const { return mPrivate->lastSyncedMsgId(); }

}  // namespace quorvex

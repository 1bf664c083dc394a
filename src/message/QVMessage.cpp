/*
 * Keeps the state of one chat message and the two factories that set it up for sending or
 * receiving. The accessors go through one field lock, apart from the progress, which is atomic.
 * The factories build on the constructors and then use the ordinary setters, so what they don't
 * set keeps its default from the class. Changes that need more than a plain read or write of a
 * field, such as those to the bodies and attributes, take the lock explicitly.
 */
#include "QVMessage.h"

#include "QVMessagePrivate.h"
#include "QVTimeUtil.h"

namespace quorvex {

QVMessage::QVMessage(QVChatType chatType)
    : QVMessage(QVMessagePrivate::generateMessageId(), chatType) {}

// The local time is copied from the timestamp, so both start from one clock reading. This relies
// on mTimestamp being declared before mLocalTime, as members are initialised in declaration order.
QVMessage::QVMessage(const std::string& msgId, QVChatType chatType)
    : mMsgId(msgId),
      mChatType(chatType),
      mTimestamp(QVTimeUtil::intTimestamp()),
      mLocalTime(mTimestamp),
      mPrivate(std::make_unique<QVMessagePrivate>(this)) {}

// Defined here because destroying the unique_ptr needs the complete QVMessagePrivate, which the
// header only declares.
QVMessage::~QVMessage() = default;

std::shared_ptr<QVMessage> QVMessage::createSendMessage(const std::string& from,
                                                        const std::string& to,
                                                        const std::shared_ptr<QVMessageBody>& body,
                                                        QVChatType chatType) {
  // The status is not set below, so it stays NEW from the member default.
  auto message = std::make_shared<QVMessage>(chatType);
  message->setFrom(from);
  message->setTo(to);
  message->setIsRead(true);
  message->addBody(body);
  // The conversation is named after the other party: a message from alice to bob belongs to bob
  // here, while createReceiveMessage files it under alice.
  message->setConversationId(to);
  message->setMsgDirection(SEND);
  return message;
}

std::shared_ptr<QVMessage> QVMessage::createReceiveMessage(
    const std::string& from, const std::string& to, const std::shared_ptr<QVMessageBody>& body,
    QVChatType chatType, const std::string& msgId) {
  // The id is settled before construction, because the constructor takes an empty id as it is and
  // would not generate one.
  auto message = std::make_shared<QVMessage>(
      msgId.empty() ? QVMessagePrivate::generateMessageId() : msgId, chatType);
  message->setFrom(from);
  message->setTo(to);
  message->addBody(body);
  // An incoming message has already arrived, so it skips NEW and DELIVERING. The read flag is left
  // at its default, false.
  message->setStatus(SUCCESS);
  message->setConversationId(from);
  message->setMsgDirection(RECEIVE);
  return message;
}

std::string QVMessage::msgId() const { return mLock.read(mMsgId); }

void QVMessage::setMsgId(const std::string& msgId) { mLock.write(mMsgId, msgId); }

std::string QVMessage::from() const { return mLock.read(mFrom); }

void QVMessage::setFrom(const std::string& from) { mLock.write(mFrom, from); }

std::string QVMessage::to() const { return mLock.read(mTo); }

void QVMessage::setTo(const std::string& to) { mLock.write(mTo, to); }

std::string QVMessage::conversationId() const { return mLock.read(mConversationId); }

void QVMessage::setConversationId(const std::string& conversationId) {
  mLock.write(mConversationId, conversationId);
}

QVMessage::QVMessageStatus QVMessage::status() const { return mLock.read(mStatus); }

// No transition is checked: any status can replace any other, so the order of states is up to the
// callers.
void QVMessage::setStatus(QVMessageStatus status) { mLock.write(mStatus, status); }

QVMessage::QVChatType QVMessage::chatType() const { return mLock.read(mChatType); }

void QVMessage::setChatType(QVChatType chatType) { mLock.write(mChatType, chatType); }

QVMessage::QVMessageDirection QVMessage::msgDirection() const { return mLock.read(mDirection); }

void QVMessage::setMsgDirection(QVMessageDirection direction) {
  mLock.write(mDirection, direction);
}

bool QVMessage::isRead() const { return mLock.read(mIsRead); }

void QVMessage::setIsRead(bool read) { mLock.write(mIsRead, read); }

bool QVMessage::isListened() const { return mLock.read(mIsListened); }

void QVMessage::setIsListened(bool listened) { mLock.write(mIsListened, listened); }

bool QVMessage::isReadAcked() const { return mLock.read(mIsReadAcked); }

void QVMessage::setIsReadAcked(bool readAcked) { mLock.write(mIsReadAcked, readAcked); }

bool QVMessage::isDeliverAcked() const { return mLock.read(mIsDeliverAcked); }

void QVMessage::setIsDeliverAcked(bool deliverAcked) { mLock.write(mIsDeliverAcked, deliverAcked); }

bool QVMessage::isNeedGroupAck() const { return mLock.read(mIsNeedGroupAck); }

void QVMessage::setIsNeedGroupAck(bool needGroupAck) { mLock.write(mIsNeedGroupAck, needGroupAck); }

short QVMessage::groupAckCount() const { return mLock.read(mGroupAckCount); }

// Replaces the count instead of adding to it. Reading and then setting takes the lock twice, so
// callers that count up from several threads need their own coordination.
void QVMessage::setGroupAckCount(short count) { mLock.write(mGroupAckCount, count); }

std::string QVMessage::ackContent() const { return mLock.read(mAckContent); }

void QVMessage::setAckContent(std::string content) { mLock.write(mAckContent, content); }

long long QVMessage::timestamp() const { return mLock.read(mTimestamp); }

void QVMessage::setTimestamp(long long timestamp) { mLock.write(mTimestamp, timestamp); }

long long QVMessage::localTime() const { return mLock.read(mLocalTime); }

void QVMessage::setLocalTime(long long localTime) { mLock.write(mLocalTime, localTime); }

// Relaxed order is enough for a lone number, but seeing a new progress value says nothing about
// whether other fields are up to date.
float QVMessage::getProgress() const { return mProgress.load(std::memory_order_relaxed); }

void QVMessage::setProgress(float progress) {
  mProgress.store(progress, std::memory_order_relaxed);
}

std::shared_ptr<QVCallback> QVMessage::callback() const { return mLock.read(mCallback); }

void QVMessage::setCallback(std::shared_ptr<QVCallback> callback) {
  mLock.write(mCallback, callback);
}

void QVMessage::releaseCallback(const std::shared_ptr<QVCallback>& callback) {
  // A null argument would otherwise compare equal to an empty mCallback.
  if (!callback) return;
  // Declared outside the locked block, so the message's reference is dropped only after the lock
  // is released, and no callback destructor runs under it from here.
  std::shared_ptr<QVCallback> released;
  {
    Lock lock(mLock.mutex());
    // Compared and taken under one lock, so a callback set meanwhile by another thread is not
    // lost. Moving from mCallback leaves it null.
    if (mCallback == callback) released = std::move(mCallback);
  }
}

QVMessage::Bodies QVMessage::bodies() const { return mLock.read(mBodies); }

void QVMessage::addBody(const std::shared_ptr<QVMessageBody>& body) {
  if (!body) return;
  // Appending may reallocate the vector, so it must not overlap with the copy made in bodies().
  Lock lock(mLock.mutex());
  mBodies.push_back(body);
}

void QVMessage::clearBodies() {
  Lock lock(mLock.mutex());
  // Lists handed out earlier by bodies() keep their bodies alive through shared ownership.
  mBodies.clear();
}

void QVMessage::removeAttribute(const std::string& key) {
  Lock lock(mLock.mutex());
  // Erasing an absent key does nothing. A value already fetched by getAttribute or ext() stays
  // valid, as it is shared.
  mExt.erase(key);
}

void QVMessage::clearAttributes() {
  Lock lock(mLock.mutex());
  mExt.clear();
}

QVMessage::Attributes QVMessage::ext() const { return mLock.read(mExt); }

}  // namespace quorvex

/*
 * Keeps a conversation's cached messages in a map sorted by IdOrder and serves them as slices from
 * an index to the newest end. The comparison works on the digits as text, so no id is ever
 * converted to an integer. Accessors take the object's lock and reach the map inside it; the slice
 * also holds the map's own lock while it walks and erases, and clearing uses that one alone.
 */
#include "QVRoamingMessageObject.h"

#include <algorithm>
#include <iterator>

namespace quorvex {

namespace {

// Only plain digits count: an empty id or one with a sign, such as "-5", is ordered as text.
bool isNumber(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The digits without leading zeros ("0" stays "0").
std::string significant(const std::string& digits) {
  // "007" gives "7", and "000", where no other digit is found, gives "0".
  const std::string::size_type first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace

bool QVRoamingMessageObject::IdOrder::operator()(const std::string& left,
                                                 const std::string& right) const {
  const bool leftNumber = isNumber(left);
  const bool rightNumber = isNumber(right);
  if (leftNumber != rightNumber) return leftNumber;
  if (!leftNumber) return left < right;
  const std::string a = significant(left);
  const std::string b = significant(right);
  // Without leading zeros the longer number is the larger, so "999" comes before "1000". At equal
  // length, text order is numeric order.
  if (a.size() != b.size()) return a.size() < b.size();
  if (a != b) return a < b;
  // One value written two ways ("01", "1"): still two ids.
  return left < right;
}

QVRoamingMessageObject::~QVRoamingMessageObject() { clearAllMessage(); }

void QVRoamingMessageObject::insertMessage(std::shared_ptr<QVMessage> message) {
  if (!message) return;
  const std::string id = message->msgId();
  if (id.empty()) return;
  Lock lock(mLock);
  mMessages.insert({id, std::move(message)});
}

int QVRoamingMessageObject::getMessageCount() const {
  Lock lock(mLock);
  return static_cast<int>(mMessages.size());
}

QVRoamingMessageObject::Messages QVRoamingMessageObject::getMessagesAfterIndex(int index,
                                                                              bool remove) {
  Lock lock(mLock);
  Messages found;
  synchronize(mMessages, [&] {
    const int count = static_cast<int>(mMessages.size());
    auto from = mMessages.begin();
    // The index is clamped to the range 0 to count, since advancing past the end is undefined: -3
    // starts at the oldest message, and 25 in a cache of 20 returns nothing.
    std::advance(from, std::min(std::max(index, 0), count));
    for (auto entry = from; entry != mMessages.end(); ++entry) found.push_back(entry->second);
    if (!remove || from == mMessages.end()) return;
    // With 50 messages and index 30, positions 30 to 49 are returned and 31 to 49 erased, which
    // leaves 31 cached.
    for (auto entry = std::next(from); entry != mMessages.end();) entry = mMessages.erase(entry);
  });
  return found;
}

bool QVRoamingMessageObject::isBeginWithMessageId(const std::string& msgId) const {
  Lock lock(mLock);
  // The map ascends by id, so its last entry is the newest; "begin" and "first" count from that
  // end.
  return !mMessages.empty() && mMessages.get().rbegin()->first == msgId;
}

std::string QVRoamingMessageObject::getFirstMessageId() const {
  Lock lock(mLock);
  return mMessages.empty() ? std::string() : mMessages.get().rbegin()->first;
}

void QVRoamingMessageObject::deleteMessage(const std::string& msgId) {
  Lock lock(mLock);
  mMessages.erase(msgId);
}

// The message map has a lock of its own, so emptying it needs no other.
void QVRoamingMessageObject::clearAllMessage() { mMessages.clear(); }

std::string QVRoamingMessageObject::getRoamingKey() const {
  Lock lock(mLock);
  return mRoamingKey;
}

void QVRoamingMessageObject::setRoamingKey(const std::string& key) {
  Lock lock(mLock);
  mRoamingKey = key;
}

bool QVRoamingMessageObject::getIsLast() const {
  Lock lock(mLock);
  return mIsLast;
}

void QVRoamingMessageObject::setIsLast(bool isLast) {
  Lock lock(mLock);
  mIsLast = isLast;
}

bool QVRoamingMessageObject::getIsRoaming() const {
  Lock lock(mLock);
  return mIsRoaming;
}

void QVRoamingMessageObject::setIsRoaming(bool isRoaming) {
  Lock lock(mLock);
  mIsRoaming = isRoaming;
}

bool QVRoamingMessageObject::beginRoaming() {
  Lock lock(mLock);
  if (mIsRoaming) return false;
  mIsRoaming = true;
  return true;
}

}  // namespace quorvex

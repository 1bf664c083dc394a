// The history cache of one conversation: the messages history answers have brought and that
// no page has served yet, the server's key to the next older page, whether the server has
// said there is nothing older, and whether a history fetch of the conversation is running.
// Pages are served newest first from the high end of the cache.
//
//   auto cache = std::make_shared<QVRoamingMessageObject>();
//   cache->insertMessage(message);                    // one per message of a history page
//   const auto newest = cache->getMessagesAfterIndex(cache->getMessageCount() - 20, true);
//
// Messages are ordered by the numeric value of their ids (decimal text of 64-bit numbers),
// so "1000" follows "999"; an id that is not a number sorts after every number, by its text.
// Inserting an id already present keeps the message first cached under it.
//
// Ownership: held by shared pointer, by the chat manager's map of caches and by a running
// fetch. Destruction empties the messages.
//
// Threads: every operation may be called from any thread (the connection thread fills the
// cache while a caller's thread waits for the answer and then serves it); each takes the
// cache's own recursive lock. beginRoaming() tests and sets the running flag in one step.
#ifndef QUORVEX_QVROAMINGMESSAGEOBJECT_H
#define QUORVEX_QVROAMINGMESSAGEOBJECT_H

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVMessage.h"
#include "qvstl.h"

namespace quorvex {

class QVRoamingMessageObject {
 public:
  using Messages = std::vector<std::shared_ptr<QVMessage>>;

  // Orders message ids by numeric value (see above); a strict weak order over all texts.
  struct IdOrder {
    bool operator()(const std::string& left, const std::string& right) const;
  };

  QVRoamingMessageObject() = default;
  ~QVRoamingMessageObject();
  QVRoamingMessageObject(const QVRoamingMessageObject&) = delete;
  QVRoamingMessageObject& operator=(const QVRoamingMessageObject&) = delete;

  // A null message, or one without an id, is not cached.
  void insertMessage(std::shared_ptr<QVMessage> message);
  int getMessageCount() const;
  // The messages at positions `index` and above (position 0 is the oldest), oldest first;
  // every message for an index below 0. With `remove`, all but the first returned leave the
  // cache: the oldest of them stays as the boundary of the next page.
  Messages getMessagesAfterIndex(int index, bool remove);
  // Whether the newest cached id is `msgId`; false for an empty cache.
  bool isBeginWithMessageId(const std::string& msgId) const;
  // The newest cached id; empty for an empty cache.
  std::string getFirstMessageId() const;
  void deleteMessage(const std::string& msgId);
  void clearAllMessage();

  std::string getRoamingKey() const;
  void setRoamingKey(const std::string& key);
  bool getIsLast() const;
  void setIsLast(bool isLast);
  bool getIsRoaming() const;
  void setIsRoaming(bool isRoaming);
  // Sets the running flag unless it is set already; true when this call set it.
  bool beginRoaming();

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  mutable std::recursive_mutex mLock;
  QVMap<std::string, std::shared_ptr<QVMessage>, IdOrder> mMessages;
  std::string mRoamingKey;
  bool mIsLast = false;
  bool mIsRoaming = false;
};

}  // namespace quorvex

#endif  // QUORVEX_QVROAMINGMESSAGEOBJECT_H

/*
 * Keeps a list of borrowed listener pointers and passes each event to them in order. Every change
 * and every walk holds the list's lock, and the five event methods differ only in the call they
 * hand to the shared walk. A listener may change the list from inside its call, so the lock has to
 * be one that the same thread can take again.
 */
#include "ContactListenerHandler.h"

#include <algorithm>
#include <vector>

#include "QVLog.h"

namespace quorvex {

bool ContactListenerHandler::isRegistered(QVContactListener* listener) const {
  return std::find(mListeners.begin(), mListeners.end(), listener) != mListeners.end();
}

void ContactListenerHandler::registerContactListener(QVContactListener* listener) {
  if (listener == nullptr) return;
  // The check and the insertion share one lock, so two threads registering the same listener
  // cannot both add it.
  synchronize(mListeners, [&] {
    if (isRegistered(listener)) return;
    QVLog::getInstance(0)->getDebugLogStream() << "registerContactListener";
    mListeners.push_back(listener);
  });
}

void ContactListenerHandler::removeContactListener(QVContactListener* listener) {
  synchronize(mListeners, [&] {
    const auto found = std::find(mListeners.begin(), mListeners.end(), listener);
    if (found == mListeners.end()) return;
    QVLog::getInstance(0)->getDebugLogStream() << "removeContactListener";
    mListeners.erase(found);
  });
}

void ContactListenerHandler::notifyEach(const std::function<void(QVContactListener&)>& call) {
  synchronize(mListeners, [&] {
    // Walking the live list would break its iterators when a listener changes it. With A, B and C
    // registered, if A removes B and adds D, this walk calls A and C, and D first hears the next
    // event.
    const std::vector<QVContactListener*> walk = mListeners.get();
    for (QVContactListener* listener : walk) {
      // One removed by an earlier listener of this walk may be gone already.
      if (isRegistered(listener)) call(*listener);
    }
  });
}

void ContactListenerHandler::onContactInvited(std::string userName, std::string reason) {
  notifyEach([&](QVContactListener& listener) { listener.onContactInvited(userName, reason); });
}

void ContactListenerHandler::onContactDeleted(const std::string& userName) {
  notifyEach([&](QVContactListener& listener) { listener.onContactDeleted(userName); });
}

void ContactListenerHandler::onContactAdded(const std::string& userName) {
  notifyEach([&](QVContactListener& listener) { listener.onContactAdded(userName); });
}

void ContactListenerHandler::onContactAgreed(const std::string& userName) {
  notifyEach([&](QVContactListener& listener) { listener.onContactAgreed(userName); });
}

void ContactListenerHandler::onContactRefused(const std::string& userName) {
  notifyEach([&](QVContactListener& listener) { listener.onContactRefused(userName); });
}

}  // namespace quorvex

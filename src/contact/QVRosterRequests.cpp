/*
 * Matches server answers and events to the callers blocked on their contact operations. A caller
 * opens a request, sends it under the returned number, then waits, or abandons it if nothing was
 * sent. Other calls end requests through the shared table mOpen; the first to remove an entry
 * settles it, and later answers find nothing.
 */
#include "QVRosterRequests.h"

#include <algorithm>
#include <climits>

#include "QVError.h"
#include "QVStringUtil.h"

namespace quorvex {

namespace {

// The operations whose only confirmation is the server's answer to their send; the others
// are confirmed by the event the server sends about the user.
bool isConfirmedByAnswer(protocol::RosterOperation operation) {
  return operation == protocol::ADD || operation == protocol::DECLINE;
}

}  // namespace

int QVRosterRequests::open(protocol::RosterOperation operation,
                           const std::vector<std::string>& targets) {
  std::lock_guard<std::mutex> lock(mMutex);
  if (mClosed) return kClosed;
  // After INT_MAX the count restarts at 1 and skips numbers still open: with 1 open, the next
  // request gets 2.
  do {
    mLastNumber = mLastNumber == INT_MAX ? 1 : mLastNumber + 1;
  } while (mOpen.count(mLastNumber) != 0);
  mOpen[mLastNumber] = Request{operation, targets};
  mTracker.prepare(key(mLastNumber));
  return mLastNumber;
}

void QVRosterRequests::abandon(int number) {
  std::lock_guard<std::mutex> lock(mMutex);
  mOpen.erase(number);
  mTracker.discard(key(number));
}

int QVRosterRequests::wait(int number, long ms) {
  int code = QVError::NO_ERROR;
  // Waits without mMutex, because answer(), confirm() and endAll() need it to end this request.
  const QVSemaphoreTracker::Result outcome = mTracker.wait(key(number), code, ms);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Needed after a timeout or a cancel, which leave the entry in the table; end() has already
    // erased it.
    mOpen.erase(number);
  }
  if (outcome != QVSemaphoreTracker::NOTIFIED) return QVError::SERVER_RESPONSE_TIMEOUT;
  return code;
}

void QVRosterRequests::end(int number, int code) {
  mOpen.erase(number);
  mTracker.notify(key(number), code);
}

void QVRosterRequests::answer(int number, int statusCode) {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto found = mOpen.find(number);
  if (found == mOpen.end()) return;
  // A REMOVE of "bob" answered with 0 takes neither branch and stays open for its event.
  if (statusCode != 0) {
    end(number, QVError::SERVER_UNKNOWN_ERROR);
  } else if (isConfirmedByAnswer(found->second.operation) || found->second.targets.empty()) {
    end(number, QVError::NO_ERROR);
  }
}

void QVRosterRequests::confirm(protocol::RosterOperation operation, const std::string& user) {
  if (isConfirmedByAnswer(operation)) return;
  const std::string named = QVStringUtil::canonicalUserName(user);
  const auto isNamed = [&](const std::string& target) {
    return QVStringUtil::canonicalUserName(target) == named;
  };
  std::lock_guard<std::mutex> lock(mMutex);
  // Numbers are collected first because end() erases from mOpen, which would invalidate the loop's
  // iterator.
  std::vector<int> confirmed;
  for (const auto& [number, request] : mOpen) {
    if (request.operation != operation) continue;
    const auto& targets = request.targets;
    if (std::any_of(targets.begin(), targets.end(), isNamed)) confirmed.push_back(number);
  }
  for (const int number : confirmed) end(number, QVError::NO_ERROR);
}

void QVRosterRequests::endAll(int code) {
  std::lock_guard<std::mutex> lock(mMutex);
  std::vector<int> open;
  for (const auto& entry : mOpen) open.push_back(entry.first);
  for (const int number : open) end(number, code);
}

void QVRosterRequests::close() {
  std::lock_guard<std::mutex> lock(mMutex);
  mClosed = true;
  // Entries stay in the table here; wait() erases its own on return.
  for (const auto& entry : mOpen) mTracker.cancel(key(entry.first));
}

}  // namespace quorvex

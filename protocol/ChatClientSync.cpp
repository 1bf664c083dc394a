// The chat client once logged in: frames written for the managers' requests, tracked
// answers, queue synchronisation, the dispatch of received metas by namespace, the
// interaction time and the handler lists.
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "ChatClient.h"
#include "MSync.h"
#include "MUCMeta.h"
#include "Message.h"
#include "MetaQueue.h"
#include "MutexGuard.h"
#include "Notice.h"
#include "RosterMeta.h"
#include "Statistics.h"
#include "SyncDL.h"
#include "SyncUL.h"
#include "UnreadDL.h"
#include "UnreadUL.h"

namespace quorvex {
namespace protocol {

namespace {

// Turns requests into frames and incoming answers into handler calls. A request is wrapped in an
// MSync envelope and leaves through writeFrame; a send with a handler is first recorded in
// mTracking, where handleSync finds it by meta id when the answer comes. A sync answer without a
// meta id is a page of a queue: dispatchMetas hands out its metas, and only a page the chat
// handlers kept is followed by the request for the next key, which acknowledges it. The sync maps
// under mSyncLock suppress repeated starts, remember notices that arrive during a running sync and
// plan a new start after a page that was not kept.
const char* const kOwnCommandPrefixes[] = {"quorvex::", "qv_"};

// An action of the system's own command messages: one of the prefixes and more after it.
bool isOwnCommand(const std::string& action) {
  for (const char* prefix : kOwnCommandPrefixes) {
    const std::string start(prefix);
    // The bare prefix does not count: "qv_" is false, "qv_x" is true.
    if (action.size() > start.size() && action.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

const char* describe(MSync::WriteStatus status) {
  switch (status) {
    case MSync::WriteStatus::Written: return "written";
    case MSync::WriteStatus::NoEnvelope: return "no envelope";
    case MSync::WriteStatus::EncryptionFailed: return "encryption failed";
    case MSync::WriteStatus::TooLarge: return "too large";
  }
  return "unknown";
}

// Null is ignored, but a duplicate is not: an entry added twice is in the list twice and is called
// twice for each event.
template <class Pointer>
void addTo(util::Mutex& lock, std::list<Pointer*>& list, Pointer* entry) {
  if (!entry) return;
  util::MutexGuard guard(lock);
  list.push_back(entry);
}

// Takes out every occurrence, so one removal undoes repeated registrations. It waits for the
// list's lock, which the notify methods hold while they call handlers; once it returns, no call
// from another thread is still running in the entry.
template <class Pointer>
void removeFrom(util::Mutex& lock, std::list<Pointer*>& list, Pointer* entry) {
  if (!entry) return;
  util::MutexGuard guard(lock);
  list.remove(entry);
}

}  // namespace

Provision::CompressType ChatClient::senderCompressType() const {
  return static_cast<Provision::CompressType>(mCompressType.load());
}

// The way out for the sends, pings and queue requests below. The encryption type is set here,
// inside the SendScope, and not by the callers, so it is the one in force when the frame is
// written.
bool ChatClient::writeFrame(MSync& envelope, BaseNode& body, LogLevel level) {
  SendScope scope(*this);
  envelope.setEncryptType(effectiveEncryptType());
  return writeEnvelope(envelope, body, level);
}

// Serialises with the envelope's settings as they stand, so the encryption type must already be
// set. False means the frame could not be built, there is no connection, or the connection did not
// take it.
bool ChatClient::writeEnvelope(MSync& envelope, BaseNode& body, LogLevel level) {
  // The dump costs more than the frame: built only for a log that keeps it.
  if (mLog.willLog(level, LogAreaClient)) {
    mLog.log(level, LogAreaClient,
             "SEND:\n" + envelope.debugStringWithPayload(body.toString()) + "\n");
  }
  MSync::WriteStatus status = MSync::WriteStatus::Written;
  const std::string frame = envelope.serialize2String(mCompressor.get(), mCrypto, &status);
  // An empty frame is the sign of failure; status only supplies the reason for the log.
  if (frame.empty()) {
    logWarning(std::string("ChatClient: frame not written: ") + describe(status));
    return false;
  }
  return mConnection && mConnection->send(frame, false);
}

bool ChatClient::send(Meta& meta, SyncTrackHandler* handler, int tag, bool oneShot) {
  SyncUL upload(meta);
  return sendTracked(meta, upload, handler, tag, oneShot);
}

// Carries a meta and a queue position in one frame. It neither consults nor updates
// mSyncingQueues, so it is not suppressed as a start from syncQueue can be.
bool ChatClient::send(Meta& meta, unsigned long long key, unsigned long long lastFullRoamKey,
                      SyncTrackHandler* handler, int tag, bool oneShot) {
  SyncUL upload(meta, meta.to(), key, lastFullRoamKey);
  return sendTracked(meta, upload, handler, tag, oneShot);
}

// The order is track, write, then untrack on failure. With a null handler nothing is recorded, and
// the answer is dropped in notifySyncHandler.
bool ChatClient::sendTracked(Meta& meta, SyncUL& upload, SyncTrackHandler* handler, int tag,
                             bool oneShot) {
  // The record exists before the frame leaves, so the fastest answer finds it.
  if (handler) track(meta.metaId(), TrackStruct{handler, tag, oneShot});
  MSync envelope(upload, mDeviceId, senderCompressType());
  const bool written = writeFrame(envelope, upload, LogLevelDebug);
  // No answer comes for a frame that never left.
  if (!written && handler) untrack(meta.metaId(), handler);
  // Runs whether or not the frame was written: the attempt itself counts as interaction.
  updateInteractTime();
  return written;
}

bool ChatClient::rosterOp(const std::vector<JID>& targets, RosterOperation operation,
                          std::string reason, SyncTrackHandler* handler, int tag,
                          bool biDirection, bool oneShot) {
  auto* body = new RosterBody();
  // The cast relies on RosterOperation and RosterBody::Operation giving the same numbers to the
  // same operations; notifyRosterEvent casts the other way. Change both enums together.
  body->setOperation(static_cast<RosterBody::Operation>(operation));
  body->setReasone(std::move(reason));
  body->setBiDirection(biDirection);
  RosterMeta meta(targets, body);
  return send(meta, handler, tag, oneShot);
}

// A ping is an empty unread request. Its answer arrives in handleUnread, where a list without
// queues is taken as the pong.
bool ChatClient::sendPing() {
  logDebug("sendPing");
  UnreadUL ping;
  MSync envelope(ping, mDeviceId, senderCompressType());
  return writeFrame(envelope, ping, LogLevelDebug);
}

// Key 0 asks for the start of the queue and may be suppressed; any other key continues a running
// sync and always goes out.
bool ChatClient::syncQueue(const JID& queue, unsigned long long key) {
  return requestQueue(queue, key, false);
}

// Decides under mSyncLock and writes after releasing it. False means either that the start was
// suppressed or that the frame was not written.
bool ChatClient::requestQueue(const JID& queue, unsigned long long key, bool noticed) {
  const std::string name = queue.bare();
  const long long at = now();
  {
    util::MutexGuard guard(mSyncLock);
    // Suppression ends by time, so a sync whose answer never comes does not block its queue for
    // good. After a request marked at second 1000, a start is held back while now() is below 1000
    // + kQueueResyncSeconds and goes out from that second on. Continuations refresh the mark too,
    // so the window runs from the latest request, not from the first.
    const auto entry = mSyncingQueues.find(name);
    if (entry != mSyncingQueues.end() && key == 0 && at - entry->second < kQueueResyncSeconds) {
      // The running start's pages may leave out what the notice announced.
      if (noticed) mNoticedQueues.insert(name);
      return false;
    }
    markRequested(name, key, at);
  }
  return writeQueueRequest(queue, key);
}

// The caller must hold mSyncLock; both callers mark the queue before they write, so a notice
// handled meanwhile already sees the request as running.
void ChatClient::markRequested(const std::string& name, unsigned long long key, long long at) {
  mSyncingQueues[name] = at;
  // A start that goes out covers every notice before it.
  if (key == 0) mNoticedQueues.erase(name);
}

bool ChatClient::writeQueueRequest(const JID& queue, unsigned long long key) {
  SyncUL request(queue, key);
  MSync envelope(request, mDeviceId, senderCompressType());
  // Dumped at error level, unlike the debug level of sends and pings.
  return writeFrame(envelope, request, LogLevelError);
}

// Only records the start; sendPlannedStarts writes it later. The plan is keyed by the bare name,
// so a queue has at most one.
void ChatClient::planQueueStart(const JID& queue) {
  const std::string name = queue.bare();
  if (name.empty()) {
    logError("ChatClient::handleSync: a page was not kept; it names no queue to ask for again");
    return;
  }
  const long long delayMs = mPageRetryDelayMs.load();
  {
    util::MutexGuard guard(mSyncLock);
    // A second failure before the start went out replaces the plan and counts the delay anew. The
    // steady clock keeps the due time unaffected by changes of the system time.
    mPlannedStarts.insert_or_assign(
        name, PlannedStart{queue, std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(delayMs)});
  }
  logError("ChatClient::handleSync: a page of " + name + " was not kept, not acknowledged; " +
           "the queue is asked for again in " + std::to_string(delayMs) + " ms");
}

// Does not wait: a plan goes out at the first call at or after its due time. Due queues are
// collected and marked under the lock, then written without it.
void ChatClient::sendPlannedStarts() {
  std::vector<JID> due;
  {
    util::MutexGuard guard(mSyncLock);
    if (mPlannedStarts.empty()) return;
    // Two clocks are needed: due times are steady-clock points, while mSyncingQueues holds the
    // seconds of now().
    const auto at = std::chrono::steady_clock::now();
    const long long seconds = now();
    for (auto it = mPlannedStarts.begin(); it != mPlannedStarts.end();) {
      if (it->second.due > at) {
        ++it;
        continue;
      }
      due.push_back(it->second.queue);
      // Must come before the erase, which invalidates it. Marking the start lets requestQueue
      // suppress further starts right after this one.
      markRequested(it->first, 0, seconds);
      it = mPlannedStarts.erase(it);
    }
  }
  // Not suppressed: the start that brought the page may be less than a suppression ago.
  for (const JID& queue : due) writeQueueRequest(queue, 0);
}

// A new record for the same meta id replaces the old one. Beyond kMaxTrackedSends, one older
// one-shot record is dropped, the first in the map's order; its handler is not told. The new
// record and the lasting ones are passed over, so the map can exceed the limit when it holds
// nothing else.
void ChatClient::track(unsigned long long metaId, const TrackStruct& record) {
  util::MutexGuard guard(mTrackLock);
  mTracking[metaId] = record;
  if (mTracking.size() <= kMaxTrackedSends) return;
  for (auto it = mTracking.begin(); it != mTracking.end(); ++it) {
    if (!it->second.oneShot || it->first == metaId) continue;
    logWarning("ChatClient: " + std::to_string(kMaxTrackedSends) +
               " sends tracked, the record of meta " + std::to_string(it->first) + " dropped");
    mTracking.erase(it);
    return;
  }
}

void ChatClient::untrack(unsigned long long metaId, SyncTrackHandler* handler) {
  util::MutexGuard guard(mTrackLock);
  const auto record = mTracking.find(metaId);
  // The handler is compared as well, so a record that another handler has since put under this id
  // stays.
  if (record != mTracking.end() && record->second.handler == handler) mTracking.erase(record);
}

// Forgets every send the handler still waits for. As notifySyncHandler holds mTrackLock during its
// call, this waits for a call running on another thread; afterwards the handler can be destroyed.
void ChatClient::removeSyncHandler(SyncTrackHandler* handler) {
  util::MutexGuard guard(mTrackLock);
  for (auto it = mTracking.begin(); it != mTracking.end();) {
    it = it->second.handler == handler ? mTracking.erase(it) : std::next(it);
  }
}

// Calls the handler with mTrackLock held. A handler that sends from inside its call comes back to
// track() on the same thread, so this depends on the lock being re-entrant.
void ChatClient::notifySyncHandler(const SyncDL& answer) {
  util::MutexGuard guard(mTrackLock);
  const auto found = mTracking.find(answer.metaId());
  if (found == mTracking.end()) return;
  // A copy, because the handler may add or drop records during its call and so invalidate found.
  const TrackStruct record = found->second;
  // A negative tag means no tag was given and selects the overload without one; tag 0 is a real
  // tag.
  if (record.tag >= 0) {
    record.handler->handleSync(answer, record.tag);
  } else {
    record.handler->handleSync(answer);
  }
  if (!record.oneShot) return;
  // Looked up again: the handler may have sent from inside its call.
  const auto again = mTracking.find(answer.metaId());
  if (again != mTracking.end() && again->second.handler == record.handler) mTracking.erase(again);
}

// A non-zero meta id marks the answer to a send, and nothing else in such an answer is looked at.
// Otherwise it is a queue page: dispatch it, then either plan a new start or acknowledge it by
// asking for the next key.
void ChatClient::handleSync(const SyncDL& answer) {
  logDebug("ChatClient::handleSync begin");
  if (answer.metaId() != 0) {
    notifySyncHandler(answer);
    logDebug("ChatClient::handleSync complete: response");
    return;
  }
  const bool kept = answer.metaSize() == 0 || dispatchMetas(answer);
  const JID queue(answer.queue());
  // Has to be checked before kept: dispatchMetas also returns true for a page that a logout cut
  // short, and that page must not be acknowledged.
  if (!takesFrames()) {
    // The session ended while the page was handled: the rest of it reached no handler, and
    // the page stays unacknowledged, for its user's next login to bring again.
    logWarning("ChatClient::handleSync: the session ended during a page of " + queue.bare() +
               "; the rest of it is dropped, the page not acknowledged");
    return;
  }
  if (!kept) {
    // Its continuation would tell the server the page is stored: the queue stays being
    // synchronised, and its start brings the page again.
    planQueueStart(queue);
    logDebug("ChatClient::handleSync complete: page not kept");
    return;
  }
  {
    util::MutexGuard guard(mSyncLock);
    mPlannedStarts.erase(queue.bare());
  }
  bool noticedMeanwhile = false;
  if (answer.isLast()) {
    util::MutexGuard guard(mSyncLock);
    // The mark goes before the start below is requested; with the mark still there, requestQueue
    // would suppress that start and the noticed messages would wait for a later sync.
    mSyncingQueues.erase(queue.bare());
    noticedMeanwhile = mNoticedQueues.erase(queue.bare()) > 0;
  }
  if (noticedMeanwhile) syncQueue(queue, 0);
  // Applies to a last page too: with a next key it still needs this request, as that is what tells
  // the server the page is stored.
  if (answer.nextKey() != 0) syncQueue(queue, answer.nextKey());
  logDebug("ChatClient::handleSync complete");
}

// Non-chat metas are handed out at once, in page order; chat metas are collected and delivered as
// one list at the end, so only they decide whether the page is kept. Example: a page holds MUC
// meta 7 and chat meta 8, and 8 cannot be stored. Id 7 is remembered; when the page comes again, 7
// is skipped and 8 is delivered, and once 8 is stored, 7 is forgotten.
bool ChatClient::dispatchMetas(const SyncDL& answer) {
  const std::set<unsigned long long> before = dispatchedBefore(answer);
  std::vector<unsigned long long> dispatched;
  std::vector<unsigned long long> skipped;
  // Owns the messages until the handlers have returned; they receive raw pointers that are invalid
  // after this method.
  std::vector<std::unique_ptr<Message>> owned;
  for (int i = 0; i < answer.metaSize(); ++i) {
    // A logout began meanwhile: what is left of the page is the ended session's, as every
    // frame read after it.
    if (!takesFrames()) break;
    const pb::Meta& meta = answer.meta(i);
    // A meta without a namespace is passed over and does not make the page count as unkept.
    if (!meta.has_ns()) continue;
    // The chat handlers tell the chat metas of an earlier delivery themselves.
    if (meta.ns() != pb::Meta_NameSpace_CHAT) {
      if (before.count(meta.id()) > 0) {
        skipped.push_back(meta.id());
        continue;
      }
      dispatched.push_back(meta.id());
    }
    switch (meta.ns()) {
      case pb::Meta_NameSpace_STATISTIC: {
        const Statistics statistics(meta);
        // A report carries group read acknowledgements in its location text; the other operations
        // concern the user's session.
        if (statistics.operation() == StatisticsBody::REPORT) {
          notifyGroupAckEvent(statistics.getLocation());
        } else {
          handleStatistic(statistics.operation());
        }
        break;
      }
      case pb::Meta_NameSpace_CHAT:
        owned.push_back(std::make_unique<Message>(meta));
        break;
      case pb::Meta_NameSpace_MUC: {
        MUCMeta muc(meta);
        notifyMucEvent(muc);
        updateInteractTime();
        break;
      }
      case pb::Meta_NameSpace_ROSTER: {
        RosterMeta roster(meta);
        notifyRosterEvent(roster);
        updateInteractTime();
        break;
      }
      default:
        break;
    }
  }
  bool kept = true;
  // Asked again, because the loop may have stopped at an ended session with chat messages already
  // collected; those must not reach the handlers.
  if (!owned.empty() && takesFrames()) {
    std::vector<Message*> messages;
    for (const auto& message : owned) messages.push_back(message.get());
    kept = notifyChatEvent(messages);
  }
  // For a kept page the skipped ids have served their purpose and are erased. For an unkept one
  // the newly dispatched ids are added; those skipped this time are still in the set.
  noteDispatched(kept, kept ? skipped : dispatched);
  return kept;
}

// Returns a copy, so mSyncLock is not held while dispatchMetas calls handlers. Usually no page is
// outstanding and the metas are not scanned.
std::set<unsigned long long> ChatClient::dispatchedBefore(const SyncDL& answer) {
  std::set<unsigned long long> found;
  util::MutexGuard guard(mSyncLock);
  if (mDispatchedOfUnkeptPages.empty()) return found;
  for (int i = 0; i < answer.metaSize(); ++i) {
    const unsigned long long id = answer.meta(i).id();
    if (mDispatchedOfUnkeptPages.count(id) > 0) found.insert(id);
  }
  return found;
}

void ChatClient::noteDispatched(bool kept, const std::vector<unsigned long long>& ids) {
  util::MutexGuard guard(mSyncLock);
  for (const unsigned long long id : ids) {
    if (kept) {
      mDispatchedOfUnkeptPages.erase(id);
    } else if (id != 0) {
      // Without an id a meta cannot be told again: it is dispatched again.
      mDispatchedOfUnkeptPages.insert(id);
    }
  }
}

// Each of the four account events ends the connection with its own error; any other operation is
// only logged.
void ChatClient::handleStatistic(int operation) {
  logWarning("ChatClient::handleStatistic begin");
  switch (operation) {
    case StatisticsBody::USER_REMOVED:
      disconnect(ConnUserRemoved);
      break;
    case StatisticsBody::USER_LOGIN_ANOTHER_DEVICE:
      disconnect(ConnUserLoginAnotherDevice);
      break;
    case StatisticsBody::USER_PASSWORD_CHANGED:
      disconnect(ConnUserPasswordChanged);
      break;
    case StatisticsBody::USER_KICKED_BY_OTHER_DEVICE:
      disconnect(ConnUserKickedByOtherDevice);
      break;
    default:
      break;
  }
  logWarning("ChatClient::handleStatistic complete");
}

void ChatClient::notifyGroupAckEvent(const std::string& text) {
  logDebug("ChatClient::notifyGroupAckEvent begin");
  {
    util::MutexGuard guard(mHandlerLock);
    for (ChatHandler* handler : mChatHandlers) handler->handleGroupReadAckStr(text);
  }
  logDebug("ChatClient::notifyGroupAckEvent complete");
}

// Every handler gets the list, and a single false makes the whole page unkept, so handlers that
// did keep it see it again.
bool ChatClient::notifyChatEvent(const std::vector<Message*>& messages) {
  logDebug("ChatClient::notifyChatEvent begin");
  if (shouldUpdateInteractTime(messages)) updateInteractTime();
  bool kept = true;
  {
    util::MutexGuard guard(mHandlerLock);
    for (ChatHandler* handler : mChatHandlers) {
      // The call stands to the left of &&, so an earlier false does not keep the later handlers
      // from getting the messages.
      kept = handler->handleMessageList(messages, false, "") && kept;
    }
  }
  logDebug("ChatClient::notifyChatEvent complete");
  return kept;
}

// A lone command message of the system's own does not count as the user being active.
bool ChatClient::shouldUpdateInteractTime(const std::vector<Message*>& messages) const {
  // Only a list of exactly one message can be left out; two system commands arriving together
  // count as activity.
  if (messages.size() != 1) return true;
  const MessageBody* body = messages.front()->messageBody();
  // A message whose payload did not decode cannot be recognised as a command, so it counts.
  if (!body) return true;
  if (body->type() == MessageBody::READ_ACK || body->type() == MessageBody::DELIVER_ACK) {
    return true;
  }
  for (const MessageBodyContent* content : body->contents()) {
    if (content->type() == MessageBodyContent::COMMAND && isOwnCommand(content->action())) {
      return false;
    }
  }
  return true;
}

// True for the same user name with a different, non-empty resource. For user ann logged in as
// "phone", ann with "tablet" is true; ann with "phone", ann without a resource and bob with
// "tablet" are false.
bool ChatClient::isOwnOtherDevice(const JID& jid) const {
  return !jid.userName().empty() && jid.userName() == mUserJid.userName() &&
         !jid.clientResource().empty() && jid.clientResource() != mProvision.resource();
}

// An event goes either to the multi-device handlers or to the roster handlers, never to both. With
// no recipient or several, it goes to the roster handlers.
void ChatClient::notifyRosterEvent(RosterMeta& meta) {
  RosterBody* body = meta.rosterBody();
  if (!body) return;
  const std::string heading =
      body->status() ? "RosterEvent: status code: " + std::to_string(body->status()->statusCode()) +
                           "\n"
                     : std::string("RosterEvent: \n");
  logWarning(heading + body->toString());
  const auto operation = static_cast<RosterOperation>(body->operation());
  const JID from = body->from();
  const std::vector<JID>& to = body->to();
  // The one recipient tells whether the user did this on another device.
  if (to.size() == 1 && isOwnOtherDevice(to.front())) {
    util::MutexGuard guard(mMultiDevicesLock);
    for (MultiDevicesEventHandler* handler : mMultiDevicesHandlers) {
      handler->handleMultiDevicesContactEvent(operation, from.userName(), body->rosterVersion());
    }
  } else {
    util::MutexGuard guard(mHandlerLock);
    for (RosterEventHandler* handler : mRosterHandlers) {
      handler->handleRosterEvent(operation, from, body->reason(), body->rosterVersion());
    }
  }
  logWarning("ChatClient::notifyRosterEvent complete");
}

void ChatClient::notifyMucEvent(MUCMeta& meta) {
  logWarning("ChatClient::notifyMucEvent begin");
  MUCBody* body = meta.body();
  if (!body) {
    logWarning("ChatClient::notifyMucEvent complete: invalid body");
    return;
  }
  // For a group operation the sender tells whether the user did it on another device.
  if (isOwnOtherDevice(body->from())) {
    const auto operation = static_cast<MUCBody::Operation>(body->operation());
    const std::string group = body->mucJid().userName();
    util::MutexGuard guard(mMultiDevicesLock);
    for (MultiDevicesEventHandler* handler : mMultiDevicesHandlers) {
      handler->handleMultiDevicesGroupEvent(operation, group, body->tos());
    }
  } else {
    util::MutexGuard guard(mHandlerLock);
    for (MucEventHandler* handler : mMucHandlers) handler->handleMUCOperation(*body);
  }
  logWarning("ChatClient::notifyMucEvent complete");
}

void ChatClient::handleUnread(const UnreadDL& answer) {
  const Status* status = answer.status();
  if (status && status->statusCode() != 0) {
    // Code 5 is the only non-zero status acted on: it still counts as a pong, then goes to
    // notifyOnRedirect. After any non-zero status the queue list is ignored.
    if (status->statusCode() == 5) {
      if (mConnectedNotified) notifyOnPong();
      notifyOnRedirect(*status);
    }
    return;
  }
  if (answer.queueCount() > 0) {
    for (int i = 0; i < answer.queueCount(); ++i) {
      // Asked before each queue, since the connection can go away between two requests; the
      // remaining queues are then left and no pong is reported.
      if (!mConnection || mConnection->state() != ConnectionBase::StateConnected) return;
      const MetaQueue entry(answer.queue(i));
      syncQueue(entry.queue(), 0);
    }
    if (mConnectedNotified) notifyOnPong();
    return;
  }
  logWarning("NO unread queue, an response for ping?");
  if (mConnectedNotified) notifyOnPong();
}

// Passes noticed as true, so a notice that falls into a running sync is remembered and leads to a
// new start after the last page, instead of being lost to the suppression.
void ChatClient::handleNotice(const Notice& notice) { requestQueue(notice.queue(), 0, true); }

void ChatClient::updateInteractTime() {
  const long long at = now();
  util::MutexGuard guard(mInteractLock);
  mLastInteraction = at;
  mInteracted = true;
}

// True when there was no interaction yet or more than the given seconds have passed. With the last
// one at 100 and seconds 30, it is false at 130 and true at 131.
bool ChatClient::hasFreeForSeconds(int seconds) {
  const long long at = now();
  util::MutexGuard guard(mInteractLock);
  return !mInteracted || at - mLastInteraction > seconds;
}

void ChatClient::notifyConferenceEvent(Conference&) {}

// Connection listeners share mHandlerLock with the chat, roster and MUC handlers, so registering
// waits while any of those lists is being called from another thread.
void ChatClient::registerConnectionListener(ConnectionListener* listener) {
  addTo(mHandlerLock, mConnectionListeners, listener);
}

void ChatClient::removeConnectionListener(ConnectionListener* listener) {
  removeFrom(mHandlerLock, mConnectionListeners, listener);
}

void ChatClient::registerChatHandler(ChatHandler* handler) {
  addTo(mHandlerLock, mChatHandlers, handler);
}

void ChatClient::removeChatHandler(ChatHandler* handler) {
  removeFrom(mHandlerLock, mChatHandlers, handler);
}

void ChatClient::registerRosterHandler(RosterEventHandler* handler) {
  addTo(mHandlerLock, mRosterHandlers, handler);
}

void ChatClient::removeRosterHandler(RosterEventHandler* handler) {
  removeFrom(mHandlerLock, mRosterHandlers, handler);
}

void ChatClient::registerMucHandler(MucEventHandler* handler) {
  addTo(mHandlerLock, mMucHandlers, handler);
}

void ChatClient::removeMucHandler(MucEventHandler* handler) {
  removeFrom(mHandlerLock, mMucHandlers, handler);
}

// Call handlers have a lock of their own, so changing this list does not wait for a chat, roster
// or MUC dispatch.
void ChatClient::registerCallHandler(CallEventHandler* handler) {
  addTo(mCallHandlerLock, mCallHandlers, handler);
}

void ChatClient::removeCallHandler(CallEventHandler* handler) {
  removeFrom(mCallHandlerLock, mCallHandlers, handler);
}

// Guarded by mMultiDevicesLock, which the roster and MUC notifications hold while they report the
// user's actions on another device.
void ChatClient::registerMultiDevicesHandler(MultiDevicesEventHandler* handler) {
  addTo(mMultiDevicesLock, mMultiDevicesHandlers, handler);
}

void ChatClient::removeMultiDevicesHandler(MultiDevicesEventHandler* handler) {
  removeFrom(mMultiDevicesLock, mMultiDevicesHandlers, handler);
}

}  // namespace protocol
}  // namespace quorvex

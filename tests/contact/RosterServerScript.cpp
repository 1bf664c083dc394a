/*
 * Answers roster uploads in place of a real server, with an acknowledgement and, for some
 * operations, events that confirm them. The connection handler and the test share one State behind
 * a mutex, so the answer can be changed while connections are running. An upload is answered at
 * once or, after hold(), queued until releaseHeld() sends it through the same answerTo(). The
 * static functions only read the frames that a server has recorded.
 */
#include "RosterServerScript.h"

#include <utility>

#include "FakeWire.h"

namespace quorvex {
namespace test {

namespace {

bool isRosterUpload(const ReceivedFrame& frame) {
  return frame.isMetaUpload() && frame.sync->meta().ns() == pb::Meta_NameSpace_ROSTER;
}

// Other operations get the acknowledgement alone, even when the answer asks for a confirmation.
bool confirmedByEvent(pb::RosterBody_Operation operation) {
  return operation == pb::RosterBody::REMOVE || operation == pb::RosterBody::ACCEPT ||
         operation == pb::RosterBody::BAN || operation == pb::RosterBody::ALLOW;
}

}  // namespace

RosterServerScript::RosterServerScript() : mState(std::make_shared<State>()) {}

ConnectionScript RosterServerScript::script() const {
  // The handler captures the shared state and not this object, so it stays valid if the script
  // object goes first.
  std::shared_ptr<State> state = mState;
  return ConnectionScript().inspect([state](FakeServerConnection& connection,
                                            const ReceivedFrame& frame) {
    if (!isRosterUpload(frame)) return false;
    {
      // The lock must end with this block: answerTo() takes the same mutex, which is not
      // recursive.
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->holding) {
        state->held.push_back({connection.index(), connection.userName(), frame});
        return true;
      }
    }
    connection.send(answerTo(*state, frame, connection.userName()), frame);
    return true;
  });
}

Replies RosterServerScript::answerTo(State& state, const ReceivedFrame& frame,
                                     const std::string& user) {
  pb::RosterBody body;
  body.ParseFromString(frame.sync->meta().payload());
  std::lock_guard<std::mutex> lock(state.mutex);
  const Answer answer = state.answer;
  // Ids are drawn in sending order. With nextId at 10 and two users to remove, the acknowledgement
  // gets 11 and the events 12 and 13.
  Replies replies = answer::acknowledge(frame.sync->meta().id(), ++state.nextId, answer.status);
  if (answer.status != 0 || !answer.confirm || !confirmedByEvent(body.operation())) {
    return replies;
  }
  pb::CommSyncDL events;
  // One event per target, with target and uploading user in swapped roles.
  for (const pb::JID& target : body.to()) {
    *events.add_metas() = wire::rosterMeta(body.operation(), wire::jid(target.name()),
                                           {wire::jid(user)},
                                           ++state.nextId, answer.version);
  }
  return then(replies, answer::sync(events));
}

void RosterServerScript::answerWith(const Answer& answer) {
  std::lock_guard<std::mutex> lock(mState->mutex);
  mState->answer = answer;
}

void RosterServerScript::hold() {
  std::lock_guard<std::mutex> lock(mState->mutex);
  mState->holding = true;
}

std::size_t RosterServerScript::releaseHeld(FakeMessageServer& server) {
  std::vector<Held> held;
  {
    std::lock_guard<std::mutex> lock(mState->mutex);
    // Ending the hold and taking the queue under one lock leaves no gap in which a frame could be
    // queued and forgotten.
    mState->holding = false;
    held.swap(mState->held);
  }
  // Runs without the lock, as answerTo() takes it. The answer is the one set at release, not at
  // arrival.
  for (const Held& one : held) server.push(one.connection, answerTo(*mState, one.frame, one.user));
  return held.size();
}

std::size_t RosterServerScript::heldCount() const {
  std::lock_guard<std::mutex> lock(mState->mutex);
  return mState->held.size();
}

std::vector<pb::RosterBody> RosterServerScript::operations(const FakeMessageServer& server) {
  std::vector<pb::RosterBody> found;
  for (const ReceivedFrame& frame : server.frames()) {
    if (!isRosterUpload(frame)) continue;
    pb::RosterBody body;
    body.ParseFromString(frame.sync->meta().payload());
    found.push_back(std::move(body));
  }
  return found;
}

bool RosterServerScript::waitForOperations(const FakeMessageServer& server, std::size_t count) {
  return server.waitUntil([count](const std::vector<ReceivedFrame>& frames) {
    std::size_t seen = 0;
    for (const ReceivedFrame& frame : frames) seen += isRosterUpload(frame) ? 1 : 0;
    // Counts from the first recorded frame, so earlier operations are included in the number to
    // wait for.
    return seen >= count;
  });
}

std::vector<std::string> RosterServerScript::targetsOf(const pb::RosterBody& operation) {
  std::vector<std::string> names;
  for (const pb::JID& target : operation.to()) names.push_back(target.name());
  return names;
}

}  // namespace test
}  // namespace quorvex

/*
 * Builds the values that a connection plays back. The answer functions serialize their protobuf
 * message at once into a Reply, wrapped in a one-turn list; encryption, compression and the
 * server's key are left to the connection that sends it. The ConnectionScript builders replace the
 * part they name and return the script, so calls can be chained. Nothing here touches a socket or
 * keeps shared state.
 */
#include "FakeServerScript.h"

#include <utility>

#include "FakeWire.h"

namespace quorvex {
namespace test {

namespace {

// The payload is fixed here, so later changes to `message` do not reach the reply.
Reply frameOf(pb::MSync_Command command, const google::protobuf::MessageLite& message) {
  Reply reply;
  reply.kind = Reply::Kind::Frame;
  reply.command = command;
  reply.payload = message.SerializeAsString();
  return reply;
}

// Leaves everything but the kind at its default; raw() and run() add what their kinds need.
Reply step(Reply::Kind kind) {
  Reply reply;
  reply.kind = kind;
  return reply;
}

void fillRedirects(pb::Status& status, const std::vector<RedirectTarget>& servers) {
  for (const RedirectTarget& server : servers) {
    pb::RedirectInfo* info = status.add_redirect_info();
    info->set_host(server.host);
    info->set_port(static_cast<std::uint32_t>(server.port));
  }
}

// Only sets a flag for the key, because no server is known here; the connection's encode() fills
// encrypt_key in. That flag is why the reply is built directly and not through provision().
Replies encryptionAnswer(int errorCode, bool withServerKey) {
  pb::Provision answer;
  answer.mutable_status()->set_error_code(static_cast<pb::Status_ErrorCode>(errorCode));
  Reply reply = frameOf(pb::MSync_Command_PROVISION, answer);
  reply.withServerKey = withServerKey;
  return {reply};
}

}  // namespace

// `first` is taken by value, so the caller's list is unchanged. If either list is empty, the
// result equals the other.
Replies then(Replies first, const Replies& next) {
  first.insert(first.end(), next.begin(), next.end());
  return first;
}

namespace answer {

// With no status set, the connection takes this as success and adopts the resource and the first
// compression type. An empty type list therefore means uncompressed frames afterwards.
Replies success(const std::string& resource, const std::vector<int>& compressTypes) {
  pb::Provision answer;
  answer.set_resource(resource);
  for (int type : compressTypes) {
    answer.add_compress_type(static_cast<pb::Provision_CompressType>(type));
  }
  return provision(answer);
}

// Code 0 counts as a success without resource or compression types, so it clears the connection's
// resource and turns its compression off. Other codes leave both as they were.
Replies provisionCode(int errorCode) {
  pb::Provision answer;
  answer.mutable_status()->set_error_code(static_cast<pb::Status_ErrorCode>(errorCode));
  return provision(answer);
}

Replies encryptEnable(bool withServerKey) { return encryptionAnswer(17, withServerKey); }

Replies decryptFailure(bool withServerKey) { return encryptionAnswer(18, withServerKey); }

Replies redirect(const std::vector<RedirectTarget>& servers) {
  pb::Provision answer;
  answer.mutable_status()->set_error_code(pb::Status_ErrorCode_REDIRECT);
  fillRedirects(*answer.mutable_status(), servers);
  return provision(answer);
}

// The status is present but has no code, which the connection does not treat as success: its
// resource and compression stay as they were.
Replies statusWithoutCode() {
  pb::Provision answer;
  answer.mutable_status()->set_reason("no code");
  return provision(answer);
}

Replies provision(const pb::Provision& answer) {
  return {frameOf(pb::MSync_Command_PROVISION, answer)};
}

// Differs from unread({}), which also has no queues but carries a timestamp.
Replies pong() { return {frameOf(pb::MSync_Command_UNREAD, pb::CommUnreadDL())}; }

Replies unread(const std::vector<UnreadQueue>& queues) {
  pb::CommUnreadDL answer;
  for (const UnreadQueue& entry : queues) {
    pb::MetaQueue* queue = answer.add_unread();
    *queue->mutable_queue() = entry.queue;
    queue->set_n(entry.count);
  }
  // Taken when the answer is built, not when it is sent, so a turn prepared early carries the
  // earlier time.
  answer.set_timestamp(wire::serverTimeMs());
  return {frameOf(pb::MSync_Command_UNREAD, answer)};
}

// Lists no queues and sets no timestamp; an empty server list adds no redirect entries.
Replies unreadStatus(int errorCode, const std::vector<RedirectTarget>& servers) {
  pb::CommUnreadDL answer;
  answer.mutable_status()->set_error_code(static_cast<pb::Status_ErrorCode>(errorCode));
  fillRedirects(*answer.mutable_status(), servers);
  return {frameOf(pb::MSync_Command_UNREAD, answer)};
}

Replies sync(const pb::CommSyncDL& answer) { return {frameOf(pb::MSync_Command_SYNC, answer)}; }

Replies page(const pb::JID& queue, const SyncPage& page) {
  pb::CommSyncDL answer;
  *answer.mutable_queue() = queue;
  for (const pb::Meta& meta : page.metas) *answer.add_metas() = meta;
  // The key is left out when it is 0, whereas is_last is always written, even when false. A page
  // with nextKey 7 and isLast false thus carries both fields.
  if (page.nextKey != 0) answer.set_next_key(page.nextKey);
  answer.set_is_last(page.isLast);
  answer.set_timestamp(wire::serverTimeMs());
  return sync(answer);
}

// The status is written even for code 0, so a successful acknowledgement carries an explicit code.
Replies acknowledge(unsigned long long metaId, unsigned long long serverId, int errorCode) {
  pb::CommSyncDL answer;
  answer.mutable_status()->set_error_code(static_cast<pb::Status_ErrorCode>(errorCode));
  answer.set_meta_id(metaId);
  answer.set_server_id(serverId);
  answer.set_timestamp(wire::serverTimeMs());
  return sync(answer);
}

// Names the queue and carries no metas; those come only in SYNC frames.
Replies notice(const pb::JID& queue) {
  pb::CommNotice notice;
  *notice.mutable_queue() = queue;
  return {frameOf(pb::MSync_Command_NOTICE, notice)};
}

// An empty turn still uses up its place in a list: provisionAnswers({silence(), success()})
// ignores the first login and answers the second.
Replies silence() { return {}; }

// No length prefix or envelope is added, which lets a test send broken or partial frames.
Replies raw(const std::string& bytes) {
  Reply reply = step(Reply::Kind::Raw);
  reply.payload = bytes;
  return {reply};
}

// Belongs last in a turn, as does reset(): the connection drops every step queued after an ending.
Replies close() { return {step(Reply::Kind::Close)}; }

Replies reset() { return {step(Reply::Kind::Reset)}; }

// An empty function is accepted; the connection then skips the step.
Replies run(Reply::Function function) {
  Reply reply = step(Reply::Kind::Run);
  reply.run = std::move(function);
  return {reply};
}

}  // namespace answer

// A script left as it is therefore answers every login with success, every unread query with a
// pong and, through AckRule's defaults, every delivered meta with code 0.
ConnectionScript::ConnectionScript()
    : provisionFallback(answer::success()), unreadFallback(answer::pong()) {}

// Replaces turns not yet played instead of adding to them; the fallback is unchanged.
ConnectionScript& ConnectionScript::provisionAnswers(std::vector<Replies> turns) {
  provision.assign(turns.begin(), turns.end());
  return *this;
}

ConnectionScript& ConnectionScript::afterProvisionAnswers(Replies fallback) {
  provisionFallback = std::move(fallback);
  return *this;
}

ConnectionScript& ConnectionScript::unreadAnswers(std::vector<Replies> turns) {
  unread.assign(turns.begin(), turns.end());
  return *this;
}

ConnectionScript& ConnectionScript::afterUnreadAnswers(Replies fallback) {
  unreadFallback = std::move(fallback);
  return *this;
}

// Replaces the pages of this queue only, so call it once per queue with all its pages.
ConnectionScript& ConnectionScript::queuePages(const std::string& queueName,
                                               std::vector<SyncPage> queuePages) {
  pages[queueName].assign(queuePages.begin(), queuePages.end());
  return *this;
}

// Sets the whole rule, so it also undoes an earlier noAcknowledgements(); of the two, the last
// call wins.
ConnectionScript& ConnectionScript::acknowledgeWith(int errorCode) {
  acks = AckRule{AckRule::Kind::Acknowledge, errorCode};
  return *this;
}

ConnectionScript& ConnectionScript::noAcknowledgements() {
  acks = AckRule{AckRule::Kind::Silence, 0};
  return *this;
}

// There is one hook per script: a second call replaces the first, and an empty function removes
// it.
ConnectionScript& ConnectionScript::inspect(
    std::function<bool(FakeServerConnection&, const ReceivedFrame&)> hook) {
  onFrame = std::move(hook);
  return *this;
}

}  // namespace test
}  // namespace quorvex

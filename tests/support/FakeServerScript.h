// What the fake message server says and does on one connection: the steps it takes in answer
// to a frame (Reply), the ready-made answers of the login handshake, the unread query and
// the queue pages (namespace answer), and the script of one connection (ConnectionScript).
//
// A Replies list is one turn: everything the server does in answer to one received frame,
// in order. An empty list is silence. Lists join with then(): then(answer::success(),
// answer::provisionCode(16)) answers a login and at once asks for a new one.
//
// Values only: build them on any thread and hand them to FakeMessageServer, which copies
// them. A Reply::run function is called on the server's thread with its lock held (see
// FakeMessageServer).
#ifndef QUORVEX_TESTS_FAKESERVERSCRIPT_H
#define QUORVEX_TESTS_FAKESERVERSCRIPT_H

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FakeFrameCodec.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {

class FakeServerConnection;

// One step of the server on a connection.
struct Reply {
  enum class Kind {
    Frame,  // a frame of `command` carrying `payload`, encrypted and compressed as agreed
    Raw,    // `payload` written exactly as it stands
    Close,  // end the stream politely once everything before it is written
    Reset,  // end the stream with a reset once everything before it is written
    Run     // call `run` with the connection and the frame being answered
  };
  using Function = std::function<void(FakeServerConnection&, const ReceivedFrame&)>;

  Kind kind = Kind::Frame;
  pb::MSync_Command command = pb::MSync_Command_SYNC;
  std::string payload;
  // A PROVISION frame whose encrypt_key is the server's public key (PEM), filled in when it
  // is sent.
  bool withServerKey = false;
  Function run;
};
using Replies = std::vector<Reply>;

// `first`, then `next`, in one turn.
Replies then(Replies first, const Replies& next);

// A server a redirect points to.
struct RedirectTarget {
  std::string host;
  int port = 0;
};

// One entry of an unread answer: a queue (its user-name part) holding `count` items.
struct UnreadQueue {
  pb::JID queue;
  unsigned int count = 1;
};

// One page of a queue, as the answer to a request for it.
struct SyncPage {
  std::vector<pb::Meta> metas;
  unsigned long long nextKey = 0;  // not 0: the client should ask again with this key
  bool isLast = true;
};

namespace answer {

// Login answers (PROVISION frames).
// Success: no status, the resource the server assigns, the compression it chose.
Replies success(const std::string& resource = "r1", const std::vector<int>& compressTypes = {1});
// A status with the error code and nothing else: 0 is the other form of success; 2, 11,
// 12, 13 refuse the login; 16 asks for clear payloads.
Replies provisionCode(int errorCode);
// 17 (encryption wanted) and 18 (the payload did not decrypt), with the server's public
// key as the answer's encrypt_key, or without any key.
Replies encryptEnable(bool withServerKey = true);
Replies decryptFailure(bool withServerKey = true);
// 5 with the servers, in order.
Replies redirect(const std::vector<RedirectTarget>& servers);
// A status that carries no error code at all.
Replies statusWithoutCode();
// A PROVISION frame carrying exactly this answer.
Replies provision(const pb::Provision& answer);

// Unread answers (UNREAD frames).
// No queues, no status: what the server answers a keep-alive with.
Replies pong();
Replies unread(const std::vector<UnreadQueue>& queues);
// A status with the code (and, for 5, the servers).
Replies unreadStatus(int errorCode, const std::vector<RedirectTarget>& servers = {});

// SYNC frames.
Replies sync(const pb::CommSyncDL& answer);
// A page of `queue` without a meta id.
Replies page(const pb::JID& queue, const SyncPage& page);
// The server's acknowledgement of a delivered meta: meta_id, a server id, the server's time
// and a status with the code.
Replies acknowledge(unsigned long long metaId, unsigned long long serverId, int errorCode = 0);

// A NOTICE frame naming the queue.
Replies notice(const pb::JID& queue);

// Other steps.
Replies silence();
Replies raw(const std::string& bytes);
Replies close();
Replies reset();
Replies run(Reply::Function function);

}  // namespace answer

// How the server answers the metas a client delivers (SYNC with a meta).
struct AckRule {
  enum class Kind {
    Acknowledge,  // acknowledge every meta with `errorCode` in its status
    Silence       // never answer
  };
  Kind kind = Kind::Acknowledge;
  int errorCode = 0;
};

// The script of one connection. Each list is used up from its front, one turn per received
// frame of its kind; once it is empty, the fallback answers every further frame. Queue pages
// are kept by the queue's user-name part and used up in order; a queue without a page left
// is answered with an empty last page.
struct ConnectionScript {
  ConnectionScript();

  std::deque<Replies> provision;
  Replies provisionFallback;  // a success answer
  std::deque<Replies> unread;
  Replies unreadFallback;     // a pong
  std::map<std::string, std::deque<SyncPage>> pages;
  AckRule acks;
  // Asked first about every frame that was read (on the server's thread, lock held); true
  // means it dealt with the frame and the script above is not consulted.
  std::function<bool(FakeServerConnection&, const ReceivedFrame&)> onFrame;

  // Builders, for a script in one line.
  ConnectionScript& provisionAnswers(std::vector<Replies> turns);
  ConnectionScript& afterProvisionAnswers(Replies fallback);
  ConnectionScript& unreadAnswers(std::vector<Replies> turns);
  ConnectionScript& afterUnreadAnswers(Replies fallback);
  ConnectionScript& queuePages(const std::string& queueName, std::vector<SyncPage> queuePages);
  ConnectionScript& acknowledgeWith(int errorCode);
  ConnectionScript& noAcknowledgements();
  ConnectionScript& inspect(std::function<bool(FakeServerConnection&, const ReceivedFrame&)> hook);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKESERVERSCRIPT_H

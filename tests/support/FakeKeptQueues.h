// Queues the fake message server keeps for users as a real server does: messages stay until
// the client acknowledges them, whatever happens to its connections meanwhile.
//
// - A queue answers a request for it with a page of its oldest kept messages (at most the
//   page size given) and a next key. The messages of that page are dropped only when the
//   continuation carrying that key arrives (the client has stored them); a start (key 0),
//   as after a reconnect, or a key of no page answers again from the oldest kept message.
// - An empty queue answers with an empty last page (no next key).
// - While any queue of a user keeps messages, the user's unread queries (the one after the
//   login and every keep-alive) are answered with those queues and their counts.
//
// Owned by FakeMessageServer and used under its lock only (FakeMessageServer::keepMessages).
#ifndef QUORVEX_TESTS_FAKEKEPTQUEUES_H
#define QUORVEX_TESTS_FAKEKEPTQUEUES_H

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FakeFrameCodec.h"
#include "FakeServerScript.h"
#include "msync.pb.h"

namespace quorvex {
namespace test {

class FakeKeptQueues {
 public:
  // Appends the messages to the user's queue (found by its user-name part); the page size
  // (at least 1) holds for the queue from now on.
  void keep(const std::string& userName, const pb::JID& queue, const std::vector<pb::Meta>& metas,
            std::size_t pageSize);
  std::size_t count(const std::string& userName, const std::string& queueName) const;

  // The answer to a frame of a connection logged in as the user, when it is a kept queue's
  // to give: an unread query while the user's queues keep messages, or a request for one of
  // them. False otherwise, `replies` untouched.
  bool answer(const std::string& userName, const ReceivedFrame& frame, Replies& replies);

 private:
  struct Kept {
    unsigned long long sequence;
    pb::Meta meta;
  };
  struct Queue {
    pb::JID jid;
    std::deque<Kept> kept;
    unsigned long long nextSequence = 1;
    std::size_t pageSize = 1;
  };
  using Key = std::pair<std::string, std::string>;  // user name, queue name

  Replies unreadAnswer(const std::string& userName) const;
  static Replies page(Queue& queue, unsigned long long key);

  std::map<Key, Queue> mQueues;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEKEPTQUEUES_H

/*
 * Keeps messages per user and queue under rising sequence numbers and answers unread queries and
 * queue requests from them. keep() appends; answer() sends an unread query to unreadAnswer() and a
 * queue request to page(), which first drops what the client's key acknowledges. Nothing here
 * locks, so callers must serialise their calls.
 */
#include "FakeKeptQueues.h"

#include <algorithm>
#include <utility>

namespace quorvex {
namespace test {

void FakeKeptQueues::keep(const std::string& userName, const pb::JID& queue,
                          const std::vector<pb::Meta>& metas, std::size_t pageSize) {
  Queue& kept = mQueues[{userName, queue.name()}];
  kept.jid = queue;
  // A page size of 0 would make every page empty and so look like the end of the queue.
  kept.pageSize = std::max<std::size_t>(pageSize, 1);
  for (const pb::Meta& meta : metas) kept.kept.push_back({kept.nextSequence++, meta});
}

std::size_t FakeKeptQueues::count(const std::string& userName,
                                  const std::string& queueName) const {
  const auto queue = mQueues.find({userName, queueName});
  return queue == mQueues.end() ? 0 : queue->second.kept.size();
}

bool FakeKeptQueues::answer(const std::string& userName, const ReceivedFrame& frame,
                            Replies& replies) {
  if (frame.unread) {
    Replies waiting = unreadAnswer(userName);
    if (waiting.empty()) return false;
    replies = std::move(waiting);
    return true;
  }
  if (!frame.isQueueRequest()) return false;
  const auto queue = mQueues.find({userName, frame.sync->queue().name()});
  if (queue == mQueues.end()) return false;
  replies = page(queue->second, frame.sync->key());
  return true;
}

Replies FakeKeptQueues::unreadAnswer(const std::string& userName) const {
  std::vector<UnreadQueue> waiting;
  for (const auto& entry : mQueues) {
    if (entry.first.first != userName || entry.second.kept.empty()) continue;
    waiting.push_back({entry.second.jid, static_cast<unsigned int>(entry.second.kept.size())});
  }
  return waiting.empty() ? Replies() : answer::unread(waiting);
}

Replies FakeKeptQueues::page(Queue& queue, unsigned long long key) {
  // A page's key is the sequence number after its last message: asking with it says
  // everything before it is stored.
  while (key != 0 && !queue.kept.empty() && queue.kept.front().sequence < key) {
    queue.kept.pop_front();
  }
  SyncPage page;
  for (std::size_t i = 0; i < queue.kept.size() && i < queue.pageSize; ++i) {
    page.metas.push_back(queue.kept[i].meta);
  }
  page.isLast = page.metas.empty();
  // With messages 1 to 3 and page size 2, key 0 sends 1 and 2 with next key 3; key 3 drops those
  // and sends 3 with next key 4; key 4 empties the queue and gets an empty last page.
  page.nextKey = page.isLast ? 0 : queue.kept[page.metas.size() - 1].sequence + 1;
  return answer::page(queue.jid, page);
}

}  // namespace test
}  // namespace quorvex

// One entry of an unread answer: a queue on the server that holds items for the client,
// and how many. The chat client asks for each such queue's items from its start.
//
// A small value: it owns a deep copy of the wire pb::MetaQueue it was built from and can be
// copied. Absent fields read as 0 and the empty JID. No lock: read on the connection thread.
#ifndef QUORVEX_PROTOCOL_METAQUEUE_H
#define QUORVEX_PROTOCOL_METAQUEUE_H

#include <memory>

#include "JID.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class MetaQueue {
 public:
  explicit MetaQueue(const pb::MetaQueue& queue);
  MetaQueue(const MetaQueue& other);
  MetaQueue& operator=(const MetaQueue& other);
  virtual ~MetaQueue();

  // A new JID built from the entry's queue.
  JID queue() const;
  // The number of items waiting.
  unsigned int number() const;
  // A new copy of the wire entry, owned by the caller.
  pb::MetaQueue* clone() const;

 private:
  std::unique_ptr<pb::MetaQueue> mQueue;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_METAQUEUE_H

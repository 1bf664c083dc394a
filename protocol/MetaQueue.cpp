/*
 * Copies the wire entry on every construction, assignment and clone, so no two objects share one
 * and mQueue is never null.
 */
#include "MetaQueue.h"

namespace quorvex {
namespace protocol {

MetaQueue::MetaQueue(const pb::MetaQueue& queue) : mQueue(new pb::MetaQueue(queue)) {}

MetaQueue::MetaQueue(const MetaQueue& other) : mQueue(new pb::MetaQueue(*other.mQueue)) {}

// Overwrites the entry already owned; CopyFrom does nothing on self-assignment.
MetaQueue& MetaQueue::operator=(const MetaQueue& other) {
  mQueue->CopyFrom(*other.mQueue);
  return *this;
}

MetaQueue::~MetaQueue() = default;

JID MetaQueue::queue() const { return JID(mQueue->queue()); }

unsigned int MetaQueue::number() const { return mQueue->n(); }

pb::MetaQueue* MetaQueue::clone() const { return new pb::MetaQueue(*mQueue); }

}  // namespace protocol
}  // namespace quorvex

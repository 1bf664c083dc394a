/*
 * Writes a message's two addresses through its getters and builds ids from the clock, a shared
 * counter and a random digit.
 */
#include "QVMessagePrivate.h"

#include <atomic>
#include <cstdint>

#include "QVMessage.h"
#include "QVMessageJsonKeys.h"
#include "QVTimeUtil.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

std::atomic<uint16_t>& idCounter() {
  static std::atomic<uint16_t> counter{0};
  return counter;
}

}  // namespace

QVMessagePrivate::QVMessagePrivate(QVMessage* message) : mMessage(message) {}

QVMessagePrivate::~QVMessagePrivate() = default;

void QVMessagePrivate::encode(QVJsonMemberWriter::Writer& writer) {
  QVJsonMemberWriter::string(writer, MSG_KEY_FROM, mMessage->from());
  QVJsonMemberWriter::string(writer, MSG_KEY_TO, mMessage->to());
}

std::string QVMessagePrivate::generateMessageId() {
  const long long counter = idCounter().fetch_add(1, std::memory_order_relaxed);
  // With time 1700000000000, counter 1234 and digit 7 this gives 17000000000000000 + 2340 + 7 =
  // 17000000000002347; the factors keep the three parts in separate digits.
  const long long id =
      QVTimeUtil::intTimestamp() * 10000 + (counter % 1000) * 10 + QVUtil::getRandom(10);
  return std::to_string(id);
}

}  // namespace quorvex

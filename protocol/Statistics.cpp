#include "Statistics.h"

namespace quorvex {
namespace protocol {

Statistics::Statistics(StatisticsBody* body) : Meta(STATISTIC), mBody(body) {
  if (mBody) setPayload(mBody->serialize2String());
}

Statistics::Statistics(const pb::Meta& meta) : Meta(meta) {
  if (nameSpace() != STATISTIC) return;
  mBody.reset(new StatisticsBody);
  mBody->parseFromString(payload());
}

Statistics::~Statistics() = default;

int Statistics::operation() const { return mBody ? mBody->operation() : -1; }

std::string Statistics::getLocation() const { return mBody ? mBody->getLocation() : std::string(); }

std::string Statistics::payloadToString() { return mBody ? mBody->toString() : std::string(); }

}  // namespace protocol
}  // namespace quorvex

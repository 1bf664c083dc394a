// The STATISTIC item: an outgoing presence report, or a received order from the server to
// leave (operations 1 to 4) or report of group read acknowledgements (REPORT, in the
// location text). See StatisticsBody.
//
// The meta owns its body. An outgoing one's payload is the body as it was when the meta
// was built; later changes to the body do not reach it. A received one has a body exactly
// when its namespace is STATISTIC, also when the payload is empty or does not parse (the
// body is then empty and its operation -1).
//
// No lock: one thread at a time, as every meta.
#ifndef QUORVEX_PROTOCOL_STATISTICS_H
#define QUORVEX_PROTOCOL_STATISTICS_H

#include <memory>
#include <string>

#include "Meta.h"
#include "StatisticsBody.h"

namespace quorvex {
namespace protocol {

class Statistics : public Meta {
 public:
  // A new outgoing item with a generated identifier; takes over `body`, which may be null
  // (no payload then).
  explicit Statistics(StatisticsBody* body);
  // Wraps a copy of a received item and decodes its body.
  explicit Statistics(const pb::Meta& meta);
  ~Statistics() override;

  // -1 without a body or without an operation in it.
  int operation() const;
  // Empty without a body.
  std::string getLocation() const;

  // The body's dump; empty without a body.
  std::string payloadToString() override;

 private:
  std::unique_ptr<StatisticsBody> mBody;  // null when the meta carries none
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_STATISTICS_H

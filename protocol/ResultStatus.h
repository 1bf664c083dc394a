// The result that the server puts into a group or contact operation body: an error code
// and a text. Holds a copy of the body's wire status; ResultStatus<pb::MUCBody_Status> and
// ResultStatus<pb::RosterBody_Status> are the bodies' Status classes.
//
// Not a node: it does not print itself (the body's dump prints the wire status). An
// unchanging status may be read from any number of threads.
#ifndef QUORVEX_PROTOCOL_RESULTSTATUS_H
#define QUORVEX_PROTOCOL_RESULTSTATUS_H

#include <memory>
#include <string>

namespace quorvex {
namespace protocol {

template <class WireStatus>
class ResultStatus {
 public:
  explicit ResultStatus(const WireStatus& status) : mStatus(new WireStatus(status)) {}
  ResultStatus(const ResultStatus&) = delete;
  ResultStatus& operator=(const ResultStatus&) = delete;
  virtual ~ResultStatus() = default;

  // -1 without a code, so that a missing code is never taken for success (0).
  int statusCode() const { return mStatus->has_error_code() ? mStatus->error_code() : -1; }
  // Empty when absent.
  const std::string& description() const { return mStatus->description(); }

 private:
  std::unique_ptr<WireStatus> mStatus;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_RESULTSTATUS_H

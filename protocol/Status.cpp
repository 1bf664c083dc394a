#include "Status.h"

namespace quorvex {
namespace protocol {

namespace {

constexpr unsigned int kHighestPort = 65535;

}  // namespace

Status::RedirectInfo::RedirectInfo(const std::string& host, int port) : host(host), port(port) {}

Status::RedirectInfo::~RedirectInfo() = default;

Status::Status(const pb::Status& status) : mStatus(new pb::Status(status)) {}

Status::~Status() = default;

int Status::statusCode() const { return mStatus->has_error_code() ? mStatus->error_code() : -1; }

const std::string& Status::reason() const { return mStatus->reason(); }

int Status::redirectInfoSize() const { return mStatus->redirect_info_size(); }

Status::RedirectInfo Status::redirectInfo(int index) const {
  RedirectInfo none("", -1);
  if (index < 0 || index >= redirectInfoSize()) return none;
  const pb::RedirectInfo& entry = mStatus->redirect_info(index);
  // The port is an unsigned 32-bit field on the wire: a value past 65535 would turn into
  // another port, or a negative one, on its way to the socket.
  if (entry.host().empty() || !entry.has_port()) return none;
  if (entry.port() == 0 || entry.port() > kHighestPort) return none;
  return RedirectInfo(entry.host(), static_cast<int>(entry.port()));
}

std::string Status::toString() {
  startObj();
  if (mStatus->has_error_code()) {
    writeProperty("error_code", static_cast<int>(mStatus->error_code()));
  }
  if (mStatus->has_reason()) writeProperty("reason", mStatus->reason());
  if (mStatus->redirect_info_size() > 0) {
    setProperty("redirect_info");
    startArray();
    for (const pb::RedirectInfo& entry : mStatus->redirect_info()) {
      startObj();
      if (entry.has_host()) writeProperty("host", entry.host());
      if (entry.has_port()) writeProperty("port", entry.port());
      endObj();
    }
    endArray();
  }
  endObj();
  return BaseNode::toString();
}

pb::Status* Status::clone() const { return new pb::Status(*mStatus); }

pb::Status* Status::pb() const { return mStatus.get(); }

}  // namespace protocol
}  // namespace quorvex

// The server's verdict on a request, as it comes inside a provision answer, a sync answer
// or an unread answer: an error code, a reason text and, for a redirect, a list of servers
// to move to.
//
// The node owns its own copy of the wire pb::Status. A status without an error code reads
// -1, never 0, so that readers testing for success do not take a missing code for OK.
//
// A redirect entry is handed out only when it can be followed: a non-empty host and a port
// from 1 to 65535. Anything else, and an index outside the list, reads as no entry (empty
// host, port -1), which the session refuses to connect to. The dump still shows every
// entry as it arrived.
//
// No lock: a status is built and read on the connection thread that received it.
#ifndef QUORVEX_PROTOCOL_STATUS_H
#define QUORVEX_PROTOCOL_STATUS_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "msync.pb.h"

namespace quorvex {
namespace protocol {

class Status : public BaseNode {
 public:
  // One server of a redirect list, copied out by value.
  class RedirectInfo {
   public:
    RedirectInfo(const std::string& host, int port);
    virtual ~RedirectInfo();

    std::string host;  // empty when there is no usable entry
    int port;          // -1 when there is no usable entry
  };

  explicit Status(const pb::Status& status);
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  ~Status() override;

  int statusCode() const;
  const std::string& reason() const;
  int redirectInfoSize() const;
  RedirectInfo redirectInfo(int index) const;

  // "{ error_code : 5, reason : r, redirect_info : [ { host : h, port : 1 } ] }", present
  // parts only.
  std::string toString() override;

  // A new copy of the wire status, owned by the caller.
  pb::Status* clone() const;
  // The wire status itself, borrowed for the life of this node.
  pb::Status* pb() const;

 private:
  std::unique_ptr<pb::Status> mStatus;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_STATUS_H

// Receiver of the server's answer to one tracked send, implemented by the chat manager (the
// form without a tag) and the contact manager (the form with one).
//
// A handler stays referenced by every tracked send made with it until its answer arrives:
// before destroying one, call ChatClient::removeSyncHandler as well as removing its other
// registrations. Both operations run on the connection thread; the answer is lent for the
// call only. Both do nothing unless overridden.
#ifndef QUORVEX_PROTOCOL_SYNCTRACKHANDLER_H
#define QUORVEX_PROTOCOL_SYNCTRACKHANDLER_H

namespace quorvex {
namespace protocol {

class SyncDL;

class SyncTrackHandler {
 public:
  SyncTrackHandler() = default;
  virtual ~SyncTrackHandler() {}

  // The answer to a send made with a tag below 0; its meta id is the sent meta's id.
  virtual void handleSync(SyncDL const& /*answer*/) {}
  // The answer to a send made with a tag of 0 or more, with that tag.
  virtual void handleSync(SyncDL const& /*answer*/, int /*tag*/) {}
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_SYNCTRACKHANDLER_H

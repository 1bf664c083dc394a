// One call-signalling step (joining or initiating a call, accepting and answering it,
// ending it with a reason, pausing or resuming voice or video) as it travels in the payload
// of a CONFERENCE meta. The client carries these values and gives them no behaviour of its
// own: nothing else in the system builds or reads them.
//
// The node owns one wire pb::ConferenceBody and reads and writes it directly. Defaults that
// differ from the wire's: a body built here carries route_flag 1; operation() and type()
// read -1 when absent, isDirect() true, routeFlag() 1 and errorCode() 0 without a status.
// identity(), endReason() and controlType() read the wire value (0) when absent.
//
// Setters ignore values outside their enumeration, and setType stores only 1 (VIDEO): 0 and
// below leave the field as it was.
//
// No lock: one thread at a time.
#ifndef QUORVEX_PROTOCOL_CONFERENCEBODY_H
#define QUORVEX_PROTOCOL_CONFERENCEBODY_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "conferencebody.pb.h"

namespace quorvex {
namespace protocol {

class ConferenceBody : public BaseNode {
 public:
  // The wire enumerations' numbers.
  enum Operation : int {
    JOIN = 0,
    INITIATE = 1,
    ACCEPT_INITIATE = 2,
    ANSWER = 3,
    TERMINATE = 4,
    REMOVE = 5,
    STREAM_CONTROL = 6,
    MEDIA_REQUEST = 7
  };
  enum Identity : int { CALLER = 0, CALLEE = 1 };
  enum EndReason : int {
    HANGUP = 0,
    NORESPONSE = 1,
    REJECT = 2,
    BUSY = 3,
    FAIL = 4,
    UNSUPPORTED = 5,
    OFFLINE = 6
  };
  enum StreamControlType : int {
    PAUSE_VOICE = 0,
    RESUME_VOICE = 1,
    PAUSE_VIDEO = 2,
    RESUME_VIDEO = 3
  };

  ConferenceBody();
  explicit ConferenceBody(Operation operation);
  ConferenceBody(const ConferenceBody&) = delete;
  ConferenceBody& operator=(const ConferenceBody&) = delete;
  ~ConferenceBody() override;

  // Replaces the whole content, the constructor's route_flag included. False, with the body
  // left as it was, when the bytes are not a wire body.
  bool parseFromString(const std::string& bytes);
  std::string serialize2String() const;

  const std::string& sessionId() const;
  void setSessionId(const std::string& sessionId);
  int operation() const;
  void setOperation(Operation operation);
  const std::string& conferenceId() const;
  void setConferenceId(const std::string& conferenceId);
  // 0 voice, 1 video, -1 absent.
  int type() const;
  void setType(int type);
  const std::string& peerName() const;
  void setPeerName(const std::string& peerName);
  const std::string& content() const;
  void setContent(const std::string& content);
  const std::string& network() const;
  void setNetwork(const std::string& network);
  const std::string& version() const;
  void setVersion(const std::string& version);
  Identity identity() const;
  void setIdentity(Identity identity);
  // Text, not a number.
  const std::string& duration() const;
  void setDuration(const std::string& duration);
  EndReason endReason() const;
  void setEndReason(EndReason endReason);
  int errorCode() const;
  bool isDirect() const;
  void setIsDirect(bool isDirect);
  StreamControlType controlType() const;
  void setControlType(StreamControlType controlType);
  int routeFlag() const;
  void setRouteFlag(int routeFlag);
  std::string routeKey() const;
  void setRouteKey(const std::string& routeKey);

  // "{ session_id : s, operation : ANSWER, ..., route_flag : 1, ..., status : { error_code :
  // -3 }, is_direct : true, control_type : PAUSE_VIDEO }", present fields only.
  std::string toString() override;

  // A new copy of the wire body, owned by the caller.
  pb::ConferenceBody* clone() const;
  // The wire body itself, borrowed for the life of this node.
  pb::ConferenceBody* pb() const;

 private:
  std::unique_ptr<pb::ConferenceBody> mBody;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_CONFERENCEBODY_H

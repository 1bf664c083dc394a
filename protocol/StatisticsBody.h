// The body of a STATISTIC meta. Going up it is the presence report (operation REPORT with
// the durations of the last logins and the caller's location text); coming down it is an
// order from the server to leave (operations 1 to 4) or, as REPORT, group read
// acknowledgements carried in the location text.
//
// The node owns one wire pb::StatisticsBody. The platform fields os, version and network
// are never set here; the dump prints them when a received body carries them. The location
// is left out of the dump: it carries the application's text.
//
// No lock: a body is built and read by one thread at a time.
#ifndef QUORVEX_PROTOCOL_STATISTICSBODY_H
#define QUORVEX_PROTOCOL_STATISTICSBODY_H

#include <memory>
#include <string>

#include "BaseNode.h"
#include "statisticsbody.pb.h"

namespace quorvex {
namespace protocol {

class StatisticsBody : public BaseNode {
 public:
  // The wire enumeration's numbers; operation() reads -1 for a body without one.
  enum Operation : int {
    REPORT = 0,
    USER_REMOVED = 1,
    USER_LOGIN_ANOTHER_DEVICE = 2,
    USER_PASSWORD_CHANGED = 3,
    USER_KICKED_BY_OTHER_DEVICE = 4
  };

  StatisticsBody();
  explicit StatisticsBody(const pb::StatisticsBody& body);
  // Parses `bytes`; bytes that are not a wire body leave it empty.
  explicit StatisticsBody(const std::string& bytes);
  StatisticsBody(const StatisticsBody&) = delete;
  StatisticsBody& operator=(const StatisticsBody&) = delete;
  ~StatisticsBody() override;

  // Replaces everything the body held by what the bytes hold. False, with the body left
  // as it was, when they are not a wire body.
  bool parseFromString(const std::string& bytes);
  std::string serialize2String() const;

  int operation() const;
  // A number outside the enumeration is ignored.
  void setOperation(Operation operation);
  // Milliseconds; the wire fields are 32 bits wide, so only the low 32 bits are kept.
  unsigned int imTime() const;
  void setImTime(long milliseconds);
  unsigned int chatTime() const;
  void setChatTime(long milliseconds);
  // Marks the field present, also for the empty text.
  void setLocation(const std::string& location);
  std::string getLocation() const;

  // "{ operation : 0, os : 1, version : v, network : 2, im_time : 1500, chat_time : 2300 }",
  // present fields only.
  std::string toString() override;

  // A new copy of the wire body, owned by the caller.
  pb::StatisticsBody* clone() const;
  // The wire body itself, borrowed for the life of this node.
  pb::StatisticsBody* pb() const;

 private:
  std::unique_ptr<pb::StatisticsBody> mBody;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_STATISTICSBODY_H

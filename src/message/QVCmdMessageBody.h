// A command for the receiving client rather than a message for its user (kind COMMAND): an
// action and its parameters, key-value pairs in order (keys may repeat). The deliver-online-
// only flag asks the server to drop the command for receivers that are offline; it travels
// on the wire only and is not part of the stored JSON form. Thread safety as for every body
// (QVMessageBody.h).
#ifndef QUORVEX_QVCMDMESSAGEBODY_H
#define QUORVEX_QVCMDMESSAGEBODY_H

#include <string>
#include <utility>
#include <vector>

#include "QVMessageBody.h"

namespace quorvex {

class QVCmdMessageBody : public QVMessageBody {
 public:
  using Params = std::vector<std::pair<std::string, std::string>>;

  QVCmdMessageBody();
  explicit QVCmdMessageBody(const std::string& action);

  std::string action() const;
  void setAction(const std::string& action);
  Params params() const;
  void setParams(const Params& params);
  bool isDeliverOnlineOnly() const;
  void deliverOnlineOnly(bool onlineOnly);

 private:
  void init();

  std::string mAction;
  Params mParams;
  bool mDeliverOnlineOnly = false;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCMDMESSAGEBODY_H

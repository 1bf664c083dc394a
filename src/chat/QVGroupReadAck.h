// The read receipt of one group message: who read it, when, with which text, and how many
// members have read it so far. Filled by the chat manager for the acknowledgements that
// arrive over the connection and for the pages the service lists, and handed to the chat
// listeners (QVChatManagerListener::onReceiveGroupReadAcks).
//
// A plain record, held by std::shared_ptr; it starts zero-filled (empty texts, no message,
// numbers 0) and carries no lock: the thread that fills it hands it on afterwards.
#ifndef QUORVEX_QVGROUPREADACK_H
#define QUORVEX_QVGROUPREADACK_H

#include <memory>
#include <string>

namespace quorvex {

class QVMessage;

struct QVGroupReadAck {
  // The id of the acknowledgement itself.
  std::string ackId;
  // The acknowledged group message, when it is known locally.
  std::shared_ptr<QVMessage> msg;
  // The member who read the message.
  std::string from;
  // The text the acknowledgement carries.
  std::string content;
  // How many read acknowledgements the message has in all.
  int count = 0;
  // When it was read, in milliseconds since the Unix epoch.
  long long timestamp = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVGROUPREADACK_H

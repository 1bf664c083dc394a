// The field-by-field mapping between a message body of each kind and the content item that
// carries it on the wire (protocol::MessageBodyContent). Content types and body kinds share
// their numbers: 0 text, 1 image, 2 video, 3 location, 4 voice, 5 file, 6 command, 7 custom.
// Fields a direction does not carry keep the values of a new body (received) or stay off
// the wire (sent); an attachment length that does not fit the signed 32-bit wire field is
// left off instead of wrapping.
//
// Stateless; safe from any thread. The bodies lock their own fields.
#ifndef QUORVEX_QVWIRECONTENT_H
#define QUORVEX_QVWIRECONTENT_H

#include <memory>

#include "MessageBodyContent.h"
#include "QVMessageBody.h"

namespace quorvex {

class QVWireContent {
 public:
  // A new body of the content's kind; null for a content of another or no type.
  // `onlineOnly`: the meta was routed to online devices only (command bodies keep it).
  static std::shared_ptr<QVMessageBody> toBody(const protocol::MessageBodyContent& content,
                                               bool onlineOnly);
  // A new content item of the body's kind, owned by the caller; null for a body of another
  // kind. `onlineOnly` is set when a command body asks to reach online devices only.
  static protocol::MessageBodyContent* fromBody(const QVMessageBody& body, bool& onlineOnly);

  // The largest attachment length the wire's signed 32-bit field holds.
  static constexpr long long kMaxWireLength = 2147483647;
};

}  // namespace quorvex

#endif  // QUORVEX_QVWIRECONTENT_H

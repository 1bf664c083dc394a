// The private part of a QVMessage: writes the message's addressing members into its JSON
// form, and makes message ids.
//
// A message id is the decimal text of nowMs * 10000 + (counter mod 1000) * 10 + r: nowMs the
// current time in milliseconds since the Unix epoch, counter the previous value of one
// process-wide unsigned 16-bit atomic counter (it starts at 0 and wraps), r a random digit.
// Two ids made in the same millisecond differ in the counter part; for current times the
// text has 17 digits.
//
// Ownership: owned by its message, to which it points back; never outlives it.
// Thread safety: generateMessageId is safe from any thread; encode reads the message through
// its locked getters.
#ifndef QUORVEX_QVMESSAGEPRIVATE_H
#define QUORVEX_QVMESSAGEPRIVATE_H

#include <string>

#include "QVJsonMemberWriter.h"

namespace quorvex {

class QVMessage;

class QVMessagePrivate {
 public:
  explicit QVMessagePrivate(QVMessage* message);
  virtual ~QVMessagePrivate();
  QVMessagePrivate(const QVMessagePrivate&) = delete;
  QVMessagePrivate& operator=(const QVMessagePrivate&) = delete;

  // Writes "from" and "to" into the object the writer has open.
  virtual void encode(QVJsonMemberWriter::Writer& writer);

  static std::string generateMessageId();

 private:
  QVMessage* const mMessage;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGEPRIVATE_H

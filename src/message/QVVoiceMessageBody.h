// A recorded voice clip with its duration in seconds (kind VOICE); the attachment fields are
// those of QVFileMessageBody. Thread safety as for every body (QVMessageBody.h).
#ifndef QUORVEX_QVVOICEMESSAGEBODY_H
#define QUORVEX_QVVOICEMESSAGEBODY_H

#include <string>

#include "QVFileMessageBody.h"

namespace quorvex {

class QVVoiceMessageBody : public QVFileMessageBody {
 public:
  // No attachment yet: PENDING, duration 0.
  QVVoiceMessageBody();
  // From a local file, as QVFileMessageBody does (SUCCEEDED).
  QVVoiceMessageBody(const std::string& localPath, int duration);

  int duration() const;
  void setDuration(int duration);

 private:
  void init();

  int mDuration = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVVOICEMESSAGEBODY_H

// Splitting a compound message identifier.
//
// Static and safe from any thread.
#ifndef QUORVEX_QVMESSAGEIDUTIL_H
#define QUORVEX_QVMESSAGEIDUTIL_H

#include <string>

namespace quorvex {

class QVMessageIdUtil {
 public:
  // An identifier made of exactly two non-empty pieces joined by "_" (any number of them)
  // gives its first piece; any other identifier comes back unchanged. Identifiers the
  // system makes itself are plain decimal numbers and pass through.
  static std::string seperateMessageId(const std::string& id);
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGEIDUTIL_H

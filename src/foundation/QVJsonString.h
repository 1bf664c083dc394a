// A string known to hold JSON text, so that a value made from it is tagged as JSON rather
// than as plain text.
#ifndef QUORVEX_QVJSONSTRING_H
#define QUORVEX_QVJSONSTRING_H

#include <string>

namespace quorvex {

class QVJsonString : public std::string {
 public:
  QVJsonString() = default;
  QVJsonString(const std::string& text);  // NOLINT: implicit by design, like std::string
  QVJsonString(const QVJsonString& other) = default;
  virtual ~QVJsonString() = default;

  QVJsonString& operator=(const QVJsonString& other);
  QVJsonString& operator=(const std::string& text);
  QVJsonString& operator=(const char* text);

  const std::string& get() const { return *this; }
};

}  // namespace quorvex

#endif  // QUORVEX_QVJSONSTRING_H

// A body of plain text (kind TEXT). Thread safety as for every body (QVMessageBody.h).
#ifndef QUORVEX_QVTEXTMESSAGEBODY_H
#define QUORVEX_QVTEXTMESSAGEBODY_H

#include <string>

#include "QVMessageBody.h"

namespace quorvex {

class QVTextMessageBody : public QVMessageBody {
 public:
  explicit QVTextMessageBody(const std::string& text);

  std::string text() const;
  void setText(const std::string& text);

 private:
  std::string mText;
};

}  // namespace quorvex

#endif  // QUORVEX_QVTEXTMESSAGEBODY_H

// An application-defined event with its own key-value pairs, in order (kind CUSTOM).
// Thread safety as for every body (QVMessageBody.h).
#ifndef QUORVEX_QVCUSTOMMESSAGEBODY_H
#define QUORVEX_QVCUSTOMMESSAGEBODY_H

#include <string>
#include <utility>
#include <vector>

#include "QVMessageBody.h"

namespace quorvex {

class QVCustomMessageBody : public QVMessageBody {
 public:
  using Exts = std::vector<std::pair<std::string, std::string>>;

  QVCustomMessageBody();
  explicit QVCustomMessageBody(const std::string& event);

  std::string event() const;
  void setEvent(const std::string& event);
  Exts exts() const;
  void setExts(const Exts& exts);

 private:
  void init();

  std::string mEvent;
  Exts mExts;
};

}  // namespace quorvex

#endif  // QUORVEX_QVCUSTOMMESSAGEBODY_H

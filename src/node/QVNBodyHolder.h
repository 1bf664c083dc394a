// What every message body wrapper holds: one shared core body, or nothing. The nine body
// classes derive from it (through QVNBodyWrap), so code that takes "any body" from script
// (the message's constructor and "addBody") reads the body without knowing its class:
//
//   QVNBodyHolder* holder = QVNMessageBody::UnwrapAny(info[2]);
//   if (holder) message->addBody(holder->getMessageBody());
//
// Ownership: a share of the body, never a copy; the message and every other wrapper of the
// same body hold the same record.
//
// Thread safety: loop thread only; the core body locks itself (QVMessageBody.h).
#ifndef QUORVEX_QVNBODYHOLDER_H
#define QUORVEX_QVNBODYHOLDER_H

#include <memory>

#include "QVMessageBody.h"

namespace quorvex {

class QVNBodyHolder {
 public:
  // A new share of the held body; empty when the wrapper holds none.
  std::shared_ptr<QVMessageBody> getMessageBody() const { return mBody; }

 protected:
  QVNBodyHolder() = default;
  ~QVNBodyHolder() = default;
  QVNBodyHolder(const QVNBodyHolder&) = delete;
  QVNBodyHolder& operator=(const QVNBodyHolder&) = delete;

  // Only a class's typed setter (QVNBodyWrap::hold) stores here, so the body is always of
  // the class's own kind when there is one.
  std::shared_ptr<QVMessageBody> mBody;
};

}  // namespace quorvex

#endif  // QUORVEX_QVNBODYHOLDER_H

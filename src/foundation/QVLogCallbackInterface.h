// A receiver of finished log lines. The script binding implements it to forward lines to
// script code; the log keeps only a pointer and never owns or deletes a receiver.
//
// onLogCallback runs on the log instance's callback thread ("LogCallbackQueue"), with the
// receivers' lock held: it must not add or remove receivers nor destroy the log, and whoever
// removes a receiver from another thread waits until the line being delivered has been
// delivered.
#ifndef QUORVEX_QVLOGCALLBACKINTERFACE_H
#define QUORVEX_QVLOGCALLBACKINTERFACE_H

#include <string>

namespace quorvex {

class QVLogCallbackInterface {
 public:
  virtual ~QVLogCallbackInterface() = default;
  // One finished line: time prefix included, no newline.
  virtual void onLogCallback(const std::string& line) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOGCALLBACKINTERFACE_H

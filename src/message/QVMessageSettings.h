// What the message store and its conversations read of the configuration. The configuration
// manager implements it; the store knows the manager only through it and asks it anew on
// every use, so a change takes effect at the next call.
//
// Implementations may be called from any thread.
#ifndef QUORVEX_QVMESSAGESETTINGS_H
#define QUORVEX_QVMESSAGESETTINGS_H

namespace quorvex {

class QVMessageSettings {
 public:
  virtual ~QVMessageSettings() = default;

  // True when messages are ordered, compared and picked by the server's time, false for the
  // local time.
  virtual bool getSortMessageByServerTime() const = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGESETTINGS_H

// A bridge from the main log to one script function: the log calls onLogCallback on its
// callback thread for every line it writes, and the bridge posts the line to the loop of
// the function's environment, where the function is called with it.
//
// Ownership: made and owned by a "QVLog" object (QVNLog), which registers it with the main
// log before it keeps it and unregisters it before it lets go; every pending line record
// holds a share too, so the bridge outlives its records. Its function reference is released
// on the loop thread whichever holder goes last.
//
// Thread safety: onLogCallback on the log's callback thread (it reads only what is fixed at
// construction); the rest on the loop thread.
#ifndef QUORVEX_QVNLOGCALLBACK_H
#define QUORVEX_QVNLOGCALLBACK_H

#include <napi.h>

#include <memory>
#include <string>

#include "QVLogCallbackInterface.h"
#include "QVNEventHandOff.h"
#include "QVNLiveCount.h"

namespace quorvex {

class QVNLogCallback : public QVLogCallbackInterface,
                       public std::enable_shared_from_this<QVNLogCallback> {
 public:
  static std::shared_ptr<QVNLogCallback> create(Napi::Function function,
                                                std::shared_ptr<QVNEventHandOff> handOff);
  ~QVNLogCallback() override;
  QVNLogCallback(const QVNLogCallback&) = delete;
  QVNLogCallback& operator=(const QVNLogCallback&) = delete;

  void onLogCallback(const std::string& line) override;

  // Whether function is this bridge's function, by the script's strict equality.
  bool holds(const Napi::Value& function) const;

 private:
  class Refs;
  class LineRecord;

  QVNLogCallback(std::unique_ptr<Refs> refs, std::shared_ptr<QVNEventHandOff> handOff);

  std::unique_ptr<Refs> mRefs;
  const bool mHasFunction;
  const std::shared_ptr<QVNEventHandOff> mHandOff;
  QVNLiveCount mLive{"QVLogCallback"};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLOGCALLBACK_H

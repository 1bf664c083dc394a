// The script class "QVLog": script's access to the system's main log (QVLog instance 0).
// Script writes lines at four levels, reads and sets the level, and registers functions
// that receive every line the main log writes. Needs no client.
//
// Ownership: each object owns the bridges (QVNLogCallback) of its own registrations, in the
// order added. They are unregistered from the main log before they are let go: when script
// removes one, when the object is finalised, and when the environment ends (before its
// pending records are dropped).
//
// Thread safety: loop thread only; the registration list also has its own recursive lock,
// since the environment's end reaches it apart from the object.
#ifndef QUORVEX_QVNLOG_H
#define QUORVEX_QVNLOG_H

#include <napi.h>

#include <memory>

#include "Logstream.h"
#include "QVLog.h"
#include "QVNLiveCount.h"
#include "QVNObjectWrap.h"

namespace quorvex {

class QVNLog : public QVNObjectWrap<QVNLog> {
 public:
  static constexpr const char* kClassName = "QVLog";

  static Napi::Object Init(Napi::Env env, Napi::Object exports);
  static Napi::Object NewInstance(Napi::Env env);

  // Reads no arguments; reopens the main log's file in its current folder.
  explicit QVNLog(const Napi::CallbackInfo& info);
  ~QVNLog() override;

  // The log level a script value names: a number from 0 to 2 (a fraction is cut off). False
  // for anything else, which leaves the level alone: the core would take -1 as debug yet
  // report it back as 4294967295.
  static bool logLevelFrom(const Napi::Value& value, QVLog::QVLogLevel* level);

 private:
  class Registrations;

  void log(const Napi::CallbackInfo& info);
  void debug(const Napi::CallbackInfo& info);
  void error(const Napi::CallbackInfo& info);
  void warn(const Napi::CallbackInfo& info);
  void setLogLevel(const Napi::CallbackInfo& info);
  Napi::Value getLogLevel(const Napi::CallbackInfo& info);
  void addLogCallback(const Napi::CallbackInfo& info);
  void removeLogCallback(const Napi::CallbackInfo& info);

  // Writes argument 0, a string or a number, as one line of the stream.
  static void write(const Napi::CallbackInfo& info, Logstream (QVLog::*stream)());

  std::shared_ptr<Registrations> mRegistrations;
  QVNLiveCount mLive{kClassName};
};

}  // namespace quorvex

#endif  // QUORVEX_QVNLOG_H

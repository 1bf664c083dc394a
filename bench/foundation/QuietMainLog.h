// The main log of a benchmark program: in a fresh folder of its own under /tmp (left there),
// warnings and errors only, as a deployed client keeps it. Set once per program.
#ifndef QUORVEX_BENCH_QUIETMAINLOG_H
#define QUORVEX_BENCH_QUIETMAINLOG_H

#include <stdlib.h>

#include "QVLog.h"

namespace quorvex {
namespace bench {

inline void quietMainLog() {
  static const bool done = [] {
    char folder[] = "/tmp/qv_bench_log_XXXXXX";
    if (::mkdtemp(folder)) QVLog::getInstance(0)->setLogPath(folder);
    QVLog::getInstance(0)->setLogLevel(QVLog::LOG_WARNING);
    return true;
  }();
  (void)done;
}

}  // namespace bench
}  // namespace quorvex

#endif  // QUORVEX_BENCH_QUIETMAINLOG_H

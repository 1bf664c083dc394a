// A quick look at a database file before the store uses it, to tell a damaged file from a
// sound one: the schema is read whole, and every table and index of the store's schema that
// the file has is read at both ends (its first and its last entry). A file whose header is
// intact but whose pages are overwritten would otherwise open and then answer every read
// with nothing, which looks like a user without contacts or messages.
//
// What counts as damage: SQLite reporting a malformed file (SQLITE_CORRUPT) or something
// that is no database (SQLITE_NOTADB) at any step. Other failures (a busy or missing table)
// are not the probe's to judge. The probe only reads; the file is left as it was.
//
// Cost: a few pages per table and index, whatever the number of rows, so it stays small on
// a file of a million messages. Damage in the middle of a large table is left to the reads
// that reach it.
//
// The write-ahead log beside a file (what a kill before a checkpoint leaves) is judged by
// checkLog before SQLite opens the file, on its bytes alone: SQLite takes a log up to its
// first frame whose checksum fails and silently drops the rest. A damaged header would lose
// every commit of the log: damage. A frame that does not hold with committed frames after
// it is what a power loss among lazy commits can leave (their frames, each of several disk
// blocks, may reach the disk out of order): SQLite keeps the commits before that frame and
// drops the later ones, so the finding says so (dropsCommits) for the caller to keep the log
// as found before SQLite touches it. A log that merely ends in a frame that was being written
// when the process died (no commit after it) is what a kill leaves and is sound. The pages a
// sound log holds are read through it by check, like the file's own.
//
// No state; check runs on a Connection it is given, checkLog on a path, both under the
// caller's database lock.
#ifndef QUORVEX_QVDATABASEPROBE_H
#define QUORVEX_QVDATABASEPROBE_H

#include <string>

namespace quorvex {

class Connection;

class QVDatabaseProbe {
 public:
  struct Finding {
    bool damaged = false;
    // checkLog only, and never with damaged: SQLite would take the log only up to a frame
    // that does not hold and drop the committed frames after it.
    bool dropsCommits = false;
    // What was being read ("the schema", "table message", "index message_index").
    std::string where;
    // SQLite's extended result code and message of the failure.
    int code = 0;
    std::string message;
  };

  static Finding check(Connection& connection);
  // The log at `logPath` ("<file>-wal"); no finding when there is none or it is empty.
  static Finding checkLog(const std::string& logPath);
};

}  // namespace quorvex

#endif  // QUORVEX_QVDATABASEPROBE_H

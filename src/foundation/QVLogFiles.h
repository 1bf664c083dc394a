// The files of one log in its folder: the current file "<base>.log" and the rotated ones
// "<base>_YYYY-MM-DD_hh-mm-ss.log" (local time of the rotation). Knows their names, their
// order, where the next rotated file goes and which rotated files a rotation removes.
//
//   QVLogFiles files("quorvex");
//   renameFile(folder + "/" + files.currentName(), files.nextRotatedPath(folder, now));
//   files.removeOldRotated(folder, 3);
//
// Byte order of rotated names is the order of their dates, and the cleanup keeps the names
// that sort last; so a new rotated name always sorts after every rotated file already
// there, also when rotations come faster than one a second or the clock went back.
//
// Ownership and threads: a value holding only the base word; every call reads the folder
// afresh and may be made from any thread. The folder may change under a call: a file that
// vanishes meanwhile is skipped.
#ifndef QUORVEX_QVLOGFILES_H
#define QUORVEX_QVLOGFILES_H

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace quorvex {

class QVLogFiles {
 public:
  explicit QVLogFiles(std::string baseWord);

  const std::string& baseWord() const { return mBaseWord; }
  // "<base>.log"
  std::string currentName() const;
  // The rotated name of an instant, from its local time to the second.
  std::string rotatedName(std::chrono::system_clock::time_point time) const;
  // A name of the rotated pattern with this base word (digits where the date goes).
  bool isRotatedName(const std::string& name) const;

  // Where the current file goes when it is rotated at `now`: the rotated name of `now`,
  // or, when a rotated file of this log already sorts there or later, the first name
  // after the last of them; never an existing entry.
  std::string nextRotatedPath(const std::string& folder,
                              std::chrono::system_clock::time_point now) const;
  // Removes the rotated files of this log whose names sort first until `keep` remain.
  // Nothing else in the folder is touched; removal failures are ignored.
  void removeOldRotated(const std::string& folder, size_t keep) const;
  // The current file and the rotated files of this log (regular files only), the oldest
  // rotated one first and the current one last; empty when the folder cannot be read.
  std::vector<std::string> list(const std::string& folder) const;

  // The order of list(), by path: a rotated file before any current one, rotated files by
  // status-change time (whole seconds). A current file is one whose name contains
  // "quorvex.log" or "qv_msg.log".
  static bool createdBefore(const std::string& a, const std::string& b);

 private:
  // The rotated name one second after `rotated` in calendar terms; empty when `rotated`
  // holds no valid date or nothing of the pattern comes after it.
  std::string nameAfter(const std::string& rotated) const;
  std::vector<std::string> rotatedNamesIn(const std::string& folder) const;

  std::string mBaseWord;
};

}  // namespace quorvex

#endif  // QUORVEX_QVLOGFILES_H

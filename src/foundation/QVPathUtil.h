// Where the system keeps its files, and the file-system queries and changes that every
// component uses without holding a QVPathUtil object.
//
// The static operations test, measure, rename and remove files, find a free name for a
// download, split paths and recognise URI-style paths. They keep no state, take no lock and
// may be called from any thread; they write no log line and throw nothing: every failure is
// reported through the result (false, 0 or the empty text). A file that another thread or
// process changes between two calls gives the answer of the moment of each call.
//
// An instance describes the folder layout below one work folder; the client creates one at
// start-up and hands it on in a shared pointer.
#ifndef QUORVEX_QVPATHUTIL_H
#define QUORVEX_QVPATHUTIL_H

#include <cstdint>
#include <string>

namespace quorvex {

class QVPathUtil {
 public:
  virtual ~QVPathUtil() = default;

  // --- File operations (static) ---

  // True when the path exists, be it a file or a folder.
  static bool isFileExist(const std::string& path);
  // True when the path exists and is a folder.
  static bool isDirectory(const std::string& path);
  // Size in bytes of a regular file; 0 for an empty or missing path and for anything that is
  // not a regular file (a folder, for one).
  static int64_t fileSize(const std::string& path);
  // False when `from` does not exist; otherwise whether the rename succeeded. An existing
  // `to` is replaced.
  static bool renameFile(const std::string& from, const std::string& to);
  // Removes a file, or a folder with everything in it, depth first, stopping at the first
  // entry that cannot be removed. A symbolic link is removed itself; what it points to is
  // left alone, so a link inside a tree never leads the removal into another folder.
  // False when the path does not exist or a step fails.
  static bool removeFile(const std::string& path);
  // When `path` exists, changes it to the first free name with "(1)", "(2)", ... inserted
  // before the extension of its last component (appended when that has none) and returns
  // true. A free path is left as it is and gives false.
  static bool existFileChangePath(std::string& path);

  // The text after the last "/" or "\"; the whole path when it holds neither.
  static std::string lastPathComponent(const std::string& path);
  // The text before the last "/" or "\"; the empty text when it holds neither.
  static std::string filePath(const std::string& path);

  // At least 7 bytes, beginning with "file".
  static bool isUriStartWithFile(const std::string& text);
  // At least 10 bytes, beginning with "content".
  static bool isUriStartWithContent(const std::string& text);
  static bool isUriPath(const std::string& text);
  // The text itself when it is an absolute path (begins with "/"); otherwise empty.
  static std::string filePathByUri(const std::string& text);
};

}  // namespace quorvex

#endif  // QUORVEX_QVPATHUTIL_H

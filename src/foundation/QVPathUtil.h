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
// start-up and hands it on in a shared pointer. Its folders are fixed by the constructor, so
// an instance may be shared by any number of threads. Below the work folder:
//   quorvexDB/<user>.db    the per-user database
//   quorvexDBPW/<user>.db  a second per-user database file
//   quorvexTemp/<n>.db     temporary database files
//   quorvexLog/            the log files, unless a log folder is configured
//   appdata/<user>/<conversation id>/  downloaded attachments, unless a download folder is
//                          configured
// The folders hold the user's messages and tokens, so the ones created here are for the
// owner only (0700). The getters create their folder, missing parents first, on every call.
#ifndef QUORVEX_QVPATHUTIL_H
#define QUORVEX_QVPATHUTIL_H

#include <cstdint>
#include <string>

namespace quorvex {

class QVPathUtil {
 public:
  // An empty work folder means "."; an empty log folder becomes work + "/quorvexLog" and an
  // empty download folder work + "/appdata", both created here. Configured log and download
  // folders are kept as given and not created.
  QVPathUtil(const std::string& workPath, const std::string& logPath,
             const std::string& downloadPath);
  virtual ~QVPathUtil() = default;

  // The log folder an instance made from these two has, found without creating anything,
  // so that the log can be given its folder before the folders are made (and logged).
  static std::string logFolderFor(const std::string& workPath, const std::string& logPath);

  // --- Folder layout ---

  std::string logPath() const;
  std::string downloadPath() const;

  // work + "/quorvexDB", "/quorvexDBPW" or "/quorvexTemp", created when missing; the empty
  // text when the folder cannot be made.
  std::string dbPath() const;
  std::string dbPasswordPath() const;
  std::string dbTempPath() const;

  // dbPath() + "/" + user + ".db"; the empty text when the folder cannot be made or the
  // user name is not a safe file name (see isSafePathComponent).
  std::string dbPathForUser(const std::string& user) const;
  // The same below dbPasswordPath().
  std::string dbPasswordPathForUser(const std::string& user) const;
  // dbTempPath() + "/" + a random number + ".db" (the user does not enter the name); the
  // empty text when the folder cannot be made.
  std::string dbTempPathForUser(const std::string& user) const;

  // download folder + "/" + user, created when missing; the user name passes through
  // safePathComponent.
  std::string userAttachmentsPath(const std::string& user) const;
  // userAttachmentsPath(user) + "/" + conversationId, both folders created when missing
  // (a failure to create them shows later, when a file is written there). The names come
  // from peers and servers: each passes through safePathComponent, so the result always
  // lies two levels below the download folder.
  std::string userAttachmentsPathForConversation(const std::string& user,
                                                 const std::string& conversationId) const;

  // True when the path exists (a file or a folder); otherwise makeDirTree(path).
  static bool makeDirectory(const std::string& path);
  // Creates the folder and every missing parent, top first, each for the owner only. The
  // root counts as an existing parent. False for an empty path or when a folder cannot be
  // made; the reason goes to the main log.
  static bool makeDirTree(const std::string& path);

  // True when `name` can stand as one component of a path without leaving its folder: not
  // "", "." or "..", and free of "/", "\" and NUL.
  static bool isSafePathComponent(const std::string& name);
  // A safe name unchanged unless it holds "%"; otherwise "%", "/", "\" and NUL are written
  // as "%25", "%2F", "%5C" and "%00", "." and ".." as "%2E" and "%2E%2E", and "" as "%".
  // Different names give different results.
  static std::string safePathComponent(const std::string& name);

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

  // True when the entry `path` names lies inside `folder` (at any depth), judged on the
  // resolved folders: links and "." or ".." in the folders are followed, and the folders are
  // compared component by component (so "/a/bobby/x" is not inside "/a/bob"). The last
  // component of `path` itself is not followed: a link inside the folder is inside, wherever
  // it points. False when the entry's folder or `folder` does not exist, and for a path
  // ending in "/", "." or "..".
  static bool isInsideFolder(const std::string& path, const std::string& folder);

  // The whole of a regular file into `contents`. False, with `contents` unchanged, when the
  // path is missing, is not a regular file or cannot be read.
  static bool readFile(const std::string& path, std::string& contents);
  // Replaces the file with `contents` in one step: the text goes to a new file beside it
  // ("<path>.XXXXXX", owner only), is flushed to the disk and renamed over `path`. A crash or
  // a failure at any point leaves the previous file whole; on failure the new file is
  // removed. False when any step fails (a missing folder, a full disk, an exceeded size
  // limit).
  static bool writeFileAtomically(const std::string& path, const std::string& contents);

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

 private:
  std::string mWorkPath;
  std::string mLogPath;
  std::string mDownloadPath;
};

}  // namespace quorvex

#endif  // QUORVEX_QVPATHUTIL_H

/*
 * Builds the folder layout below one work folder and does the file-system work behind it with
 * POSIX calls. The database and attachment getters join names to a base folder and create what is
 * missing through makeDirectory, which hands over to makeDirTree. User names and conversation ids
 * pass through isSafePathComponent, which refuses, or safePathComponent, which encodes, before
 * they enter a path. The folders of an instance are set in the constructor and only read
 * afterwards; the static operations ask the file system afresh on each call.
 */
#include "QVPathUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "QVFileDescriptor.h"
#include "QVLog.h"
#include "QVUtil.h"

namespace quorvex {

namespace {

// Lets the handle close the folder on every way out, the early return of removeEntries included.
struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// The absolute path with every link, "." and ".." resolved; "" when it does not exist.
std::string resolvedPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so free has to release it.
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Removes every entry of an open folder; stops at the first one that cannot be removed.
bool removeEntries(const std::string& folder) {
  DirHandle dir(opendir(folder.c_str()));
  if (!dir) return false;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    // Following these two would lead the removal back into the folder itself or up into its
    // parent.
    if (name == "." || name == "..") continue;
    // removeFile calls back into this function for a subfolder, so one folder handle stays open
    // for each level of depth.
    if (!QVPathUtil::removeFile(folder + "/" + name)) return false;
  }
  // readdir gives null at the end and on an error alike; if entries are left over, the rmdir in
  // removeFile fails and reports it.
  return true;
}

// The work folder holds the user's messages and tokens: nobody but the owner gets in.
constexpr mode_t kFolderMode = 0700;

void logDebug(const std::string& line) { QVLog::getInstance(0)->getDebugLogStream() << line; }
void logError(const std::string& line) { QVLog::getInstance(0)->getErrorLogStream() << line; }

// Reads errno as it stands, so it must run before another call can change it.
std::string systemError() { return std::strerror(errno); }

// "a/b/" and "a/b" name one folder; the root stays "/".
std::string withoutTrailingSlashes(const std::string& path) {
  // A path of slashes only has no such character: "///" becomes "/".
  const size_t last = path.find_last_not_of('/');
  return last == std::string::npos ? path.substr(0, 1) : path.substr(0, last + 1);
}

// A folder made by someone else between our check and our mkdir is as good as ours.
bool createFolder(const std::string& path) {
  // EEXIST is also reported when a plain file has the name, hence the folder test.
  return ::mkdir(path.c_str(), kFolderMode) == 0 ||
         (errno == EEXIST && QVPathUtil::isDirectory(path));
}

}  // namespace

std::string QVPathUtil::logFolderFor(const std::string& workPath, const std::string& logPath) {
  if (!logPath.empty()) return logPath;
  return (workPath.empty() ? std::string(".") : workPath) + "/quorvexLog";
}

QVPathUtil::QVPathUtil(const std::string& workPath, const std::string& logPath,
                       const std::string& downloadPath)
    : mWorkPath(workPath.empty() ? "." : workPath), mLogPath(logFolderFor(workPath, logPath)),
      mDownloadPath(downloadPath) {
  if (logPath.empty()) makeDirectory(mLogPath);
  // Works from mWorkPath, not the parameter: an empty work folder is already "." here and gives
  // "./appdata".
  if (mDownloadPath.empty()) {
    mDownloadPath = mWorkPath + "/appdata";
    makeDirectory(mDownloadPath);
  }
}

std::string QVPathUtil::logPath() const { return mLogPath; }

std::string QVPathUtil::downloadPath() const { return mDownloadPath; }

std::string QVPathUtil::dbPath() const {
  const std::string path = mWorkPath + "/quorvexDB";
  return makeDirectory(path) ? path : std::string();
}

std::string QVPathUtil::dbPasswordPath() const {
  const std::string path = mWorkPath + "/quorvexDBPW";
  return makeDirectory(path) ? path : std::string();
}

std::string QVPathUtil::dbTempPath() const {
  const std::string path = mWorkPath + "/quorvexTemp";
  return makeDirectory(path) ? path : std::string();
}

std::string QVPathUtil::dbPathForUser(const std::string& user) const {
  // Refuses a name instead of encoding it, and does so before dbPath(), so a refused name such as
  // "../x" creates no folder.
  if (!isSafePathComponent(user)) return std::string();
  const std::string folder = dbPath();
  return folder.empty() ? std::string() : folder + "/" + user + ".db";
}

std::string QVPathUtil::dbPasswordPathForUser(const std::string& user) const {
  if (!isSafePathComponent(user)) return std::string();
  const std::string folder = dbPasswordPath();
  return folder.empty() ? std::string() : folder + "/" + user + ".db";
}

std::string QVPathUtil::dbTempPathForUser(const std::string&) const {
  const std::string folder = dbTempPath();
  if (folder.empty()) return std::string();
  return folder + "/" + std::to_string(QVUtil::getRandom(2147483647)) + ".db";
}

std::string QVPathUtil::userAttachmentsPath(const std::string& user) const {
  // Encoding keeps the name a single component: user "a/b" gets the folder "a%2Fb", not a folder
  // "b" inside "a".
  const std::string userFolder = mDownloadPath + "/" + safePathComponent(user);
  makeDirectory(userFolder);
  return userFolder;
}

std::string QVPathUtil::userAttachmentsPathForConversation(
    const std::string& user, const std::string& conversationId) const {
  const std::string userFolder = userAttachmentsPath(user);
  const std::string conversationFolder = userFolder + "/" + safePathComponent(conversationId);
  makeDirectory(conversationFolder);
  return conversationFolder;
}

bool QVPathUtil::makeDirectory(const std::string& path) {
  // Testing first spares the getters, which come here on every call, the "directory exist" line
  // that makeDirTree logs.
  return isFileExist(path) || makeDirTree(path);
}

bool QVPathUtil::makeDirTree(const std::string& requested) {
  if (requested.empty()) return false;
  // With the slash kept, the parent of "a/b/" would come out as "a/b", the folder itself.
  const std::string path = withoutTrailingSlashes(requested);
  if (isFileExist(path)) {
    logDebug("directory exist: " + path);
    return true;
  }
  const size_t slash = path.rfind('/');
  // A bare name such as "a" has no parent to check and is created in the current folder.
  if (slash != std::string::npos) {
    // For "/a" the text before the slash is empty, so the root is named outright.
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    // With only "a" present, "a/b/c" first recurses for "a/b" and then makes "c". Each parent is
    // shorter than its child, so the recursion ends.
    if (!isFileExist(parent) && !makeDirTree(parent)) {
      logError("parentPath mkdir failed: " + systemError());
      return false;
    }
    // Creating an entry takes write and search permission on the parent; read permission is
    // demanded as well.
    if (access(parent.c_str(), R_OK | W_OK | X_OK) != 0) {
      logError("parentPath no operation permissions: " + systemError());
      return false;
    }
  }
  if (!createFolder(path)) {
    logError("mkdir failed: " + systemError());
    return false;
  }
  logDebug("mkdir success");
  return true;
}

bool QVPathUtil::isSafePathComponent(const std::string& name) {
  // The length 3 is needed because the set holds a NUL, at which a plain C string would end.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string QVPathUtil::safePathComponent(const std::string& name) {
  // A name with "%" is encoded although it is safe; otherwise "a%2Fb" and "a/b" would share one
  // result.
  if (isSafePathComponent(name) && name.find('%') == std::string::npos) return name;
  // The results of these three cases cannot come from another name, since a "%" in the input
  // always turns into "%25": the name "%2E" becomes "%252E".
  if (name.empty()) return "%";
  if (name == ".") return "%2E";
  if (name == "..") return "%2E%2E";
  std::string encoded;
  for (const char c : name) {
    switch (c) {
      case '%': encoded += "%25"; break;
      case '/': encoded += "%2F"; break;
      case '\\': encoded += "%5C"; break;
      case '\0': encoded += "%00"; break;
      default: encoded += c;
    }
  }
  return encoded;
}

bool QVPathUtil::isFileExist(const std::string& path) {
  struct stat info;
  // stat follows links, so a link whose target is gone counts as missing.
  return stat(path.c_str(), &info) == 0;
}

bool QVPathUtil::isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t QVPathUtil::fileSize(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<int64_t>(info.st_size);
}

bool QVPathUtil::renameFile(const std::string& from, const std::string& to) {
  if (!isFileExist(from)) return false;
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool QVPathUtil::removeFile(const std::string& path) {
  // lstat, not stat: a link is an entry of its own, never the folder it points to.
  struct stat info;
  if (path.empty() || lstat(path.c_str(), &info) != 0) return false;
  // A link to a folder is not a folder to lstat and is unlinked here like a file.
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0;
  if (!removeEntries(path)) return false;
  // rmdir takes only an empty folder, so the entries must go first; one added meanwhile makes it
  // fail.
  return rmdir(path.c_str()) == 0;
}

// Only the parent of the entry is resolved, so the entry itself need not exist.
bool QVPathUtil::isInsideFolder(const std::string& path, const std::string& folder) {
  const size_t separator = path.rfind('/');
  const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
  // The parent of "/a/b/.." is "/a/b", yet the path names "/a"; judging it by its parent would
  // give a wrong answer.
  if (name.empty() || name == "." || name == "..") return false;
  const std::string parent = separator == std::string::npos ? std::string(".")
                             : separator == 0               ? std::string("/")
                                                            : path.substr(0, separator);
  const std::string resolvedParent = resolvedPath(parent);
  const std::string resolvedFolder = resolvedPath(folder);
  if (resolvedParent.empty() || resolvedFolder.empty()) return false;
  // The root needs its own case: it already ends in "/", so the test below would look for a second
  // one after it.
  if (resolvedParent == resolvedFolder || resolvedFolder == "/") return true;
  // Both are resolved, absolute and without a trailing "/": a prefix followed by "/" is a
  // whole component.
  return resolvedParent.size() > resolvedFolder.size() &&
         resolvedParent.compare(0, resolvedFolder.size(), resolvedFolder) == 0 &&
         resolvedParent[resolvedFolder.size()] == '/';
}

bool QVPathUtil::existFileChangePath(std::string& path) {
  if (!isFileExist(path)) return false;
  size_t separator = path.rfind('\\');
  if (separator == std::string::npos) separator = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last separator belongs to a folder: "a.d/file" has no extension and becomes
  // "a.d/file(1)".
  const bool hasExtension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  // The cut is at the last dot, so "x.tar.gz" becomes "x.tar(1).gz".
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string();
  for (unsigned long long number = 1;; ++number) {
    // Each try starts from the original stem, so the numbers replace one another: "p(1).jpg", then
    // "p(2).jpg".
    std::string candidate = stem + "(" + std::to_string(number) + ")" + extension;
    if (!isFileExist(candidate)) {
      path = std::move(candidate);
      return true;
    }
  }
}

std::string QVPathUtil::lastPathComponent(const std::string& path) {
  // A path ending in a separator gives the empty text, as nothing follows it.
  const size_t separator = lastSeparator(path);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string QVPathUtil::filePath(const std::string& path) {
  const size_t separator = lastSeparator(path);
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

bool QVPathUtil::isUriStartWithFile(const std::string& text) {
  return text.size() >= 7 && startsWith(text, "file");
}

bool QVPathUtil::isUriStartWithContent(const std::string& text) {
  return text.size() >= 10 && startsWith(text, "content");
}

bool QVPathUtil::isUriPath(const std::string& text) {
  return isUriStartWithFile(text) || isUriStartWithContent(text);
}

std::string QVPathUtil::filePathByUri(const std::string& text) {
  return startsWith(text, "/") ? text : std::string();
}

bool QVPathUtil::readFile(const std::string& path, std::string& contents) {
  // Non-blocking, so that opening a pipe does not wait for a writer; regular files ignore
  // the flag. A folder opens on this platform: only regular files are read.
  QVFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return false;
  struct stat info;
  // Asks the open descriptor, not the path, so the file tested is the one read, even if the path
  // is replaced meanwhile.
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Collects into a local text, so that a read failing halfway leaves `contents` untouched.
  std::string text;
  if (!file.readAll(text)) return false;
  contents = std::move(text);
  return true;
}

bool QVPathUtil::writeFileAtomically(const std::string& path, const std::string& contents) {
  if (path.empty()) return false;
  // Lies in the folder of the target, because rename cannot cross file systems. mkostemp replaces
  // the six X in place, after which this holds the real name.
  std::string temporary = path + ".XXXXXX";
  QVFileDescriptor file(::mkostemp(&temporary[0], O_CLOEXEC));
  // No file was made in this case, so there is nothing to remove.
  if (!file.valid()) {
    logError("writeFileAtomically: cannot create " + temporary + ": " + systemError());
    return false;
  }
  // The rename runs only after the text is written, synced and closed; renaming earlier could put
  // an incomplete file in place of the old one after a crash.
  if (!file.writeSyncAndClose(contents) ||
      std::rename(temporary.c_str(), path.c_str()) != 0) {
    // Logged before the unlink, which could overwrite errno.
    logError("writeFileAtomically: cannot write " + path + ": " + systemError());
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace quorvex

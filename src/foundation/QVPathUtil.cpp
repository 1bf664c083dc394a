#include "QVPathUtil.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace quorvex {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Removes every entry of an open folder; stops at the first one that cannot be removed.
bool removeEntries(const std::string& folder) {
  DirHandle dir(opendir(folder.c_str()));
  if (!dir) return false;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!QVPathUtil::removeFile(folder + "/" + name)) return false;
  }
  return true;
}

}  // namespace

bool QVPathUtil::isFileExist(const std::string& path) {
  struct stat info;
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
  if (!S_ISDIR(info.st_mode)) return unlink(path.c_str()) == 0;
  if (!removeEntries(path)) return false;
  return rmdir(path.c_str()) == 0;
}

bool QVPathUtil::existFileChangePath(std::string& path) {
  if (!isFileExist(path)) return false;
  size_t separator = path.rfind('\\');
  if (separator == std::string::npos) separator = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && (separator == std::string::npos || dot > separator);
  const std::string stem = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string();
  for (unsigned long long number = 1;; ++number) {
    std::string candidate = stem + "(" + std::to_string(number) + ")" + extension;
    if (!isFileExist(candidate)) {
      path = std::move(candidate);
      return true;
    }
  }
}

std::string QVPathUtil::lastPathComponent(const std::string& path) {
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

}  // namespace quorvex

#include "QVLogFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

#include "QVPathUtil.h"

namespace quorvex {

namespace {

// The date part of a rotated name after the base word; 0 stands for a digit. A constant
// without a destructor: the writer thread may still rotate while static objects are
// destroyed at exit.
constexpr std::string_view kRotatedShape = "_0000-00-00_00-00-00.log";

// Entries that a rotated name may collide with although no rotated file sorts there (a
// folder of that name, say); each one costs a look at the next second.
constexpr int kMaxCollisions = 1000;

bool isCurrentLogName(const std::string& name) {
  return name.find("quorvex.log") != std::string::npos ||
         name.find("qv_msg.log") != std::string::npos;
}

// The order of createdBefore as a key: rotated files by status-change time, every current
// file after them.
std::pair<bool, long long> creationKey(const std::string& path) {
  if (isCurrentLogName(QVPathUtil::lastPathComponent(path))) return {true, 0};
  struct stat info;
  const long long changed = stat(path.c_str(), &info) == 0 ? info.st_ctime : 0;
  return {false, changed};
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Names of the regular files directly in a folder; empty when it cannot be read.
std::vector<std::string> regularFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return names;
  while (dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    struct stat info;
    if (name == "." || name == "..") continue;
    if (lstat(joinPath(folder, name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    names.push_back(name);
  }
  return names;
}

std::string formatRotatedName(const std::string& base, const std::tm& date) {
  char name[128];
  std::snprintf(name, sizeof name, "%s_%04d-%02d-%02d_%02d-%02d-%02d.log", base.c_str(),
                date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min,
                date.tm_sec);
  return name;
}

int digitsAt(const std::string& text, size_t at, size_t count) {
  return std::stoi(text.substr(at, count));
}

}  // namespace

QVLogFiles::QVLogFiles(std::string baseWord) : mBaseWord(std::move(baseWord)) {}

std::string QVLogFiles::currentName() const { return mBaseWord + ".log"; }

std::string QVLogFiles::rotatedName(std::chrono::system_clock::time_point time) const {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch());
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  return formatRotatedName(mBaseWord, local);
}

bool QVLogFiles::isRotatedName(const std::string& name) const {
  if (name.size() != mBaseWord.size() + kRotatedShape.size()) return false;
  if (name.compare(0, mBaseWord.size(), mBaseWord) != 0) return false;
  for (size_t i = 0; i < kRotatedShape.size(); ++i) {
    const char got = name[mBaseWord.size() + i];
    const bool fits = kRotatedShape[i] == '0' ? std::isdigit(static_cast<unsigned char>(got)) != 0
                                              : got == kRotatedShape[i];
    if (!fits) return false;
  }
  return true;
}

std::string QVLogFiles::nameAfter(const std::string& rotated) const {
  if (!isRotatedName(rotated)) return std::string();
  const size_t at = mBaseWord.size();
  std::tm date{};
  date.tm_year = digitsAt(rotated, at + 1, 4) - 1900;
  date.tm_mon = digitsAt(rotated, at + 6, 2) - 1;
  date.tm_mday = digitsAt(rotated, at + 9, 2);
  date.tm_hour = digitsAt(rotated, at + 12, 2);
  date.tm_min = digitsAt(rotated, at + 15, 2);
  date.tm_sec = digitsAt(rotated, at + 18, 2);
  const bool valid = date.tm_mon >= 0 && date.tm_mon < 12 && date.tm_mday >= 1 &&
                     date.tm_mday <= 31 && date.tm_hour < 24 && date.tm_min < 60 &&
                     date.tm_sec <= 60;
  if (!valid) return std::string();
  // Calendar arithmetic without a time zone: the next name, not an instant, is wanted, and a
  // local clock's repeated or skipped hour must not bend it.
  const std::time_t next = timegm(&date) + 1;
  std::tm after{};
  if (!gmtime_r(&next, &after)) return std::string();
  std::string name = formatRotatedName(mBaseWord, after);
  return isRotatedName(name) && name > rotated ? name : std::string();
}

std::vector<std::string> QVLogFiles::rotatedNamesIn(const std::string& folder) const {
  std::vector<std::string> rotated;
  for (std::string& name : regularFilesIn(folder)) {
    if (isRotatedName(name)) rotated.push_back(std::move(name));
  }
  return rotated;
}

std::string QVLogFiles::nextRotatedPath(const std::string& folder,
                                        std::chrono::system_clock::time_point now) const {
  std::string name = rotatedName(now);
  const std::vector<std::string> existing = rotatedNamesIn(folder);
  if (!existing.empty()) {
    const std::string& last = *std::max_element(existing.begin(), existing.end());
    if (name <= last) {
      std::string after = nameAfter(last);
      if (!after.empty()) name = std::move(after);
    }
  }
  for (int i = 0; i < kMaxCollisions && QVPathUtil::isFileExist(joinPath(folder, name)); ++i) {
    std::string after = nameAfter(name);
    if (after.empty()) break;
    name = std::move(after);
  }
  return joinPath(folder, name);
}

void QVLogFiles::removeOldRotated(const std::string& folder, size_t keep) const {
  // Only this log's own rotated files: the log folder may be the work folder, where the
  // database and temporary folders carry the same base word.
  std::vector<std::string> rotated = rotatedNamesIn(folder);
  if (rotated.size() <= keep) return;
  std::sort(rotated.begin(), rotated.end());
  for (size_t i = 0; i + keep < rotated.size(); ++i) {
    QVPathUtil::removeFile(joinPath(folder, rotated[i]));
  }
}

std::vector<std::string> QVLogFiles::list(const std::string& folder) const {
  struct Entry {
    std::pair<bool, long long> key;
    std::string name;
  };
  std::vector<Entry> entries;
  for (std::string& name : regularFilesIn(folder)) {
    if (name != currentName() && !isRotatedName(name)) continue;
    entries.push_back({creationKey(joinPath(folder, name)), std::move(name)});
  }
  // Keys are read once, so a file that changes during the sort cannot upset it; equal
  // times fall back to the names, which for rotated files is their date order.
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return std::tie(x.key, x.name) < std::tie(y.key, y.name);
  });
  std::vector<std::string> names;
  for (Entry& entry : entries) names.push_back(std::move(entry.name));
  return names;
}

bool QVLogFiles::createdBefore(const std::string& a, const std::string& b) {
  return creationKey(a) < creationKey(b);
}

}  // namespace quorvex

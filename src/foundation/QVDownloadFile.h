// The file a download writes into: a new temporary file beside the destination (same folder,
// so the final rename stays on one file system), put in the destination's place only by
// commit(). Until then the destination keeps what it held, whatever happens to the transfer;
// a temporary file that is not committed is removed with the object.
//
// One thread at a time; no lock. Several downloads to the same destination each get their
// own temporary file; the last commit wins.
#ifndef QUORVEX_QVDOWNLOADFILE_H
#define QUORVEX_QVDOWNLOADFILE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace quorvex {

class QVDownloadFile {
 public:
  // Creates the temporary file. isOpen() is false when the folder does not exist or cannot be
  // written, or when the destination is a folder.
  explicit QVDownloadFile(const std::string& destination);
  ~QVDownloadFile();
  QVDownloadFile(const QVDownloadFile&) = delete;
  QVDownloadFile& operator=(const QVDownloadFile&) = delete;

  bool isOpen() const { return mFile != nullptr; }
  std::FILE* file() const { return mFile; }
  const std::string& temporaryPath() const { return mTemporaryPath; }

  // Bytes written so far.
  int64_t size();
  // Empties the temporary file and writes on from its start (a redirect's body is no part
  // of the file). False when the file cannot be emptied.
  bool truncate();
  // Closes the temporary file and renames it over the destination. False, with errno set,
  // when the data could not be written out or the rename failed; the destination is then
  // untouched and the temporary file removed.
  bool commit();
  // Closes and removes the temporary file; the destination is untouched.
  void discard();

 private:
  bool close();

  std::string mDestination;
  std::string mTemporaryPath;
  std::FILE* mFile = nullptr;
};

}  // namespace quorvex

#endif  // QUORVEX_QVDOWNLOADFILE_H

// A write-ahead log as SQLite left it beside a database file, read and changed byte for byte
// by the file format's own rules (the 32-byte header, frames of a 24-byte header and one page
// image, the salts and the running checksum over both), never through SQLite: for the tests
// that damage what a log holds while keeping it a log SQLite takes as committed.
//
//   test::WriteAheadLogFile log(dbFile + "-wal");
//   log.overwritePage(log.lastFrameOf(rootPage), 0, std::string(16, '\xa5'),
//                     test::WriteAheadLogFile::Checksums::MadeRight);
#ifndef QUORVEX_TESTS_WRITEAHEADLOGFILE_H
#define QUORVEX_TESTS_WRITEAHEADLOGFILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex {
namespace test {

class WriteAheadLogFile {
 public:
  // After a change: made right again (a log SQLite takes whole), or left as they were (the
  // change looks like damage done on the disk).
  enum class Checksums { MadeRight, LeftAsTheyWere };

  // Reads the file; frameCount() is 0 when it holds no valid header.
  explicit WriteAheadLogFile(std::string path);

  // The frames of the log's current generation (those carrying the header's salts), in
  // order.
  std::size_t frameCount() const { return mFramePages.size(); }
  std::uint32_t pageOf(std::size_t frame) const { return mFramePages[frame]; }
  // Whether the frame is the last of its transaction (its header holds the file's size after
  // the commit).
  bool endsATransaction(std::size_t frame) const;
  // The last frame that holds the page, whose image a reader sees; -1 when none does.
  long lastFrameOf(std::uint32_t page) const;
  // Puts `bytes` into the frame's page image from `offset` on, with every checksum from that
  // frame on as asked, and writes the file back.
  void overwritePage(std::size_t frame, std::size_t offset, const std::string& bytes,
                     Checksums checksums);
  // Puts `bytes` into the log's header from `offset` on and writes the file back.
  void overwriteHeader(std::size_t offset, const std::string& bytes);

 private:
  std::size_t frameOffset(std::size_t frame) const;
  void rechecksumFrom(std::size_t frame);

  std::string mPath;
  std::string mBytes;
  std::uint32_t mPageSize = 0;
  bool mBigEndianWords = false;
  std::vector<std::uint32_t> mFramePages;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_WRITEAHEADLOGFILE_H

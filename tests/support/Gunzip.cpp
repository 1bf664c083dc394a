/*
 * Unpacks a gzip file in memory and runs shell commands for their exit status or their output. The
 * two command helpers share no state with the unpacking, which reads the whole file before it
 * starts.
 */
#include "Gunzip.h"

#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "TempDir.h"

namespace quorvex {
namespace test {

std::string gunzipFile(const std::string& path, bool& ok) {
  ok = false;
  const std::string compressed = TempDir::readFile(path);
  if (compressed.empty()) return {};
  z_stream stream{};
  // Adding 16 to the window bits makes zlib accept only a gzip wrapper, so a plain zlib stream
  // fails.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return {};
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  std::array<char, 16384> buffer;
  int status = Z_OK;
  // Input left after Z_STREAM_END is taken as another member, so two members holding "a" and "b"
  // give "ab". Truncated input makes inflate() return Z_BUF_ERROR, which leaves the loop with ok
  // false.
  while (status != Z_STREAM_END || stream.avail_in > 0) {
    if (status == Z_STREAM_END && inflateReset(&stream) != Z_OK) break;  // next member
    stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
    stream.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer.data(), buffer.size() - stream.avail_out);
    if (status != Z_OK && status != Z_STREAM_END) break;
  }
  ok = status == Z_STREAM_END && stream.avail_in == 0;
  inflateEnd(&stream);
  return out;
}

bool commandSucceeds(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string commandOutput(const std::string& command) {
  // The deleter is pclose, which also waits for the command to end.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  std::array<char, 4096> buffer;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
    out.append(buffer.data(), got);
  }
  return out;
}

}  // namespace test
}  // namespace quorvex

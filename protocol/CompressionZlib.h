// Payload compression in the zlib stream format (two-byte header, deflate data, Adler-32
// trailer) at zlib's default level; no raw deflate, no gzip wrapper.
//
// The compressor keeps one deflate and one inflate stream for its whole life and resets
// them for every payload: setting a stream up costs far more than a small payload does,
// and a reset stream writes the same bytes as a new one.
//
// Threads: any number of threads may call compress and decompress on one instance at once.
// Each stream has its own lock, so compressing never waits for decompressing; calls of the
// same kind take turns. init() and cleanup() have nothing to do.
#ifndef QUORVEX_PROTOCOL_COMPRESSIONZLIB_H
#define QUORVEX_PROTOCOL_COMPRESSIONZLIB_H

#include <memory>
#include <mutex>
#include <string>

#include "CompressionBase.h"

namespace quorvex {
namespace protocol {

class CompressionZlib : public CompressionBase {
 public:
  CompressionZlib();
  ~CompressionZlib() override;
  CompressionZlib(const CompressionZlib&) = delete;
  CompressionZlib& operator=(const CompressionZlib&) = delete;

  bool init() override;
  // True only when the compressed form is no longer than the input; an empty input is
  // never compressed.
  bool compress(const std::string& input, std::string& output) override;
  // True when the input is one complete zlib stream (bytes after its end are ignored) whose
  // content is at most kMaxPayloadSize bytes (ProtocolLimits.h); anything larger fails.
  bool decompress(const std::string& input, std::string& output) override;
  void cleanup() override;

 private:
  class Stream;

  std::mutex mDeflateLock;
  std::unique_ptr<Stream> mDeflate;  // guarded by mDeflateLock
  std::mutex mInflateLock;
  std::unique_ptr<Stream> mInflate;  // guarded by mInflateLock
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_COMPRESSIONZLIB_H

// Payload compression in the zlib stream format (two-byte header, deflate data, Adler-32
// trailer) at zlib's default level; no raw deflate, no gzip wrapper.
//
// Keeps no state between calls: one instance serves any number of threads at once.
// init() and cleanup() have nothing to do.
#ifndef QUORVEX_PROTOCOL_COMPRESSIONZLIB_H
#define QUORVEX_PROTOCOL_COMPRESSIONZLIB_H

#include <string>

#include "CompressionBase.h"

namespace quorvex {
namespace protocol {

class CompressionZlib : public CompressionBase {
 public:
  CompressionZlib();
  ~CompressionZlib() override;

  bool init() override;
  // True only when the compressed form is no longer than the input; an empty input is
  // never compressed.
  bool compress(const std::string& input, std::string& output) override;
  // True when the input is one complete zlib stream (bytes after its end are ignored) whose
  // content is at most kMaxPayloadSize bytes (ProtocolLimits.h); anything larger fails.
  bool decompress(const std::string& input, std::string& output) override;
  void cleanup() override;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_COMPRESSIONZLIB_H

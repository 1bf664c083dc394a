// How the frame writer and the frame parser compress and decompress one payload. The chat
// client owns one compressor (a CompressionZlib) and lends it to every frame it writes and
// to its parser; cleanup() is called at every disconnect.
//
// compress and decompress replace the output string only when they return true. An
// implementation states which threads may call it at once.
#ifndef QUORVEX_PROTOCOL_COMPRESSIONBASE_H
#define QUORVEX_PROTOCOL_COMPRESSIONBASE_H

#include <string>

namespace quorvex {
namespace protocol {

class CompressionBase {
 public:
  virtual ~CompressionBase() {}

  virtual bool init() = 0;
  // False when the input cannot be made smaller: the caller then sends it as it is.
  virtual bool compress(const std::string& input, std::string& output) = 0;
  // False for anything that is not a complete stream of the implementation's format.
  virtual bool decompress(const std::string& input, std::string& output) = 0;
  virtual void cleanup() = 0;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_PROTOCOL_COMPRESSIONBASE_H

// What the payload cipher layer costs beside OpenSSL's EVP interface doing the same work in
// the same run: raw AES-128-CBC blocks, and the base64 text form the connection sends.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

#include "QVEncryptUtils.h"

namespace {

using quorvex::QVEncryptUtils;

// The literal holds 17 bytes with its terminating NUL; AES-128 takes only the first 16. Both sides
// use this key, so their cipher work is comparable.
const unsigned char kKey[] = "0123456789abcdef";

const unsigned char* bytesOf(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

// Fills state.range(0) bytes with a fixed pattern, so paired rows work on identical data. Each
// byte is i * 131 cut to its low 8 bits: index 1 gives 131, index 2 gives 262 - 256 = 6. As 131 is
// odd, the pattern repeats only after 256 bytes.
std::string payloadOf(benchmark::State& state) {
  std::string payload(static_cast<size_t>(state.range(0)), '\0');
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 131);
  return payload;
}

// The caller owns the cipher through the unique_ptr. The length 16 leaves out the NUL at the end
// of kKey.
std::unique_ptr<QVEncryptUtils> makeCipher() {
  std::unique_ptr<QVEncryptUtils> cipher(QVEncryptUtils::createInstance());
  cipher->initAES128cbc(kKey, 16);
  return cipher;
}

// The reference: one reused context pair, restarted from the vector per message, writing
// into buffers that are allocated once.
class EvpPair {
 public:
  // Cipher and key are set once here, so the key schedule is not recomputed for each message.
  EvpPair() : mEncrypt(EVP_CIPHER_CTX_new()), mDecrypt(EVP_CIPHER_CTX_new()) {
    EVP_EncryptInit_ex(mEncrypt, EVP_aes_128_cbc(), nullptr, kKey, QVEncryptUtils::initVector());
    EVP_DecryptInit_ex(mDecrypt, EVP_aes_128_cbc(), nullptr, kKey, QVEncryptUtils::initVector());
  }
  ~EvpPair() {
    EVP_CIPHER_CTX_free(mEncrypt);
    EVP_CIPHER_CTX_free(mDecrypt);
  }
  // A copy would hold the same two context pointers and free them a second time.
  EvpPair(const EvpPair&) = delete;
  EvpPair& operator=(const EvpPair&) = delete;

  // Returns the cipher text's length. `out` needs room for inLen plus up to 16 bytes of padding:
  // 64 bytes in give body 64 and tail 16, so 80.
  int encrypt(const unsigned char* in, int inLen, unsigned char* out) {
    int body = 0;
    int tail = 0;
    // Null cipher and key keep those already set; only the vector is reset. Without this, a
    // message would chain on from the previous one.
    EVP_EncryptInit_ex(mEncrypt, nullptr, nullptr, nullptr, QVEncryptUtils::initVector());
    EVP_EncryptUpdate(mEncrypt, out, &body, in, inLen);
    EVP_EncryptFinal_ex(mEncrypt, out + body, &tail);
    return body + tail;
  }
  // Returns the length with the padding removed. Update holds back the last block, which may be
  // padding, until Final has checked it: 80 bytes in give body 64 and tail 0.
  int decrypt(const unsigned char* in, int inLen, unsigned char* out) {
    int body = 0;
    int tail = 0;
    EVP_DecryptInit_ex(mDecrypt, nullptr, nullptr, nullptr, QVEncryptUtils::initVector());
    EVP_DecryptUpdate(mDecrypt, out, &body, in, inLen);
    EVP_DecryptFinal_ex(mDecrypt, out + body, &tail);
    return body + tail;
  }

 private:
  EVP_CIPHER_CTX* mEncrypt;
  EVP_CIPHER_CTX* mDecrypt;
};

void BM_OursEncrypt(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  auto cipher = makeCipher();
  for (auto _ : state) {
    unsigned char* out = nullptr;
    int outLen = 0;
    cipher->symmetricEncrypt(bytesOf(payload), static_cast<int>(payload.size()), &out, outLen);
    benchmark::DoNotOptimize(out);
    // The call hands over a new array each time, so releasing it belongs to the timed work.
    delete[] out;
  }
  // Counts payload bytes, not the longer output, so that the throughput of all rows shares one
  // basis.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EvpEncrypt(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  EvpPair evp;
  std::vector<unsigned char> out(payload.size() + 16);
  for (auto _ : state) {
    benchmark::DoNotOptimize(evp.encrypt(bytesOf(payload), static_cast<int>(payload.size()),
                                         out.data()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_OursDecrypt(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  auto cipher = makeCipher();
  unsigned char* encrypted = nullptr;
  int encryptedLen = 0;
  cipher->symmetricEncrypt(bytesOf(payload), static_cast<int>(payload.size()), &encrypted,
                           encryptedLen);
  // Takes over the array for delete[]. The encryption happens once, before the timed loop.
  std::unique_ptr<unsigned char[]> cipherText(encrypted);
  for (auto _ : state) {
    unsigned char* out = nullptr;
    int outLen = 0;
    cipher->symmetricDecrypt(cipherText.get(), encryptedLen, &out, outLen);
    benchmark::DoNotOptimize(out);
    delete[] out;
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EvpDecrypt(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  EvpPair evp;
  std::vector<unsigned char> cipherText(payload.size() + 16);
  const int cipherLen =
      evp.encrypt(bytesOf(payload), static_cast<int>(payload.size()), cipherText.data());
  // EVP_DecryptUpdate may need a block more than its input, hence the extra 16 bytes.
  std::vector<unsigned char> out(cipherText.size() + 16);
  for (auto _ : state) {
    benchmark::DoNotOptimize(evp.decrypt(cipherText.data(), cipherLen, out.data()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The text forms, through the calls the session-key adapter makes for every payload.
void BM_OursEncryptText(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  auto cipher = makeCipher();
  std::string text;
  for (auto _ : state) benchmark::DoNotOptimize(cipher->encryptToText(payload, 0, text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EvpEncryptText(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  EvpPair evp;
  std::vector<unsigned char> cipherText(payload.size() + 16);
  // Base64 turns each started group of 3 bytes into 4 characters, and EVP_EncodeBlock adds a NUL:
  // 80 bytes give 27 groups, 108 characters and a buffer of 109.
  std::vector<unsigned char> text((cipherText.size() + 2) / 3 * 4 + 1);
  for (auto _ : state) {
    const int len =
        evp.encrypt(bytesOf(payload), static_cast<int>(payload.size()), cipherText.data());
    benchmark::DoNotOptimize(EVP_EncodeBlock(text.data(), cipherText.data(), len));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_OursDecryptText(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  auto cipher = makeCipher();
  std::string text;
  cipher->encryptToText(payload, 0, text);
  std::string plain;
  for (auto _ : state) benchmark::DoNotOptimize(cipher->decryptText(text, plain));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EvpDecryptText(benchmark::State& state) {
  const std::string payload = payloadOf(state);
  EvpPair evp;
  std::vector<unsigned char> cipherText(payload.size() + 16);
  const int cipherLen =
      evp.encrypt(bytesOf(payload), static_cast<int>(payload.size()), cipherText.data());
  std::vector<unsigned char> text((cipherText.size() + 2) / 3 * 4 + 1);
  // textLen leaves out the terminating NUL, so it can be passed to the decoder as it is.
  const int textLen = EVP_EncodeBlock(text.data(), cipherText.data(), cipherLen);
  std::vector<unsigned char> decoded(text.size());
  std::vector<unsigned char> out(decoded.size() + 16);
  for (auto _ : state) {
    EVP_DecodeBlock(decoded.data(), text.data(), textLen);
    // Uses cipherLen, because EVP_DecodeBlock counts the bytes that stand for '=' as well: 108
    // characters decode to 81 bytes, of which 80 are cipher text.
    benchmark::DoNotOptimize(evp.decrypt(decoded.data(), cipherLen, out.data()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void payloadSizes(benchmark::internal::Benchmark* benchmark) {
  // Each size is a multiple of 16, so padding adds a whole block: 64 becomes 80, 1024 becomes
  // 1040.
  benchmark->Arg(64)->Arg(1024)->Arg(64 * 1024);
}

BENCHMARK(BM_OursEncrypt)->Apply(payloadSizes);
BENCHMARK(BM_EvpEncrypt)->Apply(payloadSizes);
BENCHMARK(BM_OursDecrypt)->Apply(payloadSizes);
BENCHMARK(BM_EvpDecrypt)->Apply(payloadSizes);
BENCHMARK(BM_OursEncryptText)->Apply(payloadSizes);
BENCHMARK(BM_EvpEncryptText)->Apply(payloadSizes);
BENCHMARK(BM_OursDecryptText)->Apply(payloadSizes);
BENCHMARK(BM_EvpDecryptText)->Apply(payloadSizes);

}  // namespace

// What the frame layer costs: frames written by the envelope's frame writer and read back by
// the frame parser up to the handler call, beside the bare zlib and cipher work on the same
// payloads in the same run. The cipher is the one the session-key adapter uses per payload
// (AES-128-CBC, base64 text); the ratio of the two rows is what framing adds.
//
// The payload is a sync answer holding one chat message whose text makes up the size, so
// the parser's work includes decoding that answer, and, when the protocol log takes debug
// lines, the log dump it builds for every frame.
//
// Two raw rows: zlib's one-shot calls, which set up a new stream for every payload, and
// streams kept across payloads and reset, the cheapest way zlib itself offers.
//
// Arguments: payload bytes, compression on (1) or off (0), encryption on (1) or off (0).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CommandHandler.h"
#include "CompressionZlib.h"
#include "CryptoHandler.h"
#include "FrameBuffer.h"
#include "LogHandler.h"
#include "LogSink.h"
#include "MSync.h"
#include "Parser.h"
#include "QVEncryptUtils.h"
#include "SyncDL.h"
#include "messagebody.pb.h"

namespace {

using quorvex::QVEncryptUtils;
using quorvex::protocol::CommandHandler;
using quorvex::protocol::CompressionZlib;
using quorvex::protocol::ConnectionError;
using quorvex::protocol::CryptoHandler;
using quorvex::protocol::FrameBuffer;
using quorvex::protocol::LogHandler;
using quorvex::protocol::LogSink;
using quorvex::protocol::MSync;
using quorvex::protocol::Notice;
using quorvex::protocol::Parser;
using quorvex::protocol::Provision;
using quorvex::protocol::SyncDL;
using quorvex::protocol::UnreadDL;
namespace pb = quorvex::pb;

const unsigned char kKey[] = "0123456789abcdef";

// The per-payload calls of the session-key adapter, without its handshake.
class BenchCipher final : public CryptoHandler {
 public:
  BenchCipher() : mCipher(QVEncryptUtils::createInstance()) { mCipher->initAES128cbc(kKey, 16); }
  bool initSymmetricEncrypt(int) override { return true; }
  bool unInitSymmetricEncrypt() override { return true; }
  std::string encryptByRSAPublicKey(const std::string&) override { return std::string(); }
  std::string symmetricEncrypt(const std::string& plain) override {
    std::string text;
    return mCipher->encryptToText(plain, 0, text) ? text : std::string();
  }
  std::string symmetricDecrypt(const std::string& text) override {
    std::string plain;
    return mCipher->decryptText(text, plain) ? plain : std::string();
  }

 private:
  std::unique_ptr<QVEncryptUtils> mCipher;
};

// Chat-like text: words of a small vocabulary, so that it compresses about as a page of
// synchronised messages does.
std::string textOf(size_t size) {
  static const char* const kWords[] = {"hello ", "see ",  "you ",    "at ",   "the ",
                                       "meeting ", "7pm ", "{\"id\":", "1234", "\"}, "};
  std::mt19937 random(42);
  std::string text;
  while (text.size() < size) text += kWords[random() % 10];
  text.resize(size);
  return text;
}

// A sync answer carrying one chat message, `size` bytes in all.
std::string syncAnswerOf(size_t size) {
  pb::MessageBody message;
  message.set_type(pb::MessageBody_Type_CHAT);
  message.mutable_from()->set_name("alice");
  message.mutable_to()->set_name("bob");
  pb::MessageBody_Content* content = message.add_contents();
  content->set_type(pb::MessageBody_Content_Type_TEXT);
  pb::CommSyncDL answer;
  pb::Meta* item = answer.add_metas();
  item->set_id(123456789);
  item->set_ns(pb::Meta_NameSpace_CHAT);
  item->mutable_from()->set_name("alice");
  const size_t overhead = answer.ByteSizeLong() + 16;
  content->set_text(textOf(size > overhead ? size - overhead : 1));
  item->set_payload(message.SerializeAsString());
  return answer.SerializeAsString();
}

// Takes each answer as the chat client would, without acting on it.
class CountingHandler final : public CommandHandler {
 public:
  void handleSync(const SyncDL& sync) override { items += static_cast<size_t>(sync.metaSize()); }
  void handleUnread(const UnreadDL&) override {}
  void handleNotice(const Notice&) override {}
  void handleProvision(const Provision&) override {}
  void handleParseFailure(ConnectionError) override { ++failures; }
  void handleDebugString(const std::string& text) override { dumped += text.size(); }

  size_t items = 0;
  size_t failures = 0;
  size_t dumped = 0;
};

// A protocol log that takes every line and drops it, as a debug-level session log would
// take them, without the cost of writing them anywhere.
class DroppingLogHandler final : public LogHandler {
 public:
  void handleLog(quorvex::protocol::LogLevel, quorvex::protocol::LogArea,
                 std::string const&) override {}
};

struct Setup {
  explicit Setup(const benchmark::State& state)
      : payload(syncAnswerOf(static_cast<size_t>(state.range(0)))),
        compress(state.range(1) != 0),
        encrypt(state.range(2) != 0) {
    pb::MSync wire;
    wire.set_version(pb::MSync_Version_MSYNC_V1);
    wire.set_command(pb::MSync_Command_SYNC);
    wire.set_payload(payload);
    wire.set_compress_algorimth(compress ? 1 : 0);
    envelope = wire.SerializeAsString();
  }

  void label(benchmark::State& state) const {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.SetLabel(std::string(compress ? "zlib" : "clear") + (encrypt ? "+aes" : ""));
  }

  std::string payload;
  bool compress;
  bool encrypt;
  std::string envelope;  // a SYNC envelope as a constructor fills it, before writing
};

// One frame out through the writer and in through the parser, up to the handler call;
// with `logged`, the protocol log takes debug lines, so every frame's dump is built.
void frameWriteThenParse(benchmark::State& state, bool logged) {
  const Setup setup(state);
  CompressionZlib zlib;
  BenchCipher cipher;
  LogSink log;
  DroppingLogHandler dropping;
  if (logged) {
    log.registerLogHandler(quorvex::protocol::LogLevelDebug, quorvex::protocol::LogAreaClient,
                           &dropping);
  }
  CountingHandler handler;
  Parser parser(&handler, log);
  for (auto _ : state) {
    MSync out(setup.envelope);
    out.setEncryptType(setup.encrypt ? quorvex::protocol::ENCRYPT_AES_128
                                     : quorvex::protocol::ENCRYPT_NONE);
    parser.feed(out.serialize2String(&zlib, &cipher), &zlib, setup.encrypt ? &cipher : nullptr);
  }
  if (handler.failures != 0 || handler.items != static_cast<size_t>(state.iterations())) {
    state.SkipWithError("a frame did not come through");
  }
  setup.label(state);
}

void BM_FrameWriteThenParse(benchmark::State& state) { frameWriteThenParse(state, false); }

void BM_FrameWriteThenParseLogged(benchmark::State& state) { frameWriteThenParse(state, true); }

// The same, with the parser's steps taken one by one and the log dump it builds for every
// frame left out: reassembly, envelope, inflating, decrypting and the decoded answer.
void BM_FrameWriteThenDecodeWithoutDump(benchmark::State& state) {
  const Setup setup(state);
  CompressionZlib zlib;
  BenchCipher cipher;
  FrameBuffer buffer;
  size_t items = 0;
  for (auto _ : state) {
    MSync out(setup.envelope);
    out.setEncryptType(setup.encrypt ? quorvex::protocol::ENCRYPT_AES_128
                                     : quorvex::protocol::ENCRYPT_NONE);
    buffer.append(out.serialize2String(&zlib, &cipher));
    MSync in(buffer.take());
    std::string body;
    in.readPayload(&zlib, setup.encrypt ? &cipher : nullptr, body);
    SyncDL answer(body);
    items += static_cast<size_t>(answer.metaSize());
  }
  if (items != static_cast<size_t>(state.iterations())) {
    state.SkipWithError("a frame did not come through");
  }
  setup.label(state);
}

// Deflate and inflate streams set up once and reset for every payload.
class KeptZlibStreams {
 public:
  KeptZlibStreams() {
    deflateInit(&mDeflate, Z_DEFAULT_COMPRESSION);
    inflateInit(&mInflate);
  }
  ~KeptZlibStreams() {
    deflateEnd(&mDeflate);
    inflateEnd(&mInflate);
  }
  KeptZlibStreams(const KeptZlibStreams&) = delete;
  KeptZlibStreams& operator=(const KeptZlibStreams&) = delete;

  // Bytes produced into `out`, or 0 when they did not fit.
  size_t deflateInto(const std::string& in, std::vector<Bytef>& out) {
    deflateReset(&mDeflate);
    point(mDeflate, reinterpret_cast<const Bytef*>(in.data()), in.size(), out);
    return deflate(&mDeflate, Z_FINISH) == Z_STREAM_END ? out.size() - mDeflate.avail_out : 0;
  }
  size_t inflateInto(const std::vector<Bytef>& in, size_t size, std::vector<Bytef>& out) {
    inflateReset(&mInflate);
    point(mInflate, in.data(), size, out);
    return inflate(&mInflate, Z_FINISH) == Z_STREAM_END ? out.size() - mInflate.avail_out : 0;
  }

 private:
  static void point(z_stream& stream, const Bytef* in, size_t size, std::vector<Bytef>& out) {
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
  }

  z_stream mDeflate{};
  z_stream mInflate{};
};

// The same payload through the cipher and zlib directly, taking the same decisions (a
// payload that does not shrink stays as it is). `kept`: zlib's streams are kept and reset;
// otherwise zlib's one-shot calls set up new ones every time.
void rawZlibAndCipher(benchmark::State& state, bool kept) {
  const Setup setup(state);
  BenchCipher cipher;
  KeptZlibStreams streams;
  std::vector<Bytef> deflated;
  std::vector<Bytef> inflated;
  std::string body;
  for (auto _ : state) {
    const std::string sent = setup.encrypt ? cipher.symmetricEncrypt(setup.payload) : setup.payload;
    std::string received = sent;
    if (setup.compress) {
      deflated.resize(sent.size());
      inflated.resize(sent.size());
      uLongf deflatedSize = static_cast<uLongf>(deflated.size());
      uLongf inflatedSize = static_cast<uLongf>(inflated.size());
      bool shrunk = false;
      if (kept) {
        deflatedSize = static_cast<uLongf>(streams.deflateInto(sent, deflated));
        shrunk = deflatedSize > 0;
        if (shrunk) {
          inflatedSize = static_cast<uLongf>(streams.inflateInto(deflated, deflatedSize, inflated));
        }
      } else {
        shrunk = ::compress(deflated.data(), &deflatedSize,
                            reinterpret_cast<const Bytef*>(sent.data()),
                            static_cast<uLong>(sent.size())) == Z_OK;
        if (shrunk) ::uncompress(inflated.data(), &inflatedSize, deflated.data(), deflatedSize);
      }
      if (shrunk) received.assign(reinterpret_cast<const char*>(inflated.data()), inflatedSize);
    }
    body = setup.encrypt ? cipher.symmetricDecrypt(received) : received;
    benchmark::DoNotOptimize(body.data());
  }
  if (body != setup.payload) state.SkipWithError("the payload did not come back");
  setup.label(state);
}

void BM_RawZlibAndCipher(benchmark::State& state) { rawZlibAndCipher(state, false); }

void BM_RawKeptZlibAndCipher(benchmark::State& state) { rawZlibAndCipher(state, true); }

void frameArguments(benchmark::internal::Benchmark* bench) {
  for (int64_t size : {100, 1024, 16384}) {
    for (int64_t compress : {0, 1}) {
      for (int64_t encrypt : {0, 1}) bench->Args({size, compress, encrypt});
    }
  }
}

BENCHMARK(BM_FrameWriteThenParse)->Apply(frameArguments);
BENCHMARK(BM_FrameWriteThenParseLogged)->Apply(frameArguments);
BENCHMARK(BM_FrameWriteThenDecodeWithoutDump)->Apply(frameArguments);
BENCHMARK(BM_RawZlibAndCipher)->Apply(frameArguments);
BENCHMARK(BM_RawKeptZlibAndCipher)->Apply(frameArguments);

}  // namespace

/*
 * Checks how a byte stream is cut into frames and turned into handler calls. A frame is a
 * four-byte length and an envelope, whose payload is inflated, then decrypted, then decoded into
 * the body its command selects. The handler gets the debug string, if the log wants one, and then
 * the body, or a failure if a step goes wrong. Bytes of an unfinished frame wait in the parser for
 * the next feed or a cleanup. A bad frame costs that frame alone, but an excessive length stops
 * the stream until cleanup.
 */
#include "Parser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CompressionZlib.h"
#include "FrameBytes.h"
#include "Hex.h"
#include "LogSink.h"
#include "Notice.h"
#include "ProtocolLimits.h"
#include "Provision.h"
#include "RecordingLogHandler.h"
#include "SyncDL.h"
#include "TestCipher.h"
#include "UnreadDL.h"

namespace quorvex {
namespace protocol {
namespace {

using test::framed;
using test::fromHex;
using test::lengthPrefix;

// Every call, in order, as short text: "notice q1", "sync 42", "failure 21", "debug ...".
class RecordingCommandHandler : public CommandHandler {
 public:
  void handleSync(const SyncDL& sync) override {
    events.push_back("sync " + std::to_string(sync.metaId()));
    after();
  }
  void handleUnread(const UnreadDL& unread) override {
    events.push_back("unread " + std::to_string(unread.queueCount()));
    after();
  }
  void handleNotice(const Notice& notice) override {
    events.push_back("notice " + notice.queue().userName());
    after();
  }
  void handleProvision(const Provision& provision) override {
    events.push_back("provision " + provision.resource());
    after();
  }
  // Does not call after(), so the onDispatch hook runs for dispatched frames and not for failures.
  // The error is stored as its number: 1 for a frame that cannot be decoded, 21 for one that does
  // not decrypt.
  void handleParseFailure(ConnectionError error) override {
    events.push_back("failure " + std::to_string(error));
  }
  void handleDebugString(const std::string& text) override { events.push_back("debug " + text); }

  // The calls other than the debug strings.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const std::string& event : events) {
      if (event.compare(0, 6, "debug ") != 0) out.push_back(event);
    }
    return out;
  }

  std::vector<std::string> events;
  std::function<void()> onDispatch;  // run after each dispatched frame was recorded

 private:
  void after() {
    if (onDispatch) onDispatch();
  }
};

// How the server treats a body before it sends it.
struct Transform {
  // Tests fill these two by position: {true, false} seals without deflating and {false, true} does
  // the reverse.
  bool seal = false;      // encrypted under the test session key
  bool deflate = false;   // zlib stream, flagged with compress_algorimth 1
};

// Seals first and deflates second, so what gets compressed is cipher text and the parser has to
// undo the steps in the opposite order. Without a transform the payload is the body itself and
// neither flag is set.
std::string envelopeOf(pb::MSync_Command command, const std::string& body, Transform how = {}) {
  std::string payload = how.seal ? TestCipher::encrypt(body) : body;
  pb::MSync wire;
  wire.set_command(command);
  if (how.deflate) {
    payload = test::zlibStream(payload);
    wire.set_compress_algorimth(1);
  }
  if (how.seal) wire.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  wire.set_payload(payload);
  return wire.SerializeAsString();
}

std::string noticeBody(const std::string& queue) {
  pb::CommNotice notice;
  notice.mutable_queue()->set_name(queue);
  return notice.SerializeAsString();
}

std::string syncBody(unsigned long long metaId) {
  pb::CommSyncDL sync;
  sync.set_meta_id(metaId);
  return sync.SerializeAsString();
}

std::string noticeFrame(const std::string& queue, Transform how = {}) {
  return framed(envelopeOf(pb::MSync_Command_NOTICE, noticeBody(queue), how));
}

class ParserTest : public ::testing::Test {
 protected:
  ParserTest() {
    // Listens at debug level to both areas, so an empty list of lines in a test means that nothing
    // was logged in either.
    log.registerLogHandler(LogLevelDebug, LogAreaClient | LogAreaConnection, &lines);
  }

  // The compressor is passed with each feed. The cipher is null unless a test asks for decryption.
  void feed(const std::string& bytes, CryptoHandler* crypto = nullptr) {
    parser.feed(bytes, &zlib, crypto);
  }

  std::vector<std::string> lineTexts() const {
    std::vector<std::string> out;
    for (const RecordingLogHandler::Line& line : lines.lines()) out.push_back(line.text);
    return out;
  }

  LogSink log;
  RecordingLogHandler lines;
  RecordingCommandHandler handler;
  // Built from handler and log, so it must be declared after them: members are initialised in the
  // order of declaration.
  Parser parser{&handler, log};
  CompressionZlib zlib;
  TestCipher cipher;
};

using Calls = std::vector<std::string>;

// The four events are a debug string before each of the two calls, at positions 0 and 2. Both
// frames come in one feed, so the parser has to go on after the first until the buffer is used up.
TEST_F(ParserTest, TwoFramesInOneFeedAreBothDispatchedInOrder) {
  feed(noticeFrame("q1") + framed(envelopeOf(pb::MSync_Command_SYNC, syncBody(42))));
  EXPECT_EQ(handler.calls(), (Calls{"notice q1", "sync 42"}));
  ASSERT_EQ(handler.events.size(), 4u);
  EXPECT_EQ(handler.events[0].compare(0, 6, "debug "), 0);
  EXPECT_EQ(handler.events[2].compare(0, 6, "debug "), 0);
  EXPECT_TRUE(lines.lines().empty());
  EXPECT_EQ(parser.buffered(), 0u);
}

TEST_F(ParserTest, TheDebugStringIsTheEnvelopeWithTheBodyDumpInside) {
  feed(noticeFrame("q1"));
  ASSERT_EQ(handler.events.size(), 2u);
  EXPECT_EQ(handler.events[0], "debug { command : NOTICE, payload : { queue : q1 } }");
}

// Secrets sit at two levels, in the envelope and in the Provision body nested in it, and both have
// to be masked. The checks for *** show that the fields were printed under their names and not
// left out.
TEST_F(ParserTest, TheDebugStringMasksEverySecret) {
  pb::Provision provision;
  provision.set_password("body-password");
  provision.set_auth("$t$body-token");
  provision.set_encrypt_key("body-public-key");
  pb::MSync wire;
  wire.set_command(pb::MSync_Command_PROVISION);
  wire.set_auth("envelope-token");
  wire.set_encrypt_key("envelope-session-key");
  wire.set_payload(provision.SerializeAsString());
  feed(framed(wire.SerializeAsString()));
  ASSERT_EQ(handler.events.size(), 2u);
  const std::string& dump = handler.events[0];
  for (const char* secret : {"body-password", "body-token", "body-public-key", "envelope-token",
                             "envelope-session-key"}) {
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(dump.find("auth : ***"), std::string::npos);
  EXPECT_NE(dump.find("encrypt_key : ***"), std::string::npos);
  EXPECT_NE(dump.find("password : ***"), std::string::npos);
}

// The dump is skipped when the log would drop it, judged by level and area together. The frame is
// dispatched in the four cases alike, so the log settings change just the event count, 2 with the
// dump and 1 without.
TEST(ParserDebugStringTest, TheDumpIsMadeOnlyForALogThatKeepsDebugLinesOfTheClient) {
  const struct {
    const char* name;
    bool registered;
    LogLevel level;
    int area;
    bool dumped;
  } cases[] = {
      {"no log handler", false, LogLevelDebug, LogAreaClient, false},
      {"warnings and errors only", true, LogLevelWarning, LogAreaClient | LogAreaConnection,
       false},
      {"debug lines of the connection only", true, LogLevelDebug, LogAreaConnection, false},
      {"debug lines of the client", true, LogLevelDebug, LogAreaClient, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogSink log;
    RecordingLogHandler lines;
    if (c.registered) log.registerLogHandler(c.level, c.area, &lines);
    RecordingCommandHandler handler;
    Parser parser(&handler, log);
    CompressionZlib zlib;
    parser.feed(noticeFrame("q1"), &zlib, nullptr);
    EXPECT_EQ(handler.calls(), (Calls{"notice q1"}));
    EXPECT_EQ(handler.events.size(), c.dumped ? 2u : 1u);
  }
}

// Two of the four length bytes give no length yet, so there is nothing to compare the buffer with
// and nothing to warn about.
TEST_F(ParserTest, AFrameSplitInsideItsLengthWaitsSilently) {
  const std::string frame = noticeFrame("q1");
  feed(frame.substr(0, 2));
  EXPECT_TRUE(handler.events.empty());
  EXPECT_TRUE(lines.lines().empty());
  EXPECT_FALSE(parser.isEnough());
  feed(frame.substr(2));
  EXPECT_EQ(handler.calls(), (Calls{"notice q1"}));
  EXPECT_TRUE(lines.lines().empty());
}

// After four bytes the length is known and the envelope is missing, which gives one warning.
// length() is then the size of the awaited envelope, without the prefix. The expected text must
// match the logged spelling letter for letter.
TEST_F(ParserTest, AFrameSplitAfterItsLengthWaitsWithAWarning) {
  const std::string frame = noticeFrame("q1");
  feed(frame.substr(0, 4));
  EXPECT_TRUE(handler.events.empty());
  const auto logged = lines.lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, LogLevelWarning);
  EXPECT_EQ(logged[0].area, LogAreaClient);
  EXPECT_EQ(logged[0].text, "Parser::isEnough() current length: 4 expect lenght: " +
                                std::to_string(frame.size() - 4));
  EXPECT_EQ(parser.length(), frame.size() - 4);
  feed(frame.substr(4));
  EXPECT_EQ(handler.calls(), (Calls{"notice q1"}));
}

// An empty envelope has no command and is reported as failure 1. Its four length bytes must still
// be consumed, or the parser would meet the same zero again and not reach the next frame.
TEST_F(ParserTest, AZeroLengthFrameIsUndecodableAndConsumesItsFourBytes) {
  feed(lengthPrefix(0) + noticeFrame("after"));
  EXPECT_EQ(handler.calls(), (Calls{"failure 1", "notice after"}));
  const auto logged = lines.lines();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, LogLevelError);
  EXPECT_EQ(logged[0].area, LogAreaClient);
  EXPECT_EQ(logged[0].text, "Parse: decompress fail");
}

// kMaxFrameSize + 1 is the smallest length refused, and the next test shows kMaxFrameSize itself
// accepted. The failure is reported once for the stream, not again when more bytes are fed.
TEST_F(ParserTest, ALengthAboveTheCeilingBreaksTheStreamAtOnce) {
  for (const std::string& prefix : {lengthPrefix(static_cast<uint32_t>(kMaxFrameSize + 1)),
                                    fromHex("80 00 00 01"), fromHex("ff ff ff ff")}) {
    SCOPED_TRACE(test::toHex(prefix));
    handler.events.clear();
    // The round before left the stream broken, and cleanup() is what makes the parser take bytes
    // again.
    parser.cleanup();
    // Four bytes are enough to refuse it: nothing waits for, or makes room for, the rest.
    feed(prefix);
    EXPECT_EQ(handler.calls(), (Calls{"failure 1"}));
    EXPECT_EQ(parser.buffered(), 0u);
    // The frame boundary is lost: nothing more is taken from this stream.
    feed(std::string(1000, 'x') + noticeFrame("lost"));
    EXPECT_EQ(parser.buffered(), 0u);
    EXPECT_EQ(handler.calls(), (Calls{"failure 1"}));
  }
  RecordingLogHandler::Line found;
  ASSERT_TRUE(lines.find("Parse: frame length ", found));
  EXPECT_EQ(found.level, LogLevelError);

  parser.cleanup();
  feed(noticeFrame("next connection"));
  EXPECT_EQ(handler.calls().back(), "notice next connection");
}

TEST_F(ParserTest, AFrameOfExactlyTheCeilingIsDispatched) {
  // An unread answer padded with an unknown field to a frame of exactly the ceiling.
  pb::MSync wire;
  wire.set_command(pb::MSync_Command_UNREAD);
  const std::string base = wire.SerializeAsString();
  // Field 15, length-delimited: tag 7a, a 4-byte varint length, then the padding.
  const size_t padding = kMaxFrameSize - base.size() - 5;
  // The base, one tag byte, four length bytes and the padding add up to kMaxFrameSize, hence the 5
  // taken off above. 7a is 15 * 8 + 2, field 15 with wire type 2.
  std::string envelope = base + "\x7a";
  size_t length = padding;
  // Writes seven bits a byte, lowest first, with the high bit set on the first three to say that
  // more follow. Four bytes are written even where fewer would do, so 5 would become 85 80 80 00
  // and the sum above stays right. Lengths up to 268435455 fit.
  for (int i = 0; i < 4; ++i) {
    envelope += static_cast<char>((length & 0x7f) | (i < 3 ? 0x80 : 0));
    length >>= 7;
  }
  envelope += std::string(padding, 'p');
  ASSERT_EQ(envelope.size(), kMaxFrameSize);
  feed(framed(envelope));
  // The padding is skipped as an unknown field, and the missing payload reads as an unread answer
  // with a count of 0.
  EXPECT_EQ(handler.calls(), (Calls{"unread 0"}));
}

// The second frame is sealed but not deflated, so whether to inflate has to be decided frame by
// frame.
TEST_F(ParserTest, ACompressedEncryptedFrameIsInflatedThenDecrypted) {
  feed(framed(envelopeOf(pb::MSync_Command_SYNC, syncBody(7), {true, true})) +
           noticeFrame("q2", {true, false}),
       &cipher);
  EXPECT_EQ(handler.calls(), (Calls{"sync 7", "notice q2"}));
}

// The payload is plain although a cipher is passed. The count of 0 shows that decryption was not
// even tried, so the command alone exempts the frame.
TEST_F(ParserTest, ProvisionFramesAreNeverDecrypted) {
  pb::Provision answer;
  answer.set_resource("res");
  feed(framed(envelopeOf(pb::MSync_Command_PROVISION, answer.SerializeAsString())), &cipher);
  EXPECT_EQ(handler.calls(), (Calls{"provision res"}));
  EXPECT_EQ(cipher.decryptCalls, 0);
}

// An empty payload, or none at all as in the second frame, has no block to decrypt. It must bypass
// the cipher, or a valid answer could end as failure 21.
TEST_F(ParserTest, AnEmptyPayloadUnderAnEncryptedFlagIsDispatchedAsEmpty) {
  pb::MSync pong;
  pong.set_command(pb::MSync_Command_UNREAD);
  pong.set_payload("");
  pong.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  pb::MSync notice;
  notice.set_command(pb::MSync_Command_NOTICE);
  feed(framed(pong.SerializeAsString()) + framed(notice.SerializeAsString()), &cipher);
  EXPECT_EQ(handler.calls(), (Calls{"unread 0", "notice "}));
  EXPECT_EQ(cipher.decryptCalls, 0);
  EXPECT_TRUE(lines.lines().empty());
}

// Here the payload has bytes, so the cipher runs once for each frame and succeeds with an empty
// result. An empty string must therefore not serve as the sign of a failed decryption.
TEST_F(ParserTest, AnEncryptedEmptyBodyIsDispatchedAsEmpty) {
  // One block of padding that decrypts to nothing: an empty message, not a failure.
  feed(framed(envelopeOf(pb::MSync_Command_UNREAD, "", {true, false})) +
           framed(envelopeOf(pb::MSync_Command_NOTICE, "", {true, true})),
       &cipher);
  EXPECT_EQ(handler.calls(), (Calls{"unread 0", "notice "}));
  EXPECT_EQ(cipher.decryptCalls, 2);
}

// The first envelope carries no encryption flag, yet its payload goes through the cipher because
// one was passed. Failure 21 and not 1 shows that the parser stopped there and did not try to
// decode the text as a body.
TEST_F(ParserTest, AFrameThatDoesNotDecryptIsReportedAndNotDispatched) {
  feed(framed(envelopeOf(pb::MSync_Command_SYNC, "not a cipher text")) + noticeFrame("q3", {true, false}),
       &cipher);
  EXPECT_EQ(handler.calls(), (Calls{"failure 21", "notice q3"}));
  EXPECT_EQ(lineTexts(), (std::vector<std::string>{"Parse: decrypt fail"}));
}

TEST_F(ParserTest, UndecodableFramesAreReportedAndTheNextFrameStillArrives) {
  // Sets the compression flag apart from the payload, which envelopeOf() does not allow, so that
  // the two can disagree.
  auto flagged = [](uint32_t flag, const std::string& payload) {
    pb::MSync wire;
    wire.set_command(pb::MSync_Command_NOTICE);
    wire.set_compress_algorimth(flag);
    wire.set_payload(payload);
    return wire.SerializeAsString();
  };
  const std::string body = noticeBody("q");
  // 0a ff 01 announces 255 bytes that are not there. 4a 00 is an empty payload alone, and 40 09
  // adds a command number that protobuf treats as unknown, so in both the command counts as
  // missing. 80000000 would be negative as a signed 32-bit number, so a signed check for values
  // above 1 would let it pass.
  struct Case {
    const char* name;
    std::string envelope;
  } cases[] = {
      {"not an envelope", fromHex("0a ff 01")},
      {"no command", fromHex("4a 00")},
      {"a command the enumeration lacks", fromHex("40 09 4a 00")},
      {"compression 2", flagged(2, test::zlibStream(body))},
      {"compression with the top bit set", flagged(0x80000000u, body)},
      {"damaged zlib", flagged(1, test::zlibStream(body).substr(0, 6))},
      {"zlib flag on a clear payload", flagged(1, body)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    handler.events.clear();
    feed(framed(c.envelope) + noticeFrame("next"));
    EXPECT_EQ(handler.calls(), (Calls{"failure 1", "notice next"}));
  }
  for (const std::string& text : lineTexts()) EXPECT_EQ(text, "Parse: decompress fail");
}

// The envelope is sound and the body is broken, so the log line differs from that of a bad
// envelope while the handler gets the same failure 1. Protobuf may fill part of a message before
// it fails, so the parse result has to be checked before dispatch.
TEST_F(ParserTest, ABodyThatIsNotWholeIsReportedNotDispatchedEmpty) {
  // A length-delimited field that runs past the end: no command's body reads it whole.
  const std::string truncated = fromHex("0a 05 01");
  for (pb::MSync_Command command : {pb::MSync_Command_SYNC, pb::MSync_Command_UNREAD,
                                    pb::MSync_Command_NOTICE, pb::MSync_Command_PROVISION}) {
    SCOPED_TRACE(command);
    handler.events.clear();
    feed(framed(envelopeOf(command, truncated)) + noticeFrame("next"));
    EXPECT_EQ(handler.calls(), (Calls{"failure 1", "notice next"}));
  }
  for (const std::string& text : lineTexts()) EXPECT_EQ(text, "Parse: payload decode fail");
}

// A missing compressor counts as a failed inflate. The deflated bytes are not passed on as if they
// were the body.
TEST_F(ParserTest, ACompressedFrameWithoutACompressorIsUndecodable) {
  parser.feed(noticeFrame("q", {false, true}), nullptr, nullptr);
  EXPECT_EQ(handler.calls(), (Calls{"failure 1"}));
}

// Without a handler the frames still leave the buffer, but nothing is decoded. If it were, the
// zero length would be logged as an error and the payload x would reach the cipher.
TEST(ParserWithoutHandlerTest, FramesAreConsumedSilently) {
  LogSink log;
  RecordingLogHandler lines;
  log.registerLogHandler(LogLevelDebug, LogAreaClient, &lines);
  Parser parser(nullptr, log);
  CompressionZlib zlib;
  TestCipher cipher;
  parser.feed(lengthPrefix(0) + noticeFrame("q") + framed(envelopeOf(pb::MSync_Command_SYNC, "x")),
              &zlib, &cipher);
  EXPECT_EQ(parser.buffered(), 0u);
  EXPECT_TRUE(lines.lines().empty());
  EXPECT_EQ(cipher.decryptCalls, 0);
}

// Nine bytes are the length and the first five bytes of the envelope. If they stayed, the start of
// the new frame would be taken for the rest of the old one.
TEST_F(ParserTest, CleanupInsideAPartialFrameStartsTheNextFeedAtAFrame) {
  feed(noticeFrame("old").substr(0, 9));
  parser.cleanup();
  EXPECT_EQ(parser.buffered(), 0u);
  feed(noticeFrame("new"));
  EXPECT_EQ(handler.calls(), (Calls{"notice new"}));
}

// cleanup() runs inside feed(), between the two frames. The parser has to look at its buffer
// afresh after a handler call, since a position or length kept from before would refer to bytes
// that are gone.
TEST_F(ParserTest, AHandlerThatCleansUpDropsTheRestOfTheOldStream) {
  handler.onDispatch = [this] { parser.cleanup(); };
  feed(noticeFrame("first") + noticeFrame("second"));
  EXPECT_EQ(handler.calls(), (Calls{"notice first"}));
  EXPECT_EQ(parser.buffered(), 0u);
}

// The inner feed runs while the second frame is still waiting. Its bytes have to go behind that
// frame, or the third notice would overtake the second.
TEST_F(ParserTest, AHandlerThatFeedsKeepsTheFramesInOrder) {
  bool fed = false;
  handler.onDispatch = [&] {
    // The hook runs after each dispatched frame, including the one it feeds, so without this check
    // it would feed itself without end.
    if (fed) return;
    fed = true;
    feed(noticeFrame("third"));
  };
  feed(noticeFrame("first") + noticeFrame("second"));
  EXPECT_EQ(handler.calls(), (Calls{"notice first", "notice second", "notice third"}));
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

/*
 * Drives the fake message server over real connections with frames built by hand, and checks both
 * what the client reads back and what the server recorded. The helpers above the tests build
 * login, upload, queue and keep-alive frames and decode an answer in one step. Connections are
 * numbered from 0 in the order they arrive, and the tests address scripts, pushes and records by
 * that number. Answers come back in order on a connection, so reading one also shows that the
 * earlier frames were dealt with. Where no answer is due, a test calls a waitFor function before
 * it looks at the record.
 */
#include "FakeMessageServer.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeWire.h"
#include "FrameBytes.h"
#include "HandClient.h"
#include "ReferenceCipher.h"

namespace quorvex {
namespace test {
namespace {

// Sixteen bytes, one AES block. The server under test is constructed with the same value and
// answerIn() decrypts with it, so both sides must keep using this constant.
const std::string kIv = "fedcba9876543210";

// Sixteen bytes make an AES-128 key. The string gets its full size first because RAND_bytes writes
// straight into its buffer.
std::string randomKey() {
  std::string key(16, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(&key[0]), static_cast<int>(key.size()));
  return key;
}

// Base64 with a line feed after every 72 characters, as the client's cipher writes it.
std::string base64InLines(const std::string& bytes) {
  const std::string text = ReferenceCipher::base64(bytes);
  std::string lines;
  // The last, shorter line gets its line feed too: 200 characters become lines of 72, 72 and 56,
  // each ended by a feed. Empty text gives an empty string.
  for (std::size_t at = 0; at < text.size(); at += 72) lines += text.substr(at, 72) + "\n";
  return lines;
}

// The token travels twice, with the $t$ prefix in the provision and without it in the envelope;
// the first test checks that the server records both forms. The name in the guid is the one
// userOf() and connectionOf() are expected to know afterwards.
std::string loginFrame(const std::string& user) {
  pb::Provision provision;
  provision.set_auth("$t$token-of-" + user);
  pb::MSync envelope = envelopeOf(pb::MSync_Command_PROVISION, provision.SerializeAsString());
  *envelope.mutable_guid() = wire::jid(user, "d");
  envelope.set_auth("token-of-" + user);
  return frameOf(envelope);
}

// Compressing the payload and setting the flag belong together: a payload flagged 1 that is not a
// zlib stream is recorded as unreadable and gets no acknowledgement, as the notZlib case below
// shows.
std::string metaUploadFrame(const pb::Meta& meta, bool compressed) {
  pb::CommSyncUL upload;
  *upload.mutable_meta() = meta;
  const std::string payload = upload.SerializeAsString();
  pb::MSync envelope = envelopeOf(pb::MSync_Command_SYNC, compressed ? zlibStream(payload) : payload);
  if (compressed) envelope.set_compress_algorimth(1);
  return frameOf(envelope);
}

// Key 0 stands for a start from the beginning of the queue, so the field is then left out
// altogether; any other key asks for the continuation after an earlier page.
std::string queueRequestFrame(const std::string& queue, unsigned long long key) {
  pb::CommSyncUL request;
  *request.mutable_queue() = wire::jid(queue);
  if (key != 0) request.set_key(key);
  return frameOf(envelopeOf(pb::MSync_Command_SYNC, request.SerializeAsString()));
}

// Besides testing the keep-alive, this serves as a probe: when its pong is the next frame read,
// whatever was sent before it got no answer.
std::string unreadFrame() { return frameOf(envelopeOf(pb::MSync_Command_UNREAD, "")); }

// Uses EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
// value. After a mismatch the caller therefore goes on with whatever was parsed. An empty key is
// passed for answers that come unencrypted.
template <class Message>
Message answerIn(const std::string& frame, pb::MSync_Command command, const std::string& key = "") {
  const pb::MSync envelope = envelopeIn(frame);
  EXPECT_EQ(envelope.command(), command);
  Message message;
  EXPECT_TRUE(message.ParseFromString(clearPayloadOf(envelope, key, kIv)));
  return message;
}

// Passes no session key, also for the answer to the encrypted login: that answer comes in the
// clear, and only later ones are read with the key.
pb::Provision provisionAnswerIn(const std::string& frame) {
  return answerIn<pb::Provision>(frame, pb::MSync_Command_PROVISION);
}

// Walks one connection through the whole default conversation. The order matters, because the
// records are later looked up by position: login is frame 0, the keep-alive 1 and the upload 2.
TEST(FakeMessageServerTest, DefaultScriptLogsInPongsAcknowledgesAndPages) {
  FakeMessageServer server;
  HandClient alice(server.port());

  const std::string login = loginFrame("alice");
  alice.send(login);
  const pb::Provision answer = provisionAnswerIn(alice.readFrame());
  // A successful login is told by the absence of a status, not by a status of OK.
  EXPECT_FALSE(answer.has_status());
  EXPECT_EQ(answer.resource(), "r1");
  ASSERT_EQ(answer.compress_type_size(), 1);
  EXPECT_EQ(answer.compress_type(0), pb::Provision_CompressType_COMPRESS_ZLIB);

  // The wait is an ASSERT because the next line indexes the record, which would be out of range if
  // no frame had been recorded.
  ASSERT_TRUE(server.waitForFrames(1));
  const ReceivedFrame received = server.frames()[0];
  EXPECT_EQ(received.connection, 0);
  EXPECT_EQ(received.raw, login);
  EXPECT_TRUE(received.decoded()) << received.error;
  ASSERT_TRUE(received.provision.has_value());
  EXPECT_EQ(received.provision->auth(), "$t$token-of-alice");
  EXPECT_EQ(received.envelope.auth(), "token-of-alice");
  EXPECT_EQ(server.userOf(0), "alice");
  EXPECT_EQ(server.connectionOf("alice"), 0);
  // A user without a connection gives -1, which cannot be mistaken for alice's connection 0.
  EXPECT_EQ(server.connectionOf("bob"), -1);

  alice.send(unreadFrame());
  const pb::CommUnreadDL pong = answerIn<pb::CommUnreadDL>(alice.readFrame(), pb::MSync_Command_UNREAD);
  EXPECT_FALSE(pong.has_status());
  EXPECT_EQ(pong.unread_size(), 0);

  // Sent compressed, which the login answer has just offered. The acknowledgement must then come
  // back compressed as well, and carry the upload's own id, 77, in meta_id.
  alice.send(metaUploadFrame(wire::statisticsMeta(0, 77), true));
  const std::string ackFrame = alice.readFrame();
  EXPECT_EQ(envelopeIn(ackFrame).compress_algorimth(), 1u) << "zlib was agreed at login";
  const pb::CommSyncDL ack = answerIn<pb::CommSyncDL>(ackFrame, pb::MSync_Command_SYNC);
  EXPECT_EQ(ack.meta_id(), 77u);
  EXPECT_EQ(ack.server_id(), 1u);
  EXPECT_EQ(ack.status().error_code(), pb::Status_ErrorCode_OK);
  ASSERT_TRUE(server.waitForFrames(3));
  EXPECT_TRUE(server.frames()[2].isMetaUpload());
  EXPECT_EQ(server.frames()[2].sync->meta().id(), 77u);

  // No page was scripted for this queue, so the server makes up an empty one marked as the last.
  // The missing meta_id sets a page apart from an acknowledgement, which has the same message
  // type.
  alice.send(queueRequestFrame("q", 0));
  const pb::CommSyncDL page = answerIn<pb::CommSyncDL>(alice.readFrame(), pb::MSync_Command_SYNC);
  EXPECT_EQ(page.queue().name(), "q");
  EXPECT_TRUE(page.is_last());
  EXPECT_EQ(page.metas_size(), 0);
  EXPECT_FALSE(page.has_meta_id());
}

// The client picks the session key and wraps it with the server's public RSA key in the login. The
// later sync names only the encryption type, so the server has to remember the key for the
// connection, both to read the upload and to encrypt its acknowledgement.
TEST(FakeMessageServerTest, EncryptedLoginIsReadAndAnsweredUnderItsSessionKey) {
  FakeMessageServer server({kIv, nullptr});
  HandClient client(server.port());
  const std::string key = randomKey();

  pb::Provision provision;
  // A hundred bytes alone take 136 base64 characters, so the text is certain to break after the
  // first 72 and the server has to cope with line feeds inside it.
  provision.set_password(std::string(100, 'p'));  // long enough for several base64 lines
  pb::MSync login = envelopeOf(
      pb::MSync_Command_PROVISION,
      base64InLines(ReferenceCipher::aesCbcEncrypt(key, kIv, provision.SerializeAsString())));
  login.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  login.set_encrypt_key(base64InLines(ReferenceCipher::rsaEncrypt(server.publicKeyPem(), key)));
  client.send(frameOf(login));
  EXPECT_EQ(provisionAnswerIn(client.readFrame()).resource(), "r1");

  pb::CommSyncUL upload;
  *upload.mutable_meta() = wire::statisticsMeta(0, 5);
  pb::MSync sync = envelopeOf(
      pb::MSync_Command_SYNC,
      base64InLines(ReferenceCipher::aesCbcEncrypt(key, kIv, upload.SerializeAsString())));
  sync.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  client.send(frameOf(sync));
  const std::string ackFrame = client.readFrame();
  ASSERT_EQ(envelopeIn(ackFrame).encrypt_type_size(), 1);
  EXPECT_EQ(envelopeIn(ackFrame).encrypt_type(0), pb::ENCRYPT_AES_128_CBC);
  // Read with the client's own key: this succeeds only if the server unwrapped the same key from
  // the login and encrypted under it.
  EXPECT_EQ(answerIn<pb::CommSyncDL>(ackFrame, pb::MSync_Command_SYNC, key).meta_id(), 5u);

  ASSERT_TRUE(server.waitForFrames(2));
  const std::vector<ReceivedFrame> frames = server.frames();
  EXPECT_EQ(frames[0].sessionKey, key);
  ASSERT_TRUE(frames[0].provision.has_value()) << frames[0].error;
  // The recorded payload is the decrypted one, equal to the provision before encryption.
  EXPECT_EQ(frames[0].payload, provision.SerializeAsString());
  EXPECT_TRUE(frames[1].decoded()) << frames[1].error;
  EXPECT_EQ(frames[1].sessionKey, "") << "only a login carries a key";
}

// Each row breaks a different step of reading a frame, and the recorded error must name that step.
// All rows share one connection, so the test also shows that an unreadable frame does not end it.
TEST(FakeMessageServerTest, UnreadableFramesAreRecordedWithTheirReasonAndNotAnswered) {
  FakeMessageServer server({kIv, nullptr});
  HandClient client(server.port());

  pb::MSync noCommand = envelopeOf(pb::MSync_Command_SYNC, "");
  // envelopeOf() sets a command, so it has to be taken out again to get an envelope without one.
  noCommand.clear_command();
  pb::MSync unknownCompression = envelopeOf(pb::MSync_Command_SYNC, "x");
  unknownCompression.set_compress_algorimth(2);
  pb::MSync notZlib = envelopeOf(pb::MSync_Command_SYNC, "plain");
  notZlib.set_compress_algorimth(1);
  // No login with a key was sent on this connection, so the server has nothing to decrypt with and
  // reports that, whatever the payload holds.
  pb::MSync keyless = envelopeOf(pb::MSync_Command_SYNC, "AAAA");
  keyless.add_encrypt_type(pb::ENCRYPT_AES_128_CBC);
  pb::MSync badKey = envelopeOf(pb::MSync_Command_PROVISION, "");
  badKey.set_encrypt_key("bm90IGEga2V5");
  const struct {
    std::string frame;
    std::string reason;
  } cases[] = {
      {framed("\xff\xff\xff"), "envelope does not parse"},
      {frameOf(noCommand), "envelope without a command"},
      {frameOf(unknownCompression), "unknown compress_algorimth 2"},
      {frameOf(notZlib), "payload flagged zlib is not one zlib stream"},
      {frameOf(keyless), "encrypted payload but the server holds no session key"},
      {frameOf(envelopeOf(pb::MSync_Command_NOTICE, "")), "command 2 is never sent by a client"},
      {frameOf(envelopeOf(pb::MSync_Command_SYNC, "\x0a\x05")), "SYNC payload is not a sync request"},
      {frameOf(badKey), "encrypt_key does not unwrap with the server's RSA key"},
  };
  for (const auto& row : cases) client.send(row.frame);
  // Nothing before the answer to this one: none of the frames above was answered.
  client.send(unreadFrame());
  answerIn<pb::CommUnreadDL>(client.readFrame(), pb::MSync_Command_UNREAD);

  // Read without a wait: the probe was sent last and has been answered, and the test relies on a
  // frame being recorded before its answer goes out.
  const std::vector<ReceivedFrame> frames = server.frames();
  // Eight rows and the probe make nine frames. The ASSERT keeps the loop below from indexing past
  // a shorter record.
  ASSERT_EQ(frames.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(frames[i].error, cases[i].reason) << "case " << i;
    EXPECT_EQ(frames[i].raw, cases[i].frame) << "case " << i;
  }
  EXPECT_TRUE(frames.back().unread);
}

TEST(FakeMessageServerTest, FrameAboveTheCeilingEndsTheConnection) {
  FakeMessageServer server;
  HandClient client(server.port());
  // Only the length is too large; three bytes follow it. The server must refuse on the announced
  // size, 4194304 + 1, since waiting for the rest of the frame would never end.
  client.send(lengthPrefix(FakeFrameCodec::kMaxFrameBytes + 1) + "abc");
  EXPECT_EQ(client.endOfStream(), 0);
  ASSERT_TRUE(server.waitForFrames(1));
  EXPECT_EQ(server.frames()[0].error, "frame announces 4194305 bytes, above the ceiling");
  EXPECT_FALSE(server.isOpen(0));
}

TEST(FakeMessageServerTest, EachConnectionUsesUpItsOwnScriptThenTheFallback) {
  FakeMessageServer server;
  // Each login takes the next entry of the list. The first gets the encryption offer, the second
  // gets two frames because then() joins two replies into one turn, and the third finds the list
  // empty and falls back to silence.
  server.setScript(0, ConnectionScript()
                          .provisionAnswers({answer::encryptEnable(),
                                             then(answer::success("r7"), answer::provisionCode(16))})
                          .afterProvisionAnswers(answer::silence()));
  HandClient first(server.port());
  // The script is bound to connection number 0. Waiting until the first client has been accepted
  // makes sure the second cannot take that number.
  ASSERT_TRUE(server.waitForConnections(1));
  HandClient second(server.port());

  first.send(loginFrame("alice"));
  const pb::Provision enable = provisionAnswerIn(first.readFrame());
  EXPECT_EQ(enable.status().error_code(), pb::Status_ErrorCode_ENCRYPT_ENABLE);
  EXPECT_EQ(enable.encrypt_key(), server.publicKeyPem());
  first.send(loginFrame("alice"));
  EXPECT_EQ(provisionAnswerIn(first.readFrame()).resource(), "r7");
  EXPECT_EQ(provisionAnswerIn(first.readFrame()).status().error_code(),
            pb::Status_ErrorCode_ENCRYPT_DISABLE);
  first.send(loginFrame("alice"));
  // The third login is to stay unanswered, so the next frame read must be the pong to this
  // request; a provision answer in its place would fail the command check.
  first.send(unreadFrame());
  answerIn<pb::CommUnreadDL>(first.readFrame(), pb::MSync_Command_UNREAD);  // login: silence

  // Connection 1 has no script of its own and gets the default answer, untouched by the entries
  // connection 0 has used up.
  second.send(loginFrame("bob"));
  EXPECT_EQ(provisionAnswerIn(second.readFrame()).resource(), "r1");
  EXPECT_EQ(server.userOf(1), "bob");
}

TEST(FakeMessageServerTest, EndingsAndTestFunctionsRunInTheirTurn) {
  // What the client sees at the end of its stream: 0 after an orderly close, ECONNRESET after a
  // reset. Each row gets a fresh server, so the connection is number 0 both times.
  const struct {
    Replies turn;
    int end;
  } cases[] = {{answer::close(), 0}, {answer::reset(), ECONNRESET}};
  for (const auto& row : cases) {
    FakeMessageServer server;
    std::string seen;
    // then() puts the test function before the ending. The pong it sends must still reach the
    // client, which shows that the ending waits for its turn.
    server.setDefaultScript(ConnectionScript().provisionAnswers({then(
        answer::run([&seen](FakeServerConnection& connection, const ReceivedFrame& frame) {
          seen = frame.provision->auth();
          connection.send(answer::pong());
        }),
        row.turn)}));
    HandClient client(server.port());
    client.send(loginFrame("alice"));
    answerIn<pb::CommUnreadDL>(client.readFrame(), pb::MSync_Command_UNREAD);
    EXPECT_EQ(client.endOfStream(), row.end);
    // Checked only after the stream has ended, when the function that fills the string has
    // certainly run.
    EXPECT_EQ(seen, "$t$token-of-alice");
    EXPECT_FALSE(server.push(0, answer::pong())) << "a closed connection takes no push";
  }
}

// All pushes are queued before the client reads any of them, so the reads below check the order as
// well as the contents. The close is queued last and must not overtake the data.
TEST(FakeMessageServerTest, PushesFollowWhatIsQueuedInOrder) {
  FakeMessageServer server;
  HandClient client(server.port());
  client.send(loginFrame("alice"));
  provisionAnswerIn(client.readFrame());

  const pb::Meta message = wire::chatMeta(
      wire::textBody(pb::MessageBody_Type_CHAT, wire::jid("bob"), wire::jid("alice"), "hi"), 9);
  ASSERT_TRUE(server.pushNotice(0, wire::jid("q")));
  // The members of a SyncPage are its metas, the next key and the last-page flag: 12 and false
  // come back as next_key and is_last.
  ASSERT_TRUE(server.pushPage(0, wire::jid("q"), SyncPage{{message}, 12, false}));
  ASSERT_TRUE(server.pushMetas(0, {wire::statisticsMeta(2, 10)}));
  // The length is given because the first byte is zero; built from the literal alone, the string
  // would be empty.
  const std::string twoBytes("\x00\x01", 2);
  ASSERT_TRUE(server.pushRaw(0, twoBytes));
  ASSERT_TRUE(server.closeConnection(0));
  EXPECT_FALSE(server.pushNotice(3, wire::jid("q"))) << "no such connection";

  EXPECT_EQ(answerIn<pb::CommNotice>(client.readFrame(), pb::MSync_Command_NOTICE).queue().name(),
            "q");
  const pb::CommSyncDL page = answerIn<pb::CommSyncDL>(client.readFrame(), pb::MSync_Command_SYNC);
  ASSERT_EQ(page.metas_size(), 1);
  EXPECT_EQ(page.metas(0).SerializeAsString(), message.SerializeAsString());
  EXPECT_EQ(page.next_key(), 12u);
  EXPECT_FALSE(page.is_last());
  const pb::CommSyncDL metas = answerIn<pb::CommSyncDL>(client.readFrame(), pb::MSync_Command_SYNC);
  EXPECT_EQ(metas.metas_size(), 1);
  // Metas pushed without a queue leave out both the queue and the last-page flag, which is how
  // they differ from a pushed page.
  EXPECT_FALSE(metas.has_queue());
  EXPECT_FALSE(metas.has_is_last());
  EXPECT_EQ(client.readToEnd(), twoBytes) << "raw bytes as they stand, then the end";
}

TEST(FakeMessageServerTest, QueuePagesAreUsedUpByQueueName) {
  FakeMessageServer server;
  // Pages are scripted per queue name and used up one per request, whatever key the request
  // carries. Once they are gone, the queue answers with empty last pages.
  server.setDefaultScript(ConnectionScript().queuePages(
      "q", {SyncPage{{wire::statisticsMeta(0, 1)}, 9, false}, SyncPage{{}, 0, true}}));
  HandClient client(server.port());
  // addSyncPage() addresses a connection by number, so the server must have accepted the client
  // first.
  ASSERT_TRUE(server.waitForConnections(1));
  ASSERT_TRUE(server.addSyncPage(0, "r", SyncPage{{wire::statisticsMeta(0, 2)}, 0, true}));

  // The third request asks q from the start again and gets nothing, since both of its pages are
  // spent. Queue r is counted on its own and still has its one page.
  const struct {
    std::string queue;
    unsigned long long key;
    int metas;
    unsigned long long nextKey;
  } requests[] = {{"q", 0, 1, 9}, {"q", 9, 0, 0}, {"q", 0, 0, 0}, {"r", 0, 1, 0}, {"r", 0, 0, 0}};
  for (const auto& request : requests) {
    client.send(queueRequestFrame(request.queue, request.key));
    const pb::CommSyncDL page = answerIn<pb::CommSyncDL>(client.readFrame(), pb::MSync_Command_SYNC);
    EXPECT_EQ(page.queue().name(), request.queue);
    EXPECT_EQ(page.metas_size(), request.metas) << request.queue << " " << request.key;
    EXPECT_EQ(page.next_key(), request.nextKey);
    EXPECT_EQ(page.is_last(), request.nextKey == 0);
  }
  ASSERT_TRUE(server.waitForFrames(2));
  EXPECT_EQ(server.frames()[1].sync->key(), 9u);
}

// What a relay between two users takes: a hook that sees alice's message, files it in bob's
// queue and tells bob, while the script still acknowledges it to alice.
TEST(FakeMessageServerTest, HookRelaysOneUsersMessageToAnother) {
  FakeMessageServer server;
  server.setDefaultScript(ConnectionScript().inspect(
      [&server](FakeServerConnection&, const ReceivedFrame& frame) {
        // Returning false leaves the frame to the script, which then answers as usual. That is why
        // alice still gets her acknowledgement although the hook has already dealt with the
        // message.
        if (!frame.isMetaUpload()) return false;
        const std::string to = frame.sync->meta().to().name();
        const int recipient = server.connectionOf(to);
        if (recipient >= 0) {
          // The page is filed before the notice goes out. The other way round, bob could ask for
          // the queue as soon as he is told and find it empty.
          server.addSyncPage(recipient, to, SyncPage{{frame.sync->meta()}, 0, true});
          server.pushNotice(recipient, wire::jid(to));
        }
        return false;
      }));
  HandClient alice(server.port());
  alice.send(loginFrame("alice"));
  provisionAnswerIn(alice.readFrame());
  // Bob's login answer is read before alice sends, so that connectionOf() can find him when the
  // hook runs.
  HandClient bob(server.port());
  bob.send(loginFrame("bob"));
  provisionAnswerIn(bob.readFrame());

  const pb::Meta message = wire::chatMeta(
      wire::textBody(pb::MessageBody_Type_CHAT, wire::jid("alice"), wire::jid("bob"), "hello"), 41);
  alice.send(metaUploadFrame(message, false));
  EXPECT_EQ(answerIn<pb::CommSyncDL>(alice.readFrame(), pb::MSync_Command_SYNC).meta_id(), 41u);
  const pb::CommNotice notice = answerIn<pb::CommNotice>(bob.readFrame(), pb::MSync_Command_NOTICE);
  bob.send(queueRequestFrame(notice.queue().name(), 0));
  const pb::CommSyncDL page = answerIn<pb::CommSyncDL>(bob.readFrame(), pb::MSync_Command_SYNC);
  ASSERT_EQ(page.metas_size(), 1);
  EXPECT_EQ(page.metas(0).id(), 41u);
}

// A kept queue as a real server keeps it: a page stays until the continuation with its key,
// a start answers again from the oldest kept message, and another connection of the user
// (after a reconnect) finds what the first did not acknowledge.
TEST(FakeMessageServerTest, KeptQueueDropsAPageOnlyWhenItsContinuationArrives) {
  FakeMessageServer server;
  std::vector<pb::Meta> metas;
  for (unsigned long long id = 1; id <= 5; ++id) {
    metas.push_back(wire::chatMeta(
        wire::textBody(pb::MessageBody_Type_CHAT, wire::jid("bob"), wire::jid("alice"), "m"), id));
  }
  // With two messages to a page, the five make pages of ids 1 and 2, 3 and 4, and 5 alone.
  server.keepMessages("alice", wire::jid("inbox"), metas, 2);
  const auto ids = [](const pb::CommSyncDL& page) {
    std::vector<unsigned long long> found;
    for (const pb::Meta& meta : page.metas()) found.push_back(meta.id());
    return found;
  };

  // Held by pointer so that the connection can be closed in the middle of the test, while the
  // server and its kept queue live on.
  auto first = std::make_unique<HandClient>(server.port());
  first->send(loginFrame("alice"));
  provisionAnswerIn(first->readFrame());
  first->send(unreadFrame());
  const pb::CommUnreadDL unread = answerIn<pb::CommUnreadDL>(first->readFrame(),
                                                             pb::MSync_Command_UNREAD);
  ASSERT_EQ(unread.unread_size(), 1);
  EXPECT_EQ(unread.unread(0).queue().name(), "inbox");
  EXPECT_EQ(unread.unread(0).n(), 5u);

  first->send(queueRequestFrame("inbox", 0));
  const pb::CommSyncDL page1 = answerIn<pb::CommSyncDL>(first->readFrame(), pb::MSync_Command_SYNC);
  EXPECT_EQ(ids(page1), (std::vector<unsigned long long>{1, 2}));
  ASSERT_NE(page1.next_key(), 0u);
  EXPECT_EQ(server.keptMessageCount("alice", "inbox"), 5u) << "not acknowledged yet";
  // The key of page 1 acknowledges it: ids 1 and 2 are dropped, leaving three, while ids 3 and 4
  // are sent but still kept.
  first->send(queueRequestFrame("inbox", page1.next_key()));
  const pb::CommSyncDL page2 = answerIn<pb::CommSyncDL>(first->readFrame(), pb::MSync_Command_SYNC);
  EXPECT_EQ(ids(page2), (std::vector<unsigned long long>{3, 4}));
  EXPECT_EQ(server.keptMessageCount("alice", "inbox"), 3u);

  // Gone before acknowledging page 2: the next login gets it again, from the oldest.
  first.reset();
  HandClient second(server.port());
  second.send(loginFrame("alice"));
  provisionAnswerIn(second.readFrame());
  // Two starts in a row give the same page, as neither acknowledges anything. The third turn
  // repeats the key of page 1, whose messages are already gone, so it drops nothing more.
  const struct {
    unsigned long long key;
    std::vector<unsigned long long> ids;
  } turns[] = {{0, {3, 4}}, {0, {3, 4}}, {page1.next_key(), {3, 4}}};
  unsigned long long key = 0;
  for (const auto& turn : turns) {
    second.send(queueRequestFrame("inbox", turn.key));
    const pb::CommSyncDL page =
        answerIn<pb::CommSyncDL>(second.readFrame(), pb::MSync_Command_SYNC);
    EXPECT_EQ(ids(page), turn.ids) << "asked with key " << turn.key;
    key = page.next_key();
  }
  // Here the key comes from the page with ids 3 and 4, so this request drops them and only id 5 is
  // left.
  second.send(queueRequestFrame("inbox", key));
  const pb::CommSyncDL page5 = answerIn<pb::CommSyncDL>(second.readFrame(), pb::MSync_Command_SYNC);
  EXPECT_EQ(ids(page5), (std::vector<unsigned long long>{5}));
  // The page with id 5 has a key although nothing follows it, as its message also needs
  // acknowledging. Without a key this request would be a start and would get id 5 again.
  second.send(queueRequestFrame("inbox", page5.next_key()));
  const pb::CommSyncDL end = answerIn<pb::CommSyncDL>(second.readFrame(), pb::MSync_Command_SYNC);
  EXPECT_EQ(end.metas_size(), 0);
  EXPECT_TRUE(end.is_last());
  EXPECT_FALSE(end.has_next_key());
  EXPECT_EQ(server.keptMessageCount("alice", "inbox"), 0u);
  // Nothing kept: the unread query goes back to the script, which answers with a pong.
  second.send(unreadFrame());
  EXPECT_EQ(answerIn<pb::CommUnreadDL>(second.readFrame(), pb::MSync_Command_UNREAD).unread_size(),
            0);
}

TEST(FakeMessageServerTest, WaitsEndAtTheirBound) {
  FakeMessageServer server;
  // Nobody has connected yet, so each wait has to give up after its 20 milliseconds and return
  // false. The last one asks about a connection number that does not exist at that point.
  EXPECT_FALSE(server.waitForConnections(1, std::chrono::milliseconds(20)));
  EXPECT_FALSE(server.waitForFrames(1, std::chrono::milliseconds(20)));
  EXPECT_FALSE(server.waitForClientClose(0, std::chrono::milliseconds(20)));
  HandClient client(server.port());
  ASSERT_TRUE(server.waitForConnections(1));
  EXPECT_TRUE(server.isOpen(0));
}

TEST(FakeMessageServerTest, ClientThatLeavesIsSeenAsClosed) {
  FakeMessageServer server;
  {
    // The inner block ends the client's life, and with it the connection, before the checks.
    // Reading the login answer first makes sure the server knew alice by then.
    HandClient client(server.port());
    client.send(loginFrame("alice"));
    provisionAnswerIn(client.readFrame());
  }
  EXPECT_TRUE(server.waitForClientClose(0));
  EXPECT_FALSE(server.isOpen(0));
  // Only an open connection counts: once the client has left, its user is no longer found.
  EXPECT_EQ(server.connectionOf("alice"), -1);
}

}  // namespace
}  // namespace test
}  // namespace quorvex

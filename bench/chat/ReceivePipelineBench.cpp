// The receive pipeline on the connection thread's side: handleMessageList with a page of
// 1,000 one-to-one text messages, from the call until the page is stored, beside the SQLite
// C API inserting the same rows (the same 14 columns, the same JSON text) in one
// transaction; and a page of 1,000 entries alternating message and read acknowledgement of
// it, where every message closes its own run and so its own transaction, beside the C API
// inserting the 500 rows one transaction each.
//
//   ReceivePage_Pipeline / ReceivePage_CApi
//   AlternatingAcks_Pipeline / AlternatingAcks_CApi
//
// Those four run with synchronous=OFF on every connection (SynchronousOff), so the numbers
// measure the code rather than the disk. A page as the server sends it, 100 messages, is
// also measured as the store keeps it, durably before its continuation may leave: the
// pipeline in the store's own journal and synchronisation, beside the C API inserting the
// same rows in one transaction with synchronous=FULL on a file the store made (so in the
// store's journal mode); syncs_per_page counts what each asked of the disk
// (SyncCountingVfs).
//
//   DurablePage100_Pipeline / DurablePage100_CApi
//
// The nodes are parsed from their wire bytes, and the C API's rows encoded, before the
// measured part. The manager has no session, so no event is posted (the listener side runs
// on the callback thread and is not measured).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Message.h"
#include "QVChatConfigs.h"
#include "QVChatManager.h"
#include "QVConfigManager.h"
#include "QVDatabase.h"
#include "QVLog.h"
#include "QVMessage.h"
#include "QVMessageEncoder.h"
#include "QVPathUtil.h"
#include "QuietMainLog.h"
#include "RawMessageRows.h"
#include "SyncCountingVfs.h"
#include "TempDir.h"
#include "messagebody.pb.h"
#include "msync.pb.h"

namespace {

using quorvex::QVChatConfigs;
using quorvex::QVChatManager;
using quorvex::QVConfigManager;
using quorvex::QVDatabase;
using quorvex::QVLog;
using quorvex::QVMessage;
using quorvex::QVMessageEncoder;
using quorvex::QVPathUtil;
using quorvex::bench::RawMessageInsert;
using quorvex::bench::RawMessageRow;
namespace pb = quorvex::pb;
namespace protocol = quorvex::protocol;

constexpr int kPage = 1000;
// What the server sends in one page.
constexpr int kServerPage = 100;
constexpr const char* kUser = "bench";

// A work folder with the user's store open, and a chat manager over it without a session.
class ReceiveBench {
 public:
  // durable: the store's own synchronisation; otherwise none on any connection.
  explicit ReceiveBench(bool durable) {
    quorvex::test::SyncCountingVfs::install();
    if (!durable) mSynchronousOff = std::make_unique<quorvex::bench::SynchronousOff>();
    quorvex::bench::quietMainLog();
    const std::string work = mDir.file("work");
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(mDir.file("res"));
    QVLog::getInstance(1)->setLogPath(work);
    auto configs = std::make_shared<QVChatConfigs>(mDir.file("res"), work, "org#bench", 7);
    auto pathUtil = std::make_shared<QVPathUtil>(work, "", "");
    mDatabase = std::make_shared<QVDatabase>(pathUtil);
    mConfigManager = std::make_shared<QVConfigManager>(mDatabase, pathUtil);
    mConfigManager->init(configs);
    mConfigManager->setUserName(kUser);
    mReady = mDatabase->open(kUser, "device", false);
    mChat = std::make_unique<QVChatManager>(mConfigManager, nullptr, mDatabase);
  }
  ~ReceiveBench() {
    mChat.reset();
    mDatabase->close();
  }

  bool ready() const { return mReady; }
  QVChatManager& chat() { return *mChat; }
  std::string dbFile() const { return mDir.file("work") + "/quorvexDB/" + kUser + ".db"; }

 private:
  std::unique_ptr<quorvex::bench::SynchronousOff> mSynchronousOff;
  quorvex::test::TempDir mDir;
  std::shared_ptr<QVDatabase> mDatabase;
  std::shared_ptr<QVConfigManager> mConfigManager;
  std::unique_ptr<QVChatManager> mChat;
  bool mReady = false;
};

pb::JID jid(const std::string& name) {
  pb::JID made;
  made.set_name(name);
  return made;
}

// The wire bytes of a text message from one of ten peers, or of a read acknowledgement of
// message `acked` from its peer.
std::string messageBytes(unsigned long long id) {
  const std::string peer = "peer" + std::to_string(id % 10);
  pb::MessageBody body;
  body.set_type(pb::MessageBody::CHAT);
  *body.mutable_from() = jid(peer);
  *body.mutable_to() = jid(kUser);
  pb::MessageBody_Content* text = body.add_contents();
  text->set_type(pb::MessageBody_Content::TEXT);
  text->set_text("a received text message of a usual length, ok?");
  pb::Meta meta;
  meta.set_id(id);
  *meta.mutable_from() = jid(peer);
  *meta.mutable_to() = jid(kUser);
  meta.set_timestamp(1700000000000ULL + id);
  meta.set_ns(pb::Meta::CHAT);
  meta.set_payload(body.SerializeAsString());
  return meta.SerializeAsString();
}

std::string readAckBytes(unsigned long long acked, unsigned long long id) {
  const std::string peer = "peer" + std::to_string(acked % 10);
  pb::MessageBody body;
  body.set_type(pb::MessageBody::READ_ACK);
  *body.mutable_from() = jid(peer);
  *body.mutable_to() = jid(kUser);
  body.set_ack_message_id(acked);
  pb::Meta meta;
  meta.set_id(id);
  *meta.mutable_from() = jid(peer);
  *meta.mutable_to() = jid(kUser);
  meta.set_ns(pb::Meta::CHAT);
  meta.set_payload(body.SerializeAsString());
  return meta.SerializeAsString();
}

// Nodes as the chat client hands them over: each parsed from its bytes.
struct Page {
  std::vector<std::unique_ptr<protocol::Message>> nodes;
  std::vector<protocol::Message*> list;

  void add(const std::string& bytes) {
    pb::Meta meta;
    meta.ParseFromString(bytes);
    nodes.push_back(std::make_unique<protocol::Message>(meta));
    list.push_back(nodes.back().get());
  }
};

// A page of fresh ids: every message, or alternately a message and its read acknowledgement.
Page nextPage(unsigned long long& nextId, bool alternating, int size) {
  Page page;
  for (int i = 0; i < size; ++i) {
    const unsigned long long id = nextId++;
    if (alternating && i % 2 == 1) {
      page.add(readAckBytes(id - 1, id));
    } else {
      page.add(messageBytes(id));
    }
  }
  return page;
}

// How one benchmark's pages are made and stored.
struct PageRun {
  bool alternating = false;
  int size = kPage;
  bool durable = false;
};

void countSyncs(benchmark::State& state, long long syncsBefore) {
  state.counters["syncs_per_page"] =
      static_cast<double>(quorvex::test::SyncCountingVfs::syncs() - syncsBefore) /
      static_cast<double>(state.iterations());
}

void runPipeline(benchmark::State& state, const PageRun& run) {
  ReceiveBench bench(run.durable);
  if (!bench.ready()) state.SkipWithError("cannot open the store");
  unsigned long long nextId = 1000000000;
  const long long syncsBefore = quorvex::test::SyncCountingVfs::syncs();
  for (auto _ : state) {
    state.PauseTiming();
    const Page page = nextPage(nextId, run.alternating, run.size);
    state.ResumeTiming();
    bench.chat().handleMessageList(page.list, false, "");
  }
  countSyncs(state, syncsBefore);
  state.SetItemsProcessed(state.iterations() * run.size);
}

void BM_ReceivePage_Pipeline(benchmark::State& state) { runPipeline(state, {false}); }
void BM_AlternatingAcks_Pipeline(benchmark::State& state) { runPipeline(state, {true}); }
void BM_DurablePage100_Pipeline(benchmark::State& state) {
  runPipeline(state, {false, kServerPage, true});
}

void runCApi(benchmark::State& state, const PageRun& run) {
  ReceiveBench bench(run.durable);
  if (!bench.ready()) state.SkipWithError("cannot open the store");
  sqlite3* db = nullptr;
  sqlite3_open_v2(bench.dbFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (run.durable) sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  unsigned long long nextId = 1000000000;
  std::vector<RawMessageRow> rows;
  const long long syncsBefore = quorvex::test::SyncCountingVfs::syncs();
  {
    RawMessageInsert insert(db);
    for (auto _ : state) {
      state.PauseTiming();
      rows.clear();
      const Page page = nextPage(nextId, run.alternating, run.size);
      for (protocol::Message* node : page.list) {
        const std::shared_ptr<QVMessage> message = bench.chat().translateMessage(node);
        if (!message) continue;  // an acknowledgement: its mark goes with the row
        rows.push_back({message->msgId(), message->conversationId(),
                        QVMessageEncoder::encodeToJson(*message, true), message->localTime(),
                        message->timestamp(), run.alternating ? 1 : 0});
      }
      state.ResumeTiming();
      // One transaction for the page, or one for each message as the pipeline closes them.
      if (!run.alternating) sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
      for (const RawMessageRow& row : rows) {
        if (run.alternating) sqlite3_exec(db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        if (!insert.insert(row)) state.SkipWithError("insert failed");
        if (run.alternating) sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr);
      }
      if (!run.alternating) sqlite3_exec(db, "END TRANSACTION;", nullptr, nullptr, nullptr);
    }
  }
  countSyncs(state, syncsBefore);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * run.size);
}

void BM_ReceivePage_CApi(benchmark::State& state) { runCApi(state, {false}); }
void BM_AlternatingAcks_CApi(benchmark::State& state) { runCApi(state, {true}); }
void BM_DurablePage100_CApi(benchmark::State& state) {
  runCApi(state, {false, kServerPage, true});
}

BENCHMARK(BM_ReceivePage_Pipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceivePage_CApi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlternatingAcks_Pipeline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlternatingAcks_CApi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DurablePage100_Pipeline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DurablePage100_CApi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Listeners and handlers for chat-client tests that keep what they are told, in one shared
// journal when the order across families matters. Safe from several threads; every wait is
// bounded (test::eventually).
#ifndef QUORVEX_TESTS_PROTOCOL_CHATCLIENTRECORDERS_H
#define QUORVEX_TESTS_PROTOCOL_CHATCLIENTRECORDERS_H

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ChatHandler.h"
#include "ConnectionListener.h"
#include "JID.h"
#include "MUCBody.h"
#include "Message.h"
#include "MucEventHandler.h"
#include "MultiDevicesEventHandler.h"
#include "RosterEventHandler.h"
#include "SyncDL.h"
#include "SyncTrackHandler.h"
#include "Waiting.h"

namespace quorvex {
namespace protocol {

// Lines such as "connect", "disconnect 21", "pong", "redirect h:1", "roster ADD from bob",
// "messages 2", "muc 7", "groupack text", "multi-contact bob v3", "multi-group g1".
class Journal {
 public:
  void add(const std::string& entry) {
    std::lock_guard<std::mutex> guard(mMutex);
    mEntries.push_back(entry);
  }
  std::vector<std::string> entries() const {
    std::lock_guard<std::mutex> guard(mMutex);
    return mEntries;
  }
  int count(const std::string& entry) const {
    std::lock_guard<std::mutex> guard(mMutex);
    int found = 0;
    for (const std::string& line : mEntries) found += line == entry ? 1 : 0;
    return found;
  }
  // Waits until the entry was added at least `times` times.
  bool waitFor(const std::string& entry, int times = 1) const {
    return test::eventually([&] { return count(entry) >= times; });
  }

 private:
  mutable std::mutex mMutex;
  std::vector<std::string> mEntries;
};

class RecordingListener : public ConnectionListener {
 public:
  explicit RecordingListener(Journal& journal) : mJournal(journal) {}
  void onConnect() override { mJournal.add("connect"); }
  void onDisconnect(ConnectionError error) override {
    mJournal.add("disconnect " + std::to_string(error));
  }
  void onTLSConnect(CertInfo const&) override { mJournal.add("tls"); }
  void onPong() override { mJournal.add("pong"); }
  void onRedirect(std::string const& host, int port) override {
    mJournal.add("redirect " + host + ":" + std::to_string(port));
  }

 private:
  Journal& mJournal;
};

class RecordingChatHandler : public ChatHandler {
 public:
  explicit RecordingChatHandler(Journal& journal) : mJournal(journal) {}
  bool handleMessageList(std::vector<Message*> const& messages, bool flag,
                         std::string text) override {
    std::string ids;
    for (const Message* message : messages) ids += " " + std::to_string(message->messageId());
    mJournal.add("messages" + ids + (flag ? " flag" : "") + (text.empty() ? "" : " " + text));
    return mKeeps.load();
  }
  void handleGroupReadAckStr(std::string text) override { mJournal.add("groupack " + text); }
  // Whether the lists from now on count as kept (true at first).
  void keep(bool keeps) { mKeeps = keeps; }

 private:
  Journal& mJournal;
  std::atomic<bool> mKeeps{true};
};

class RecordingRosterHandler : public RosterEventHandler {
 public:
  explicit RecordingRosterHandler(Journal& journal) : mJournal(journal) {}
  void handleRosterEvent(RosterOperation operation, JID const& from, std::string reason,
                         std::string version) override {
    mJournal.add("roster " + std::to_string(operation) + " from " + from.userName() + " " +
                 reason + " " + version);
  }

 private:
  Journal& mJournal;
};

class RecordingMucHandler : public MucEventHandler {
 public:
  explicit RecordingMucHandler(Journal& journal) : mJournal(journal) {}
  void handleMUCOperation(MUCBody const& body) override {
    mJournal.add("muc " + std::to_string(body.operation()) + " " + body.mucJid().userName());
  }

 private:
  Journal& mJournal;
};

class RecordingMultiDevicesHandler : public MultiDevicesEventHandler {
 public:
  explicit RecordingMultiDevicesHandler(Journal& journal) : mJournal(journal) {}
  void handleMultiDevicesContactEvent(RosterOperation operation, std::string const& target,
                                      std::string const& ext) override {
    mJournal.add("multi-contact " + std::to_string(operation) + " " + target + " " + ext);
  }
  void handleMultiDevicesGroupEvent(MUCBody::Operation operation, std::string const& groupId,
                                    std::vector<JID*> const& members) override {
    mJournal.add("multi-group " + std::to_string(operation) + " " + groupId + " " +
                 std::to_string(members.size()));
  }

 private:
  Journal& mJournal;
};

// Keeps "track <meta id>" or "track <meta id> tag <tag>" for every answer.
class RecordingTrackHandler : public SyncTrackHandler {
 public:
  explicit RecordingTrackHandler(Journal& journal) : mJournal(journal) {}
  void handleSync(SyncDL const& answer) override {
    mJournal.add("track " + std::to_string(answer.metaId()));
  }
  void handleSync(SyncDL const& answer, int tag) override {
    mJournal.add("track " + std::to_string(answer.metaId()) + " tag " + std::to_string(tag));
  }

 private:
  Journal& mJournal;
};

}  // namespace protocol
}  // namespace quorvex

#endif  // QUORVEX_TESTS_PROTOCOL_CHATCLIENTRECORDERS_H

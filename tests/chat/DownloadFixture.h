// The chat fixture for attachment downloads: received messages from "bob" whose attachments
// the file server of another host holds (made here, or pushed by the fake message server),
// the REST fake (`rest`) serving their files once they are rebased on it, and the requests
// it received read back.
//
//   const auto message = receivedImage();              // local paths in folder()
//   serve(kFilePath, FakeHttpAnswer::ok("data"));
//   chat->downloadAttachments(message, false, true);   // on this thread
//   drainCallbacks();                                  // the reports have been delivered
#ifndef QUORVEX_TESTS_CHAT_DOWNLOADFIXTURE_H
#define QUORVEX_TESTS_CHAT_DOWNLOADFIXTURE_H

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "ReceiveFixture.h"
#include "QVFileMessageBody.h"
#include "QVImageMessageBody.h"
#include "QVMessage.h"
#include "QVTextMessageBody.h"
#include "QVVideoMessageBody.h"
#include "QVVoiceMessageBody.h"
#include "ScopedHttpTestOverrides.h"

namespace quorvex {
namespace test {

class DownloadFixture : public ReceiveFixture {
 protected:
  // Where the files are stored, and the paths they are served under once rebased.
  static constexpr const char* kStoredHost = "https://files.elsewhere.example:8443";
  static constexpr const char* kFilePath = "/org/app/chatfiles/f-1";
  static constexpr const char* kThumbnailPath = "/org/app/chatfiles/t-1";

  void SetUp() override {
    ReceiveFixture::SetUp();
    configs->setTransferAttachments(true);
    configs->setUsingHttps(true);
    // What the login asked of the REST host is no part of the downloads.
    rest.clearRequests();
  }

  void TearDown() override {
    ReceiveFixture::TearDown();
    mTrust.reset();
    mSecureRest.reset();
  }

  // From now on the REST host is an HTTPS server, trusted for the test's life.
  FakeHttpServer& useSecureRest() {
    FakeHttpServer::Options options;
    options.https = true;
    mSecureRest = std::make_unique<FakeHttpServer>(options);
    mTrust = std::make_unique<ScopedHttpTestOverrides>(
        ScopedHttpTestOverrides::trusting(*mSecureRest));
    useRestServers({mSecureRest.get()}, "https");
    return *mSecureRest;
  }

  // The folder of bob's conversation, where every name of a download lies.
  std::string folder() const { return attachmentsRoot() + "/bob"; }
  std::string inFolder(const std::string& name) const { return folder() + "/" + name; }

  // A received message with one body, its local paths assigned as on receipt.
  std::shared_ptr<QVMessage> received(std::shared_ptr<QVMessageBody> body,
                                      const std::string& id = "5001") {
    auto message = QVMessage::createReceiveMessage("bob", kUser, body, QVMessage::CHAT, id);
    chat->updateMessageLocalPath(message);
    return message;
  }
  std::shared_ptr<QVMessage> receivedImage(const std::string& id = "5001") {
    return received(imageBody(), id);
  }
  static std::shared_ptr<QVImageMessageBody> imageBody() {
    auto body = std::make_shared<QVImageMessageBody>();
    fill(*body, "x.jpg", "file-secret");
    body->setThumbnailRemotePath(std::string(kStoredHost) + kThumbnailPath);
    body->setThumbnailSecretKey("thumb-secret");
    return body;
  }
  static std::shared_ptr<QVVideoMessageBody> videoBody() {
    auto body = std::make_shared<QVVideoMessageBody>();
    fill(*body, "v.mp4", "file-secret");
    body->setThumbnailRemotePath(std::string(kStoredHost) + kThumbnailPath);
    body->setThumbnailSecretKey("thumb-secret");
    return body;
  }
  static std::shared_ptr<QVVoiceMessageBody> voiceBody(const std::string& secret = "") {
    auto body = std::make_shared<QVVoiceMessageBody>();
    fill(*body, "a.amr", secret);
    return body;
  }
  static std::shared_ptr<QVFileMessageBody> fileBody() {
    auto body = std::make_shared<QVFileMessageBody>(QVMessageBody::FILE);
    fill(*body, "doc.pdf", "file-secret");
    return body;
  }
  static void fill(QVFileMessageBody& body, const std::string& displayName,
                   const std::string& secret) {
    body.setRemotePath(std::string(kStoredHost) + kFilePath);
    body.setSecretKey(secret);
    body.setDisplayName(displayName);
  }
  // The same image as the server delivers it, from bob to `to`.
  static pb::Meta imageOnWire(unsigned long long id, pb::MessageBody_Type type,
                              const std::string& to) {
    pb::MessageBody body;
    body.set_type(type);
    *body.mutable_from() = wire::jid("bob");
    *body.mutable_to() = wire::jid(to);
    pb::MessageBody::Content* content = body.add_contents();
    content->set_type(pb::MessageBody::Content::IMAGE);
    content->set_remotepath(std::string(kStoredHost) + kFilePath);
    content->set_secretkey("file-secret");
    content->set_displayname("x.jpg");
    content->set_thumbnailremotepath(std::string(kStoredHost) + kThumbnailPath);
    content->set_thumbnailsecretkey("thumb-secret");
    return wire::meta(pb::Meta::CHAT, &body, id, wire::jid("bob"), wire::jid(to));
  }
  static std::shared_ptr<QVImageMessageBody> imageOf(const std::shared_ptr<QVMessage>& message) {
    return std::dynamic_pointer_cast<QVImageMessageBody>(message->bodies().at(0));
  }
  static std::shared_ptr<QVFileMessageBody> fileOf(const std::shared_ptr<QVMessage>& message) {
    return std::dynamic_pointer_cast<QVFileMessageBody>(message->bodies().at(0));
  }

  void serve(const std::string& path, const FakeHttpAnswer& answer, FakeHttpServer* host = nullptr) {
    (host ? host : &rest)->answer("GET", path, answer);
  }
  // The requests for a path, in order.
  std::vector<FakeHttpRecord> requestsFor(const std::string& path,
                                          const FakeHttpServer* host = nullptr) const {
    std::vector<FakeHttpRecord> found;
    for (const FakeHttpRecord& record : (host ? host : &rest)->requests()) {
      if (record.path == path) found.push_back(record);
    }
    return found;
  }
  size_t tokenFetches() const { return requestsFor(kTokenPath).size(); }

  // The lines a download sends of its own, in the order they came.
  static std::vector<std::string> downloadLines(const FakeHttpRecord& record) {
    static const std::vector<std::string> names = {"authorization", "thumbnail", "share-secret",
                                                   "qv-redirect", "redirect-http", "accept"};
    std::vector<std::string> lines;
    for (const std::string& line : record.headerLines) {
      std::string name = line.substr(0, line.find(':'));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      for (const std::string& known : names) {
        if (name == known) lines.push_back(line);
      }
    }
    return lines;
  }

  // The first body of the message's row, as stored.
  rapidjson::Document storedBody(const std::string& id) {
    const std::string json =
        file().queryText("SELECT msgbody FROM message WHERE msgid = '" + id + "'");
    rapidjson::Document document;
    document.Parse(json.c_str());
    rapidjson::Document body;
    if (!document.IsObject() || !document.HasMember("bodies") || !document["bodies"].IsArray() ||
        document["bodies"].Empty()) {
      return body;
    }
    body.CopyFrom(document["bodies"][0], body.GetAllocator());
    return body;
  }

 private:
  std::unique_ptr<FakeHttpServer> mSecureRest;
  std::unique_ptr<ScopedHttpTestOverrides> mTrust;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_DOWNLOADFIXTURE_H

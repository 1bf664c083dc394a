// The two REST workers of groups and chat rooms over a real configuration manager (see
// RestFixture.h): the server list names one fake REST server, the device resource is "r1",
// the login's token "t1" is cached and a refresh would fetch "t2". Objects come from a
// creator that keeps one live object per id.
#ifndef QUORVEX_TESTS_MUCRESTFIXTURE_H
#define QUORVEX_TESTS_MUCRESTFIXTURE_H

#include <rapidjson/document.h>

#include <memory>
#include <string>

#include "LiveMucCreator.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"
#include "RestFixture.h"

namespace quorvex {
namespace test {

constexpr const char* kResource = "r1";
constexpr const char* kGroupsPath = "/org/app/chatgroups/";
constexpr const char* kRoomsPath = "/org/app/chatrooms/";

// The frame's steps made callable.
class OpenMucManager : public QVMucManager {
 public:
  using QVMucManager::QVMucManager;
  using QVMucManager::addUrlMemeberList;
  using QVMucManager::checkRetry;
  using QVMucManager::getUrlAppendMultiResource;
  using QVMucManager::processGeneralRESTResponseError;
  using QVMucManager::processMucsListRESTResponseError;
};

class MucRestFixture : public RestFixture {
 protected:
  void SetUp() override {
    RestFixture::SetUp();
    loadRestServers({restHost(rest)});
    manager->setDeviceResource(kResource);
    cacheToken("t1");
    rest.answer("POST", kTokenPath, tokenAnswer("t2"));
    groups = std::make_unique<OpenMucManager>(manager, false, &creator);
    rooms = std::make_unique<OpenMucManager>(manager, true, &creator);
  }

  OpenMucManager& worker(bool chatroom) { return chatroom ? *rooms : *groups; }
  static std::string collection(bool chatroom) { return chatroom ? kRoomsPath : kGroupsPath; }

  // Scripts a successful JSON answer.
  void answerJson(const std::string& method, const std::string& path, const std::string& body) {
    rest.answer(method, path, FakeHttpAnswer::ok(body, "application/json"));
  }
  // The body of a recorded request parsed as JSON; a null value when it has none, and a
  // value that is no object when it does not parse as one.
  static rapidjson::Document jsonBody(const FakeHttpRecord& sent) {
    rapidjson::Document body;
    if (!sent.body.empty()) body.Parse(sent.body.c_str());
    return body;
  }

  // The member `key` of a JSON object; a null value when there is none.
  static const rapidjson::Value& field(const rapidjson::Value& object, const char* key) {
    static const rapidjson::Value none;
    if (!object.IsObject()) return none;
    const auto found = object.FindMember(key);
    return found == object.MemberEnd() ? none : found->value;
  }

  // A specification answer for `id` that every reader accepts.
  static std::string specification(const std::string& id) {
    return "{\"data\":[{\"id\":\"" + id + "\",\"name\":\"n\",\"roles\":[]}]}";
  }

  LiveMucCreator creator;
  std::unique_ptr<OpenMucManager> groups;
  std::unique_ptr<OpenMucManager> rooms;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_MUCRESTFIXTURE_H

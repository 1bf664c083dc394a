// The two REST workers of groups and chat rooms over a real configuration manager (see
// RestFixture.h): the server list names one fake REST server, the device resource is "r1",
// the login's token "t1" is cached and a refresh would fetch "t2". Objects come from a
// creator that keeps one live object per id.
#ifndef QUORVEX_TESTS_MUCRESTFIXTURE_H
#define QUORVEX_TESTS_MUCRESTFIXTURE_H

#include <memory>
#include <string>

#include "LiveMucCreator.h"
#include "MucJson.h"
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

  LiveMucCreator creator;
  std::unique_ptr<OpenMucManager> groups;
  std::unique_ptr<OpenMucManager> rooms;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_MUCRESTFIXTURE_H

// The group operations and queries over GroupManagerFixture: joined groups made the way the
// service describes them, the service's answers for one group scripted, and the requests
// and their JSON bodies read back as the fake REST server recorded them.
#ifndef QUORVEX_TESTS_GROUPOPERATIONSFIXTURE_H
#define QUORVEX_TESTS_GROUPOPERATIONSFIXTURE_H

#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "GroupManagerFixture.h"
#include "QVMucSetting.h"

namespace quorvex {
namespace test {

class GroupOperationsFixture : public GroupManagerFixture {
 protected:
  // How a joined group is made.
  struct Joined {
    std::string owner = "bob";
    QVMucSetting::QVMucStyle style = QVMucSetting::PRIVATE_MEMBER_INVITE;
    int maxUsers = 200;
    int membersCount = 2;
    int memberType = QVMucMemberType::MEMBER;
  };

  // A group of the user's in the joined groups and its row, once its list update has run;
  // the requests are counted from here on.
  std::shared_ptr<QVGroup> joined(const std::string& id, const Joined& how) {
    // The first read of the joined groups refreshes their objects from the rows: done now,
    // it leaves alone what a test sets on the group afterwards.
    manager->joinedGroupById(id);
    std::shared_ptr<QVGroup> made = group(id, how.memberType);
    made->mPrivate->setOwner(how.owner);
    made->mPrivate->setSetting(std::make_shared<QVMucSetting>(how.style, how.maxUsers, false, ""));
    made->mPrivate->setMembersCount(how.membersCount);
    manager->insertMyGroup(made);
    drainCallbackThread();
    rest.clearRequests();
    return made;
  }
  std::shared_ptr<QVGroup> joined(const std::string& id) { return joined(id, Joined()); }

  // The address of a group and of the paths below it, without the query.
  static std::string at(const std::string& id, const std::string& below = "") {
    return kGroups + id + below;
  }
  // What the service answers a GET of the group: its record with the JSON members `more`
  // (",\"permission\":\"member\"").
  void answerGroup(const std::string& id, const std::string& more) {
    answerJson("GET", at(id), specification(id, more));
  }
  // A record's members that make a public or private group of a style, size and fill.
  static std::string recordOf(QVMucSetting::QVMucStyle style, int maxUsers, int count) {
    const auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
    const bool isPublic = style == QVMucSetting::PUBLIC_JOIN_APPROVAL ||
                          style == QVMucSetting::PUBLIC_OPEN_JOIN;
    return ",\"public\":" + flag(isPublic) +
           ",\"membersonly\":" + flag(style == QVMucSetting::PUBLIC_JOIN_APPROVAL) +
           ",\"allowinvites\":" + flag(style == QVMucSetting::PRIVATE_MEMBER_INVITE) +
           ",\"maxusers\":" + std::to_string(maxUsers) +
           ",\"affiliations_count\":" + std::to_string(count);
  }
  // The answer of the requests whose reader wants "result" true.
  void answerResult(const std::string& method, const std::string& path) {
    answerJson(method, path, R"({"data":{"result":true}})");
  }

  // "METHOD target" of every request so far, in order.
  std::vector<std::string> sent() const {
    std::vector<std::string> lines;
    for (const FakeHttpRecord& request : rest.requests()) {
      lines.push_back(request.method + " " + request.target);
    }
    return lines;
  }
  // The body of the last request equals the JSON text (as JSON: member order aside).
  bool lastBodyIs(const std::string& json) const {
    rapidjson::Document expected;
    expected.Parse(json.c_str());
    const rapidjson::Document body = jsonBody(rest.lastRequest());
    return !expected.HasParseError() && body == expected;
  }
  // The strings of a JSON array; a value that is none gives one "<no array>".
  static std::vector<std::string> strings(const rapidjson::Value& array) {
    if (!array.IsArray()) return {"<no array>"};
    std::vector<std::string> texts;
    for (const rapidjson::Value& element : array.GetArray()) {
      texts.push_back(element.IsString() ? element.GetString() : "<no string>");
    }
    return texts;
  }

  // A text of the group's row; "" without a row.
  std::string storedText(const std::string& id, const std::string& column) const {
    return file()->queryText("SELECT " + column + " FROM 'group' WHERE groupid = '" + id + "'");
  }
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_GROUPOPERATIONSFIXTURE_H

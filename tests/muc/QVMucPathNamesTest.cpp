// Names from outside in the paths of group and chat-room requests: every builder of the
// REST worker that writes a name into a path, tried with the names of PathSegmentNames.h,
// and what the REST server receives: the named resource and nothing above or beside it, or
// no request at all.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MucRestFixture.h"
#include "PathSegmentNames.h"
#include "QVChatroom.h"
#include "QVGroup.h"

namespace quorvex {
namespace test {
namespace {

using Names = std::vector<std::string>;

class QVMucPathNamesTest : public MucRestFixture {
 protected:
  // The state of the group or room "g" (or of the id given, also an empty one), held by the
  // test.
  QVMucPrivate* state(bool chatroom, const std::string& id = "g") {
    if (chatroom) {
      mRooms.push_back(std::make_shared<QVChatroom>(id));
      return mRooms.back()->mPrivate;
    }
    mGroups.push_back(std::make_shared<QVGroup>(id));
    return mGroups.back()->mPrivate;
  }

 private:
  std::vector<std::shared_ptr<QVGroup>> mGroups;
  std::vector<std::shared_ptr<QVChatroom>> mRooms;
};

// Where a builder writes the name.
enum class Place {
  // The name is one segment of its own.
  kSegment,
  // The name follows "bob," in a member list: an empty one names nobody and is left out.
  kAfterAnotherName,
};

struct Builder {
  const char* name;
  const char* method;
  // The path after the collection ("/org/app/chatgroups" or "/org/app/chatrooms"), the
  // name's place marked "{}".
  const char* path;
  Place place;
  // Makes the request with the name on the worker.
  std::function<void(bool chatroom, const std::string& name, QVError& error)> call;
};

// The path the server must see, or "" when nothing may be sent.
std::string expectedPath(const Builder& builder, bool chatroom, const PathSegmentName& name) {
  const bool afterAnother = builder.place == Place::kAfterAnotherName;
  std::string segment;
  if (afterAnother && std::string(name.text).empty()) {
    segment = "bob";
  } else if (name.sent) {
    segment = std::string(afterAnother ? "bob," : "") + name.sent;
  } else {
    return "";
  }
  std::string path = builder.path;
  path.replace(path.find("{}"), 2, segment);
  return std::string(chatroom ? "/org/app/chatrooms" : "/org/app/chatgroups") + path;
}

TEST_F(QVMucPathNamesTest, ANameReachesTheServerAsOneSegmentOrNotAtAll) {
  const std::string savePath = workPath() + "/saved.bin";
  const std::vector<Builder> builders = {
      {"the id of a specification", "GET", "/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).fetchMucSpecification(state(chatroom, name), error);
       }},
      {"the id of a destruction", "DELETE", "/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucDestroy(state(chatroom, name), error);
       }},
      {"a removed member", "DELETE", "/g/users/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucProcessOccupants(state(chatroom), {name}, QVMucManager::REMOVE,
                                                error, "");
       }},
      {"a removed member after another", "DELETE", "/g/users/{}", Place::kAfterAnotherName,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucProcessOccupants(state(chatroom), {"bob", name},
                                                QVMucManager::REMOVE, error, "");
       }},
      {"an unmuted member", "DELETE", "/g/mute/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucProcessOccupants(state(chatroom), {name}, QVMucManager::UNMUTE,
                                                error, "");
       }},
      {"an unblocked member", "DELETE", "/g/blocks/users/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucProcessOccupants(state(chatroom), {name},
                                                QVMucManager::UNBLOCK, error, "");
       }},
      {"a member leaving the white list", "DELETE", "/g/white/users/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucProcessOccupants(state(chatroom), {name},
                                                QVMucManager::REMOVE_WHITE_LIST, error, "");
       }},
      {"a removed admin", "DELETE", "/g/admin/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucRoleOperation(state(chatroom), QVMucManager::REMOVE_ADMIN,
                                             name, error);
       }},
      {"the login user on the white list", "GET", "/g/white/users/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         manager->setUserName(name);
         bool isMember = false;
         worker(chatroom).fetchMucIsMemberInWhiteList(state(chatroom), isMember, error);
       }},
      {"a downloaded shared file", "GET", "/g/share_files/{}", Place::kSegment,
       [this, &savePath](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucDownloadSharedFiles(state(chatroom), name, savePath, nullptr,
                                                   nullptr, error);
       }},
      {"a deleted shared file", "DELETE", "/g/share_files/{}", Place::kSegment,
       [this](bool chatroom, const std::string& name, QVError& error) {
         worker(chatroom).mucDeleteSharedFile(state(chatroom), name, error);
       }},
  };
  for (const bool chatroom : {false, true}) {
    for (const Builder& builder : builders) {
      for (const PathSegmentName& name : pathSegmentNames()) {
        SCOPED_TRACE(std::string(chatroom ? "room: " : "group: ") + builder.name + " \"" +
                     name.text + "\"");
        rest.clearRequests();
        QVError error;
        builder.call(chatroom, name.text, error);
        expectOnlyTheNamedResource(rest, error, expectedPath(builder, chatroom, name),
                                   builder.method);
      }
    }
  }
}

TEST_F(QVMucPathNamesTest, TheJoinedListOfALoginUserNamedFromOutside) {
  for (const PathSegmentName& name : pathSegmentNames()) {
    SCOPED_TRACE(std::string("\"") + name.text + "\"");
    rest.clearRequests();
    manager->setUserName(name.text);
    std::vector<std::shared_ptr<QVBaseObject>> page;
    int count = 0;
    QVError error;
    groups->fetchMucsByPage(1, 20, false, page, count, error);
    expectOnlyTheNamedResource(
        rest, error,
        name.sent ? std::string("/org/app/users/") + name.sent + "/joined_chatgroups" : "");
  }
}

TEST_F(QVMucPathNamesTest, OneRefusedNameAmongOthersRefusesTheWholeList) {
  for (const auto type : {QVMucManager::REMOVE, QVMucManager::UNMUTE, QVMucManager::UNBLOCK,
                          QVMucManager::REMOVE_WHITE_LIST}) {
    for (const Names& members : {Names{"bob", "."}, Names{"..", "bob", "carol"}}) {
      SCOPED_TRACE(std::to_string(type) + " " + members.front());
      QVError error;
      groups->mucProcessOccupants(state(false), members, type, error, "");
      EXPECT_EQ(error.mErrorCode, QVError::ILLEGAL_ARGUMENT);
    }
  }
  EXPECT_EQ(rest.requestCount(), 0u);
  EXPECT_TRUE(log.contains("mucProcessOccupants:: \".\" cannot be one path segment"));
  EXPECT_TRUE(log.contains("mucProcessOccupants:: \"..\" cannot be one path segment"));
}

}  // namespace
}  // namespace test
}  // namespace quorvex

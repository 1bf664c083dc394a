// The REST worker of groups and chat rooms: every administrative request on a group or chat
// room is one member function that runs synchronously on the calling thread, fills the
// group's or room's state (QVMucPrivate) from the answer and reports through the caller's
// QVError.
//
// The group manager owns one worker for groups, the chat-room manager one for chat rooms
// (isChatroom): the flag picks the collection of every path ("/chatgroups/", "/chatrooms/"),
// the group or chat-room variant of the error codes (600s or 700s) and the room-only state
// changes. The worker asks its creator (the owning manager, not owned, outliving the worker)
// for the object of every id an answer names, so that answers refresh the live objects.
//
// Every request follows one frame (QVMucManager.cpp): the REST base address of the
// configuration manager and a path whose ids and names are percent-encoded
// (QVMucRequestPath), the device resource as "&resource=", the single header line
// "Authorization:Bearer <token>" built anew for each attempt, a 60-second transfer, the log
// line "<operation>:: retCode: <status>", the answer reader for a 2xx status or the mapping
// of any other result (processGeneralRESTResponseError), and at most two attempts: one more
// after a 401 (with a freshly fetched token) or after a refused or unavailable host (on the
// next REST host). A request on a state without an id is refused with 205 before anything
// is sent; so is a request without a REST address, with 300.
//
// Ownership: the worker shares the configuration manager; it holds no other state, so one
// worker serves concurrent callers.
//
// Thread safety: every member may be called from any thread at once. Each request blocks its
// caller for up to two transfers of 60 s plus a token fetch: never on the script's thread
// without that in mind. The states it fills are changed under their own locks.
#ifndef QUORVEX_QVMUCMANAGER_H
#define QUORVEX_QVMUCMANAGER_H

#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "QVError.h"
#include "QVMucRequestPath.h"
#include "qvstl.h"

namespace quorvex {

class QVChatroom;
class QVConfigManager;
class QVGroup;
class QVMucCreator;
class QVMucPrivate;
class QVMucSetting;

class QVMucManager {
 public:
  // The attribute that changeMucAttribute changes, and its body key.
  enum MucAttributeType {
    NAME = 0,         // the name (subject): "name"
    DESCRIPTION = 1,  // "description"
    EXTENSION = 2,    // the setting's extension: "custom"
  };
  // The member-list operations.
  enum MucListOperationType {
    ADD = 0,  // invite members
    REMOVE = 1,
    MUTE = 2,
    UNMUTE = 3,
    BLOCK = 4,  // ban
    UNBLOCK = 5,
    ADD_WHITE_LIST = 6,
    REMOVE_WHITE_LIST = 7,
  };
  // The role operations.
  enum MucRoleOperationType {
    TRANSFER_OWNER = 0,
    ADD_ADMIN = 1,
    REMOVE_ADMIN = 2,  // the admin becomes an ordinary member again
  };

  // `configManager` must not be null; `creator` should not be: without one the list
  // readers yield no objects.
  QVMucManager(std::shared_ptr<QVConfigManager> configManager, bool isChatroom,
               QVMucCreator* creator);
  virtual ~QVMucManager();
  QVMucManager(const QVMucManager&) = delete;
  QVMucManager& operator=(const QVMucManager&) = delete;

  // --- Requests on one group or chat room (`muc` is its state) ---

  // GET "/chatgroups/<id>?version=v3": refreshes name, description, owner, setting, counts,
  // flags and the member type from the first record of the answer, and the admins from its
  // "roles". A record without "roles" gives 303, with the other fields refreshed and the
  // admins emptied.
  void fetchMucSpecification(QVMucPrivate* muc, QVError& error);

  // --- Records of the service (a RapidJSON value expected to be a JSON object) ---

  // A new setting from "public", "membersonly", "allowinvites", "maxusers",
  // "invite_need_confirm" and "custom"; every key missing or of another type takes its
  // default (false, 0, ""). Never null.
  static std::shared_ptr<QVMucSetting> mucSettingFromJsonObject(const rapidjson::Value& value);
  // Applies a specification record to `muc` when its "id" is that state's id: a new setting,
  // then "owner", "name", "description", "shieldgroup", "affiliations_count", "mute" and
  // "permission" where present with their types, all under one hold of the state's lock.
  // False, with nothing changed, for another or no id, or a null state.
  bool updateFromJsonObject(QVMucPrivate* muc, const rapidjson::Value& value);
  // The creator's group for the record's "id", refreshed from an entry of the joined-group
  // list: a new setting, "owner", "name", the admins of "roles" (when it is an array),
  // "permission" and "description". Empty for a missing or empty id.
  std::shared_ptr<QVGroup> groupFromJsonObject(const rapidjson::Value& value);
  // The creator's group for an entry of the public list; only "name" is taken.
  std::shared_ptr<QVGroup> publicGroupFromJsonObject(const rapidjson::Value& value);
  // The creator's room for an entry of the room list; "name" and "owner" are taken.
  std::shared_ptr<QVChatroom> chatroomFromJsonObject(const rapidjson::Value& value);

 protected:
  // The steps of the request frame, open to subclasses (tests drive them directly with
  // transport results no real server produces).

  // `url` followed by "&resource=" and the encoded device resource; unchanged without one.
  std::string getUrlAppendMultiResource(const std::string& url);
  // Maps a failed answer (status outside 200..299, or a negative transport result of
  // QVHttpRequest) to a code and decides on another attempt: `retry` is in and out, a next
  // host's base address goes to `newBaseUrl`, the answer's "error_description" (when it has
  // one) to `description`.
  QVError::QVErrorCode processGeneralRESTResponseError(long status, const std::string& answer,
                                                       bool& retry, std::string& newBaseUrl,
                                                       std::string& description);
  // Prepares the next attempt and counts this one: with `retry`, a 300 moves `url` to
  // `newBaseUrl` + `path` (when a new base address was found; otherwise the URL stays) and
  // the description is cleared.
  void checkRetry(bool retry, QVError::QVErrorCode code, std::string& url,
                  const std::string& newBaseUrl, const std::string& path,
                  std::string& description, int& attempts);

 private:
  // What differs between the requests of the frame.
  struct Request {
    // The name that begins the log line.
    std::string operation;
    // An enumeration value written as " type: " into the log line; none when negative.
    int type = -1;
    // "PUT", "POST", "DELETE"; empty for a GET without body.
    std::string method;
    QVMucRequestPath path;
    // Sent as one JSON object when not empty.
    QVMap<std::string, QVAttributeValue> body;
  };
  // Reads a 2xx answer: 0, or the code of an answer it cannot use.
  struct AnswerReader {
    // The name of the log line of an answer that was not used.
    std::string name;
    std::function<int(const std::string& answer)> read;
  };

  // The frame: at most two attempts, then `error` set from the last one.
  void performRequest(const Request& request, const AnswerReader& reader, QVError& error);
  // Starts the path of a request on one group or room, "/chatgroups/<id>" or
  // "/chatrooms/<id>"; false with 205 set when the state is null or has no id.
  bool startMucPath(QVMucPrivate* muc, Request& request, QVError& error) const;
  QVError::QVErrorCode failureForStatus(long status, const std::string& errorWord,
                                        const std::string& description, bool& retry,
                                        std::string& newBaseUrl);

  // The "admin" strings of the objects of a "roles" array, in order; other elements skipped.
  static std::vector<std::string> adminsFromRoles(const rapidjson::Value& roles);

  int processFetchOwnerAndAdminResponse(QVMucPrivate* muc, const std::string& answer);

  std::shared_ptr<QVConfigManager> mConfigManager;
  bool mIsChatroom;
  QVMucCreator* mMucCreator;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCMANAGER_H

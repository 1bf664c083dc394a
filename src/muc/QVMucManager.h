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
// (QVMucRequestPath), the device resource as "&resource=", the header line
// "Authorization:Bearer <token>" built anew for each attempt, a 60-second transfer (300 s for
// the shared-file transfers, which upload or download a file instead), the log
// line "<operation>:: retCode: <status>", the answer reader for a 2xx status or the mapping
// of any other result (processGeneralRESTResponseError), and at most two attempts: one more
// after a 401 (with a freshly fetched token) or after a refused or unavailable host (on the
// next REST host). A request whose path cannot be written as named is refused with 205
// before anything is sent: an id, a user name or a file id that is empty, "." or "..", and a
// member list without a name or with a dot name among them (QVMucRequestPath: each would
// address the collection or the group above what was named); a request without a REST
// address gets 300. The list requests (fetchMucsByPage, fetchMucsByCursor) go through the
// same frame with paths of their own, a mapping of their own
// (processMucsListRESTResponseError) and a guard that drops the answer when the login user
// changed while it was on its way.
//
// Ownership: the worker shares the configuration manager and, when given one, the
// cancellation of its requests; it holds no other state, so one worker serves concurrent
// callers.
//
// Cancellation: every request and transfer of the worker takes the cancellation it was made
// with (the client's, cancelled first thing in its teardown): once it is cancelled, a request
// under way ends within about a second with the transfer result -7 (mapped to 303, no second
// attempt; a transfer's callback hears its failure) and none begins.
//
// Thread safety: every member may be called from any thread at once. Each request blocks its
// caller for up to two transfers of 60 s plus a token fetch: never on the script's thread
// without that in mind. The states it fills are changed under their own locks.
#ifndef QUORVEX_QVMUCMANAGER_H
#define QUORVEX_QVMUCMANAGER_H

#include <rapidjson/document.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVAttributeValue.h"
#include "QVError.h"
#include "QVMucRequestPath.h"
#include "QVTaskQueue.h"
#include "qvstl.h"

namespace quorvex {

class QVBaseObject;
class QVCallback;
class QVCancellation;
class QVChatroom;
class QVConfigManager;
class QVGroup;
class QVMucCreator;
class QVMucPrivate;
class QVMucSetting;
class QVMucSharedFile;

class QVMucManager {
 public:
  // The enumerations hold any int (a caller may pass a value outside them, which the
  // requests refuse with 205), so each has int as its fixed underlying type.

  // The attribute that changeMucAttribute changes, and its body key.
  enum MucAttributeType : int {
    NAME = 0,         // the name (subject): "name"
    DESCRIPTION = 1,  // "description"
    EXTENSION = 2,    // the setting's extension: "custom"
  };
  // The member-list operations.
  enum MucListOperationType : int {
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
  enum MucRoleOperationType : int {
    TRANSFER_OWNER = 0,
    ADD_ADMIN = 1,
    REMOVE_ADMIN = 2,  // the admin becomes an ordinary member again
  };
  // How a list answer is read: its "count" (a page by number) or its "cursor".
  enum MucFetchMucType : int {
    FETCH_BY_PAGE = 0,
    FETCH_BY_CURSOR = 1,
  };

  // `configManager` must not be null; `creator` should not be: without one the list
  // readers yield no objects. Without a cancellation the requests run to their time-outs.
  QVMucManager(std::shared_ptr<QVConfigManager> configManager, bool isChatroom,
               QVMucCreator* creator,
               std::shared_ptr<const QVCancellation> cancellation = nullptr);
  virtual ~QVMucManager();
  QVMucManager(const QVMucManager&) = delete;
  QVMucManager& operator=(const QVMucManager&) = delete;

  // --- Requests on one group or chat room (`muc` is its state) ---

  // GET "/chatgroups/<id>?version=v3": refreshes name, description, owner, setting, counts,
  // flags and the member type from the first record of the answer, and the admins from its
  // "roles". A record without "roles" gives 303, with the other fields refreshed and the
  // admins emptied.
  void fetchMucSpecification(QVMucPrivate* muc, QVError& error);

  // Membership lists. The member, ban and mute lists read into the caller's list (appended
  // to, never cleared) and then replace the state's set with it on a first page, or add to
  // it on a later one.

  // GET ".../users": "&limit=" with a page size above 0, then "&cursor=" when the cursor is
  // not empty; without a size neither goes, and every page adds. A first page is one with a
  // size and no cursor. `cursor` becomes the answer's next cursor ("" when it has none).
  void fetchMucMembersWithCursor(QVMucPrivate* muc, std::string& cursor, int pageSize,
                                 std::vector<std::string>& members, QVError& error);
  // GET ".../blocks/users": "&pagenum=" and "&pagesize=" when both are at least 1. Pages
  // below 2 are first pages.
  void fetchMucBans(QVMucPrivate* muc, int pageNum, int pageSize,
                    std::vector<std::string>& bans, QVError& error);
  // GET ".../mute", paged as the bans; entries without a whole-number "expire" are skipped.
  void fetchMucMutes(QVMucPrivate* muc, int pageNum, int pageSize,
                     std::vector<std::pair<std::string, long long>>& mutes, QVError& error);
  // GET ".../white/users", without the device resource; always adds.
  void fetchMucWhiteList(QVMucPrivate* muc, std::vector<std::string>& whiteList,
                         QVError& error);
  // GET ".../white/users/<login user>", without the device resource; `isMember` takes the
  // answer's "white" when it is a boolean and keeps its value otherwise.
  void fetchMucIsMemberInWhiteList(QVMucPrivate* muc, bool& isMember, QVError& error);

  // Changes.

  // PUT with the attribute's key and the new value, stored once the answer confirms that
  // key with true. Without a setting, a confirmed extension is a success that stores
  // nothing. 205 for a type outside MucAttributeType.
  void changeMucAttribute(QVMucPrivate* muc, MucAttributeType type, const std::string& value,
                          QVError& error);
  // ADD (POST ".../invite" with "usernames" and "welcome"), REMOVE, UNMUTE, BLOCK, UNBLOCK
  // and REMOVE_WHITE_LIST; 205 for the others (MUTE and ADD_WHITE_LIST have operations of
  // their own) and for a DELETE whose names cannot be written into its path (none, or "."
  // or ".." among them). The answer lists the users the service handled; the state and its
  // member count follow them.
  void mucProcessOccupants(QVMucPrivate* muc, const std::vector<std::string>& members,
                           MucListOperationType type, QVError& error,
                           const std::string& welcome);
  // POST ".../mute" with "usernames" and "mute_duration" as given.
  void muteOccupants(QVMucPrivate* muc, const std::vector<std::string>& members,
                     long long muteDuration, QVError& error);
  // POST ".../white/users" with "usernames", without the device resource.
  void addWhiteList(QVMucPrivate* muc, const std::vector<std::string>& members,
                    QVError& error);
  // POST or DELETE ".../ban", without the device resource; the state takes the answer's
  // "mute", whatever was asked.
  void muteAllMembers(QVMucPrivate* muc, QVError& error);
  void unmuteAllMembers(QVMucPrivate* muc, QVError& error);
  // TRANSFER_OWNER (PUT "newowner"), ADD_ADMIN (POST ".../admin" "newadmin"), REMOVE_ADMIN
  // (DELETE ".../admin/<user>"; 205 for a user "", "." or ".."); 205 for a type outside
  // MucRoleOperationType. Owner, admins, members and (in a room) the online admins follow a
  // confirming answer.
  void mucRoleOperation(QVMucPrivate* muc, MucRoleOperationType type, const std::string& user,
                        QVError& error);

  // Announcement, role status, message blocking, invitations, applications, quit and apply.

  // GET ".../announcement": a string "announcement" of the answer becomes the state's and
  // `announcement`; an answer without one is a success that changes neither.
  void fetchMucAnnouncement(QVMucPrivate* muc, std::string& announcement, QVError& error);
  // POST ".../announcement"; the text is stored once the answer's "result" is true.
  void updateMucAnnouncement(QVMucPrivate* muc, std::string announcement, QVError& error);
  // GET ".../roles": the online admins become the names of the answer's online "admin"
  // entries.
  void mucFetchRoleStatus(QVMucPrivate* muc, QVError& error);
  // POST (block) or DELETE ".../shield"; the flag follows an answer whose "result" is true
  // and stays otherwise.
  void mucBlockMessageOperation(QVMucPrivate* muc, bool block, QVError& error);
  // POST ".../invite_verify" for the login user; "reason" only with a refusal.
  void mucInviteDisposeOperation(QVMucPrivate* muc, bool accept, QVError& error,
                                 std::string reason);
  // POST ".../apply_verify" for `applicant`; "reason" only with a refusal.
  void mucJoinApplicationOperation(QVMucPrivate* muc, const std::string& applicant,
                                   bool accept, QVError& error, std::string reason);
  // DELETE ".../quit".
  void mucQuit(QVMucPrivate* muc, QVError& error);
  // POST ".../apply" with "nickname" and "message" where not empty (no body without both).
  void mucApply(QVMucPrivate* muc, std::string nickname, std::string message, QVError& error);

  // --- Lists of groups or chat rooms ---
  // Each appends the objects of one page to `mucs` (never clearing it), as the creator's
  // live objects refreshed from the entries: all chat rooms in a room worker, else the
  // public groups (isPublic) or the login user's joined groups. Entries without a usable id
  // are left out. When the login user changes while the request runs, the answer is
  // dropped: 205, nothing appended, `count` or `nextCursor` untouched.

  // "&pagenum=" and "&pagesize=" when both are at least 1; `count` takes the answer's
  // integer "count" and keeps its value otherwise. `entries`, when given, takes the number
  // of entries the answer's "data" held, the unusable ones included: whether the page was
  // full is told by that number, not by the objects kept. It keeps its value when no answer
  // was read.
  void fetchMucsByPage(int pageNum, int pageSize, bool isPublic,
                       std::vector<std::shared_ptr<QVBaseObject>>& mucs, int& count,
                       QVError& error, size_t* entries = nullptr);
  // "&limit=" with a page size above 0, then "&cursor=" when the cursor is not empty;
  // `nextCursor` becomes the answer's "cursor" ("" when it has none).
  void fetchMucsByCursor(const std::string& cursor, int pageSize, bool isPublic,
                         std::vector<std::shared_ptr<QVBaseObject>>& mucs,
                         std::string& nextCursor, QVError& error);

  // --- Creation and destruction ---

  // POST "/chatgroups?version=v3" (or "/chatrooms...") with the creation body; `id` takes the
  // new id and keeps its value after any failure. Refused before anything is sent: 604 when
  // the setting's maximum member count is below the number of members (the maximum widened
  // to an unsigned 64-bit number, so a negative one never refuses), 205 for a style outside
  // QVMucSetting::QVMucStyle. The members go as given; the owner is the login user.
  void mucCreate(const std::string& subject, const std::string& description,
                 const QVMucSetting& setting, const std::vector<std::string>& members,
                 const std::string& welcomeMessage, std::string& id, QVError& error);
  // DELETE ".../<id>"; 303 also when the answer names another id.
  void mucDestroy(QVMucPrivate* muc, QVError& error);

  // --- Shared files of a group ---
  //
  // The two transfers run on the calling thread with a 300-second time-out per attempt and
  // report to `callback` through tasks queued on `thread` (one per report, in order): every
  // change of the whole percentage, then success or failure. Without a callback or a thread
  // nothing is reported; the caller's error says the outcome either way.

  // Uploads the local file as the multipart part "file" of a POST to ".../share_files", with
  // the header line "filename:<the path's last component>". Refused with 401 before anything
  // is sent, and without a report, when the file is missing or empty or its name holds a
  // control character (it would end the header line). The new file goes into `file` and the
  // state; the callback hears onSuccess, or onFail with 402.
  void mucUploadSharedFile(QVMucPrivate* muc, const std::string& localPath,
                           std::shared_ptr<QVCallback> callback,
                           std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                           std::shared_ptr<QVMucSharedFile>& file, QVError& error);
  // GET ".../share_files", with "&pagenum=" and "&pagesize=" when both are at least 1. Files
  // without id, name, owner or creation time are left out. A page up to 1 replaces the
  // state's files, a later one adds to them; `files` is appended to.
  void fetchMucSharedFiles(QVMucPrivate* muc, int pageNum, int pageSize,
                           std::vector<std::shared_ptr<QVMucSharedFile>>& files,
                           QVError& error);
  // GETs ".../share_files/<file id>" into "tmp_<name>" beside the save path (in the working
  // folder when the path names no folder), which then replaces the save path. The callback
  // hears onSuccess, or onFail with 403; a file that cannot be put in place (the save path
  // is a folder, say) is such a failure, with 403 for the caller too. A file id "", "." or
  // ".." is refused with 205 before anything is sent, without a report (it would fetch the
  // list, or the group).
  void mucDownloadSharedFiles(QVMucPrivate* muc, const std::string& fileId,
                              const std::string& savePath, std::shared_ptr<QVCallback> callback,
                              std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                              QVError& error);
  // DELETE ".../share_files/<file id>"; the file leaves the state once the answer confirms it.
  void mucDeleteSharedFile(QVMucPrivate* muc, const std::string& fileId, QVError& error);

  // 0 for an empty path and for an existing file of at least one byte; otherwise 401, with
  // the reason in an error line of the main log.
  static int checkFileValid(const std::string& path);
  // The temporary file a download into `savePath` writes first.
  static std::string temporaryDownloadPath(const std::string& savePath);

  // Queue one call of the callback on the thread (nothing when either is null); the task
  // holds its own references to the callback and the error.
  static void callbackSuccess(std::shared_ptr<QVCallback> callback,
                              std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread);
  static void callbackFail(std::shared_ptr<QVCallback> callback,
                           std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                           std::shared_ptr<QVError> error);
  static void callbackProgress(std::shared_ptr<QVCallback> callback,
                               std::shared_ptr<QVTaskQueue::QVTaskQueueThread> thread,
                               int percent);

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
  // The shared file of a record of the file list or of a shared-file event: "file_id",
  // "file_name" and "file_owner" as non-empty strings, "created" as a non-zero and
  // "file_size" as any unsigned 64-bit integer (absent: 0). Null when the value is no object
  // or one of the first four is missing, empty or of another type.
  static std::shared_ptr<QVMucSharedFile> sharedFileFromJsonObject(const rapidjson::Value& value);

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
  // The mapping of the list requests, with the outputs of processGeneralRESTResponseError:
  // the "error_description" only for the permission text, 404 as no such user, and none of
  // the rows of the other mapping that read "error" or 400, 403, 413 and 429.
  int processMucsListRESTResponseError(long status, const std::string& response,
                                       bool& needRetry, std::string& newBaseUrl,
                                       std::string& errorDescription);
  // Appends the member names to `url` as the path of a member-list request writes them:
  // each encoded, "," between them, empty names left out, nothing for a list without a name
  // (the request itself refuses such a list, and one with a dot name).
  static void addUrlMemeberList(std::string& url, const std::vector<std::string>& members);

  // The answer readers: each turns the body of a 2xx answer into changes of the state and
  // the caller's outputs, and gives 0, or the code of an answer it cannot use (then nothing
  // changed; fetchMucSpecification says what its reader keeps). Open to subclasses, so that
  // tests read answers of every shape without a server.
  int processFetchOwnerAndAdminResponse(QVMucPrivate* muc, const std::string& answer);
  int processFetchCursorMembersResponse(QVMucPrivate* muc, const std::string& answer,
                                        std::string& cursor, std::vector<std::string>& members,
                                        bool firstPage);
  int processFetchBansResponse(QVMucPrivate* muc, const std::string& answer,
                               std::vector<std::string>& bans, bool firstPage);
  int processFetchMutesResponse(QVMucPrivate* muc, const std::string& answer,
                                std::vector<std::pair<std::string, long long>>& mutes,
                                bool firstPage);
  int processFetchWhiteListResponse(QVMucPrivate* muc, const std::string& answer,
                                    std::vector<std::string>& whiteList);
  int processFetchIsMemberInWhiteListResponse(QVMucPrivate* muc, const std::string& answer,
                                              bool& isMember);
  int processChangeAttributeResponse(QVMucPrivate* muc, const std::string& answer,
                                     MucAttributeType type, const std::string& value);
  int processMucOccupantsResponse(QVMucPrivate* muc, const std::string& answer,
                                  MucListOperationType type);
  int processMuteAllMembersResponse(QVMucPrivate* muc, const std::string& answer);
  int processRoleOperationResponse(QVMucPrivate* muc, const std::string& answer,
                                   MucRoleOperationType type, const std::string& user);
  int processGetAnnouncementResponse(QVMucPrivate* muc, const std::string& response,
                                     std::string& announcement);
  int processUpdateAnnouncementResponse(QVMucPrivate* muc, const std::string& response,
                                        const std::string& announcement);
  int processFetchRolesStatusResponse(QVMucPrivate* muc, const std::string& response);
  int processMucBlockMessageResponse(QVMucPrivate* muc, const std::string& response,
                                     bool block);
  static int processMucResultResponse(const std::string& response);
  int processMucCreateOrDestroyResponse(const std::string& response, std::string& id);
  int processMucSharedFileUploadResponse(QVMucPrivate* muc, const std::string& response,
                                         std::shared_ptr<QVMucSharedFile>& file);
  int processFetchSharedFilesResponse(QVMucPrivate* muc, const std::string& response,
                                      std::vector<std::shared_ptr<QVMucSharedFile>>& files,
                                      bool replace);
  int processMucSharedFileDeleteResponse(QVMucPrivate* muc, const std::string& response,
                                         const std::string& fileId);
  int processFetchMucsResponse(const std::string& response,
                               std::vector<std::shared_ptr<QVBaseObject>>& mucs,
                               MucFetchMucType type, bool isPublic, std::string& cursor,
                               int& count, size_t* entries);

 private:
  // What differs between the requests of the frame.
  using FailureMapping = std::function<int(long status, const std::string& answer,
                                           bool& retry, std::string& newBaseUrl,
                                           std::string& description)>;
  struct Request {
    // The name that begins the log line.
    std::string operation;
    // Written between "<operation>::" and " retCode: " (" type: 2", " pageNum: 1 ...").
    std::string details;
    // "PUT", "POST", "DELETE"; empty for a GET without body.
    std::string method;
    QVMucRequestPath path;
    // Sent as one JSON object when not empty.
    QVMap<std::string, QVAttributeValue> body;
    // The id of the addressed group or room (set by startMucPath); empty for the lists.
    std::string mucId;
    // When not empty, the frame logs the outcome before setting it: this text, the id,
    // "errorCode : ", the code, "errorDetail" and the description.
    std::string outcomeLine;
    // Maps a failed answer; processGeneralRESTResponseError when empty.
    FailureMapping mapFailure;
    // Asked after each attempt's log line, before the answer is read: a code other than 0
    // ends the request at once with it (and the code's own message); no attempt follows.
    std::function<int()> guard;
    // Header lines sent after "Authorization:".
    std::vector<std::string> headerLines;
    // Performs an attempt in place of the REST exchange (the file transfers): the URL and
    // header lines of the attempt, the answer out; the status or transport result back.
    std::function<long(const std::string& url, const QVVector<std::string>& headers,
                       std::string& answer)>
        transfer;
    // Told the final code and the mapping's own description (empty unless the answer gave
    // one) before the caller's error is set; also when no REST address can be had, but not
    // for a path refused for its names (an argument error, like the callers' own checks).
    std::function<void(int code, const std::string& description)> finished;
  };
  // Reads a 2xx answer: 0, or the code of an answer it cannot use.
  struct AnswerReader {
    // The name of the log line of an answer that was not used; no line when empty.
    std::string name;
    std::function<int(const std::string& answer)> read;
  };

  // The frame: at most two attempts, then `error` set from the last one.
  void performRequest(const Request& request, const AnswerReader& reader, QVError& error);
  // One attempt of a REST exchange (60 s): the request's method and body.
  long exchange(const Request& request, const std::string& url,
                const QVVector<std::string>& headers, std::string& answer) const;
  // Starts the path of a request on one group or room, "/chatgroups/<id>" or
  // "/chatrooms/<id>"; false with 205 set when the state is null. An id that cannot be one
  // segment refuses the path (performRequest then sends nothing).
  bool startMucPath(QVMucPrivate* muc, Request& request, QVError& error) const;
  // muteAllMembers and unmuteAllMembers: `method` on ".../ban".
  void requestAllMembersMuted(QVMucPrivate* muc, const std::string& operation,
                              const std::string& method, QVError& error);
  // " type: <value>" for the log line of a request with an enumeration.
  static std::string typeDetails(int type);
  QVError::QVErrorCode failureForStatus(long status, const std::string& errorWord,
                                        const std::string& description, bool& retry,
                                        std::string& newBaseUrl);
  // The rows both mappings share: 401 (a new token, one more attempt), 503, and the
  // transport results (one more attempt after -5 on the next host, or after -6); 303 for
  // any other status. `retry` is in and out.
  QVError::QVErrorCode failureOfTransportOrToken(long status, bool& retry,
                                                 std::string& newBaseUrl);

  // The "admin" strings of the objects of a "roles" array, in order; other elements skipped.
  static std::vector<std::string> adminsFromRoles(const rapidjson::Value& roles);

  // Starts ".../<id>/share_files" and its log name; false with 205 as startMucPath.
  bool startSharedFilesPath(QVMucPrivate* muc, const std::string& operation, Request& request,
                            QVError& error) const;

  // The paging parameters: "pagenum" and "pagesize" when both are at least 1.
  static void addPageParameters(QVMucRequestPath& path, int pageNum, int pageSize);
  // "limit" when the size is above 0, then "cursor" when it is not empty; neither without a
  // size.
  static void addCursorParameters(QVMucRequestPath& path, const std::string& cursor,
                                  int pageSize);

  // The path of a list: all rooms, the public groups or the joined groups of `user`.
  QVMucRequestPath listPath(bool isPublic, const std::string& user) const;
  // Sends a list request whose path `request` holds with the list mapping and the guard
  // against a change of the login user from `user`, and reads the answer.
  void fetchMucs(Request& request, const std::string& user, bool isPublic,
                 MucFetchMucType type, std::vector<std::shared_ptr<QVBaseObject>>& mucs,
                 std::string& cursor, int& count, size_t* entries, QVError& error);

  std::shared_ptr<QVConfigManager> mConfigManager;
  bool mIsChatroom;
  QVMucCreator* mMucCreator;
  // Given to every request and transfer; null for none.
  const std::shared_ptr<const QVCancellation> mCancellation;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCMANAGER_H

// The fixed texts that several components must spell the same way: configuration defaults
// and keys, member names of the REST interface's JSON bodies, texts the service puts into its
// error answers, and the remote debug commands.
//
// Whoever builds a REST request, reads an answer or recognises a command takes its text from
// here rather than writing it again. The header holds constants only: no operations, no state.
//
// Each constant is a reference to one std::string of the whole module, made with lasting()
// by static initialisation before the code of any source file that includes the header runs,
// and never destroyed: queued work that reads a constant while the process exits still finds
// it. Nothing writes them; they are safe from any thread.
#ifndef QUORVEX_QVCONSTANTS_H
#define QUORVEX_QVCONSTANTS_H

#include <string>

#include "QVLasting.h"

namespace quorvex {

// ---------------------------------------------------------------------------------------
// Configuration defaults and keys
// ---------------------------------------------------------------------------------------

// The persisted configuration, in the work folder (and, shipped by the application, in the
// resource folder).
inline const std::string& CONFIG_FILE_NAME = lasting("config.json");

// Used when the client configuration leaves the value empty. "unkown" is the spelling the
// service has always received; keep it.
inline const std::string& DEFAULT_OS_VERSION = lasting("unkown");
inline const std::string& DEFAULT_SDK_VERSION = lasting("3.2.0");
// Also the device resource stored after a login whose answer assigns none.
inline const std::string& DEFAULT_CLIENT_RESOURCE = lasting("mobile");

// Domains of user and group identities when the private configuration names none. A private
// deployment sets its own through QVChatPrivateConfigs::chatDomain() and groupDomain().
inline const std::string& DEFAULT_CHAT_DOMAIN = lasting("quorvex.im");
inline const std::string& DEFAULT_GROUP_DOMAIN = lasting("conference.quorvex.im");

// Expiry time of the saved server list: decimal milliseconds since the Unix epoch, or "-1".
inline const std::string& CONFIG_KEY_DNS_TIME = lasting("dns_time");

// ---------------------------------------------------------------------------------------
// Member names of REST requests and answers (and the few JSON and table texts that share them)
// ---------------------------------------------------------------------------------------

// File uploads (attachments, log files); "entities" is also the push-settings array.
inline const std::string& KEY_ENTITIES = lasting("entities");
inline const std::string& KEY_UUID = lasting("uuid");
inline const std::string& KEY_URI = lasting("uri");
// Hyphenated, unlike every other multi-word member.
inline const std::string& KEY_SHARE_SECRET = lasting("share-secret");

// The payload member of most answers.
inline const std::string& KEY_DATA = lasting("data");
// Array of message bodies in a message's JSON form.
inline const std::string& KEY_BODIES = lasting("bodies");

// Contact list answer: "roster" and "version" inside "data".
inline const std::string& KEY_ROSTER = lasting("roster");
inline const std::string& KEY_VERSION = lasting("version");

// Groups and chat rooms: creation, details, settings and membership.
inline const std::string& KEY_OWNER = lasting("owner");
inline const std::string& KEY_ADMIN = lasting("admin");
inline const std::string& KEY_MEMBERSONLY = lasting("membersonly");
inline const std::string& KEY_ALLOWINVITES = lasting("allowinvites");
inline const std::string& KEY_PUBLIC = lasting("public");
// Also a column of the local group table.
inline const std::string& KEY_GROUPID = lasting("groupid");
inline const std::string& KEY_DESCRIPTION = lasting("description");
inline const std::string& KEY_MAXUSERS = lasting("maxusers");
inline const std::string& KEY_CURSOR = lasting("cursor");
inline const std::string& KEY_COUNT = lasting("count");
inline const std::string& KEY_SHIELDGROUP = lasting("shieldgroup");
inline const std::string& KEY_MEMBER = lasting("member");
inline const std::string& KEY_ROLES = lasting("roles");
inline const std::string& KEY_PERMISSION = lasting("permission");
inline const std::string& KEY_NEWOWNER = lasting("newowner");
inline const std::string& KEY_RESULT = lasting("result");
inline const std::string& KEY_USER = lasting("user");
inline const std::string& KEY_EXPIRE = lasting("expire");
inline const std::string& KEY_OLDADMIN = lasting("oldadmin");
inline const std::string& KEY_NEWADMIN = lasting("newadmin");
inline const std::string& KEY_AFFILIATIONS_COUNT = lasting("affiliations_count");
// Also a column of the local conversation table.
inline const std::string& KEY_ID = lasting("id");
inline const std::string& KEY_NAME = lasting("name");
inline const std::string& KEY_INVITE_NEED_CONFIRM = lasting("invite_need_confirm");
// Also the name of the custom message body kind.
inline const std::string& KEY_CUSTOM = lasting("custom");
// Also a column of the local group table.
inline const std::string& KEY_MEMBERS = lasting("members");
// Accepting or declining an invitation or a join application.
inline const std::string& KEY_INVITEE = lasting("invitee");
inline const std::string& KEY_APPLICANT = lasting("applicant");
inline const std::string& KEY_VERIFY_RESULT = lasting("verifyResult");
inline const std::string& KEY_REASON = lasting("reason");
inline const std::string& KEY_ANNOUNCEMENT = lasting("announcement");
// A group shared-file entry.
inline const std::string& KEY_FILE_ID = lasting("file_id");
inline const std::string& KEY_FILE_NAME = lasting("file_name");
inline const std::string& KEY_FILE_OWNER = lasting("file_owner");
inline const std::string& KEY_CREATED = lasting("created");
inline const std::string& KEY_FILE_SIZE = lasting("file_size");
// Role status answer.
inline const std::string& KEY_ROLE = lasting("role");
// Also a column of the local profile table.
inline const std::string& KEY_USERNAME = lasting("username");
inline const std::string& KEY_ONLINE = lasting("online");
inline const std::string& KEY_WELCOME = lasting("welcome");
inline const std::string& KEY_MUTE = lasting("mute");
inline const std::string& KEY_WHITE = lasting("white");

// Conversation list answer.
inline const std::string& KEY_CHANNEL_INFOS = lasting("channel_infos");

// Group read acknowledgements: the answer, and the notice received over the connection.
inline const std::string& KEY_USERLIST = lasting("userlist");
inline const std::string& KEY_META_ID = lasting("meta_id");
inline const std::string& KEY_TIMESTAMP = lasting("timestamp");
inline const std::string& KEY_ACK_CONTENT = lasting("ack_content");
inline const std::string& KEY_NEXT_KEY = lasting("next_key");
inline const std::string& KEY_TOTAL = lasting("total");
inline const std::string& KEY_GROUP_ACK = lasting("group_ack");

// The server list's serving configuration, and attributes of the delay-connect command.
inline const std::string& KEY_DELAY_SECONDS = lasting("delay_seconds");
inline const std::string& KEY_IDLE_SECONDS = lasting("idle_seconds");
inline const std::string& KEY_SERVING_TYPE = lasting("serving_type");

// ---------------------------------------------------------------------------------------
// Error members and texts of the service's error answers
// ---------------------------------------------------------------------------------------

inline const std::string& KEY_ERROR = lasting("error");
inline const std::string& KEY_ERROR_DESCRIPTION = lasting("error_description");

// Either text inside a group or chat-room error answer means the user lacks the permission.
inline const std::string& ERROR_TEXT_NO_PERMISSION = lasting("you have no permission to do this");
inline const std::string& ERROR_TEXT_GROUP_AUTHORIZATION = lasting("group_authorization");
// The body of a 429 answer once the plan's limit is reached.
inline const std::string& ERROR_TEXT_EXCEED_SERVICE_LIMIT = lasting(
    "You have exceeded the limit of the community edition,Please upgrade to the enterprise "
    "edition");

// ---------------------------------------------------------------------------------------
// Remote debug commands
// ---------------------------------------------------------------------------------------

// A command message whose action begins with either prefix, and is longer than it, is an
// internal command: it is handled as a debug command and does not count as user activity.
inline const std::string& ACTION_PREFIX_INTERNAL = lasting("quorvex::");
inline const std::string& ACTION_PREFIX_DEBUG = lasting("qv_");

inline const std::string& DEBUG_RETRIEVE_DNS = lasting("qv_retrieve_dns");
inline const std::string& DEBUG_UPLOAD_DNS = lasting("qv_upload_dns");
inline const std::string& DEBUG_CHANGE_APPKEY = lasting("qv_change_appkey");
inline const std::string& DEBUG_CHANGE_SERVERS = lasting("qv_change_servers");
inline const std::string& DEBUG_START_DEBUG = lasting("qv_start_debug");
inline const std::string& DEBUG_STOP_DEBUG = lasting("qv_stop_debug");
inline const std::string& DEBUG_UPLOAD_LOG = lasting("qv_upload_log");
inline const std::string& DEBUG_PRINT_USER = lasting("qv_print_user");
// Takes the attributes KEY_SERVING_TYPE, KEY_DELAY_SECONDS and KEY_IDLE_SECONDS.
inline const std::string& DEBUG_DELAY_CONNECT = lasting("qv_delay_connect");
inline const std::string& DEBUG_STOP_REPORTDATA = lasting("qv_stop_reportdata");
inline const std::string& DEBUG_START_REPORTDATA = lasting("qv_start_reportdata");

}  // namespace quorvex

#endif  // QUORVEX_QVCONSTANTS_H

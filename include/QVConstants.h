// The fixed texts that several components must spell the same way: configuration defaults
// and keys, member names of the REST interface's JSON bodies, texts the service puts into its
// error answers, and the remote debug commands.
//
// Whoever builds a REST request, reads an answer or recognises a command takes its text from
// here rather than writing it again. The header holds constants only: no operations, no state.
//
// Each constant is a `const std::string` at namespace scope, so it has internal linkage: every
// source file that includes the header gets its own copy, built by static initialisation
// before any of that file's code runs. Nothing writes them; they are safe from any thread.
#ifndef QUORVEX_QVCONSTANTS_H
#define QUORVEX_QVCONSTANTS_H

#include <string>

namespace quorvex {

// ---------------------------------------------------------------------------------------
// Configuration defaults and keys
// ---------------------------------------------------------------------------------------

// The persisted configuration, in the work folder (and, shipped by the application, in the
// resource folder).
const std::string CONFIG_FILE_NAME = "config.json";

// Used when the client configuration leaves the value empty. "unkown" is the spelling the
// service has always received; keep it.
const std::string DEFAULT_OS_VERSION = "unkown";
const std::string DEFAULT_SDK_VERSION = "3.2.0";
// Also the device resource stored after a login whose answer assigns none.
const std::string DEFAULT_CLIENT_RESOURCE = "mobile";

// Domains of user and group identities when the private configuration names none. A private
// deployment sets its own through QVChatPrivateConfigs::chatDomain() and groupDomain().
const std::string DEFAULT_CHAT_DOMAIN = "quorvex.im";
const std::string DEFAULT_GROUP_DOMAIN = "conference.quorvex.im";

// Expiry time of the saved server list: decimal milliseconds since the Unix epoch, or "-1".
const std::string CONFIG_KEY_DNS_TIME = "dns_time";

// ---------------------------------------------------------------------------------------
// Member names of REST requests and answers (and the few JSON and table texts that share them)
// ---------------------------------------------------------------------------------------

// File uploads (attachments, log files); "entities" is also the push-settings array.
const std::string KEY_ENTITIES = "entities";
const std::string KEY_UUID = "uuid";
const std::string KEY_URI = "uri";
// Hyphenated, unlike every other multi-word member.
const std::string KEY_SHARE_SECRET = "share-secret";

// The payload member of most answers.
const std::string KEY_DATA = "data";
// Array of message bodies in a message's JSON form.
const std::string KEY_BODIES = "bodies";

// Contact list answer: "roster" and "version" inside "data".
const std::string KEY_ROSTER = "roster";
const std::string KEY_VERSION = "version";

// Groups and chat rooms: creation, details, settings and membership.
const std::string KEY_OWNER = "owner";
const std::string KEY_ADMIN = "admin";
const std::string KEY_MEMBERSONLY = "membersonly";
const std::string KEY_ALLOWINVITES = "allowinvites";
const std::string KEY_PUBLIC = "public";
// Also a column of the local group table.
const std::string KEY_GROUPID = "groupid";
const std::string KEY_DESCRIPTION = "description";
const std::string KEY_MAXUSERS = "maxusers";
const std::string KEY_CURSOR = "cursor";
const std::string KEY_COUNT = "count";
const std::string KEY_SHIELDGROUP = "shieldgroup";
const std::string KEY_MEMBER = "member";
const std::string KEY_ROLES = "roles";
const std::string KEY_PERMISSION = "permission";
const std::string KEY_NEWOWNER = "newowner";
const std::string KEY_RESULT = "result";
const std::string KEY_USER = "user";
const std::string KEY_EXPIRE = "expire";
const std::string KEY_OLDADMIN = "oldadmin";
const std::string KEY_NEWADMIN = "newadmin";
const std::string KEY_AFFILIATIONS_COUNT = "affiliations_count";
// Also a column of the local conversation table.
const std::string KEY_ID = "id";
const std::string KEY_NAME = "name";
const std::string KEY_INVITE_NEED_CONFIRM = "invite_need_confirm";
// Also the name of the custom message body kind.
const std::string KEY_CUSTOM = "custom";
// Also a column of the local group table.
const std::string KEY_MEMBERS = "members";
// Accepting or declining an invitation or a join application.
const std::string KEY_INVITEE = "invitee";
const std::string KEY_APPLICANT = "applicant";
const std::string KEY_VERIFY_RESULT = "verifyResult";
const std::string KEY_REASON = "reason";
const std::string KEY_ANNOUNCEMENT = "announcement";
// A group shared-file entry.
const std::string KEY_FILE_ID = "file_id";
const std::string KEY_FILE_NAME = "file_name";
const std::string KEY_FILE_OWNER = "file_owner";
const std::string KEY_CREATED = "created";
const std::string KEY_FILE_SIZE = "file_size";
// Role status answer.
const std::string KEY_ROLE = "role";
// Also a column of the local profile table.
const std::string KEY_USERNAME = "username";
const std::string KEY_ONLINE = "online";
const std::string KEY_WELCOME = "welcome";
const std::string KEY_MUTE = "mute";
const std::string KEY_WHITE = "white";

// Conversation list answer.
const std::string KEY_CHANNEL_INFOS = "channel_infos";

// Group read acknowledgements: the answer, and the notice received over the connection.
const std::string KEY_USERLIST = "userlist";
const std::string KEY_META_ID = "meta_id";
const std::string KEY_TIMESTAMP = "timestamp";
const std::string KEY_ACK_CONTENT = "ack_content";
const std::string KEY_NEXT_KEY = "next_key";
const std::string KEY_TOTAL = "total";
const std::string KEY_GROUP_ACK = "group_ack";

// The server list's serving configuration, and attributes of the delay-connect command.
const std::string KEY_DELAY_SECONDS = "delay_seconds";
const std::string KEY_IDLE_SECONDS = "idle_seconds";
const std::string KEY_SERVING_TYPE = "serving_type";

// ---------------------------------------------------------------------------------------
// Error members and texts of the service's error answers
// ---------------------------------------------------------------------------------------

const std::string KEY_ERROR = "error";
const std::string KEY_ERROR_DESCRIPTION = "error_description";

// Either text inside a group or chat-room error answer means the user lacks the permission.
const std::string ERROR_TEXT_NO_PERMISSION = "you have no permission to do this";
const std::string ERROR_TEXT_GROUP_AUTHORIZATION = "group_authorization";
// The body of a 429 answer once the plan's limit is reached.
const std::string ERROR_TEXT_EXCEED_SERVICE_LIMIT =
    "You have exceeded the limit of the community edition,Please upgrade to the enterprise "
    "edition";

// ---------------------------------------------------------------------------------------
// Remote debug commands
// ---------------------------------------------------------------------------------------

// A command message whose action begins with either prefix, and is longer than it, is an
// internal command: it is handled as a debug command and does not count as user activity.
const std::string ACTION_PREFIX_INTERNAL = "quorvex::";
const std::string ACTION_PREFIX_DEBUG = "qv_";

const std::string DEBUG_RETRIEVE_DNS = "qv_retrieve_dns";
const std::string DEBUG_UPLOAD_DNS = "qv_upload_dns";
const std::string DEBUG_CHANGE_APPKEY = "qv_change_appkey";
const std::string DEBUG_CHANGE_SERVERS = "qv_change_servers";
const std::string DEBUG_START_DEBUG = "qv_start_debug";
const std::string DEBUG_STOP_DEBUG = "qv_stop_debug";
const std::string DEBUG_UPLOAD_LOG = "qv_upload_log";
const std::string DEBUG_PRINT_USER = "qv_print_user";
// Takes the attributes KEY_SERVING_TYPE, KEY_DELAY_SECONDS and KEY_IDLE_SECONDS.
const std::string DEBUG_DELAY_CONNECT = "qv_delay_connect";
const std::string DEBUG_STOP_REPORTDATA = "qv_stop_reportdata";
const std::string DEBUG_START_REPORTDATA = "qv_start_reportdata";

}  // namespace quorvex

#endif  // QUORVEX_QVCONSTANTS_H

// Member names and body kind texts of a message's stored JSON form, shared by
// QVMessageEncoder and every body codec so that writer and reader spell each key once.
//
// The document's "bodies" member and the custom kind text are the shared constants
// KEY_BODIES and KEY_CUSTOM of QVConstants.h, which the REST code reads too.
//
// Constants only, built by static initialisation; safe from any thread.
#ifndef QUORVEX_QVMESSAGEJSONKEYS_H
#define QUORVEX_QVMESSAGEJSONKEYS_H

#include <string>

#include "QVConstants.h"

namespace quorvex {

// The message's own members.
const std::string MSG_KEY_FROM = "from";
const std::string MSG_KEY_TO = "to";
const std::string MSG_KEY_EXT = "ext";
// The second member of an attribute object whose value is JSON text.
const std::string MSG_KEY_IS_JSON_STRING = "IsJsonString";

// Every body object: its kind text, written first.
const std::string MSG_KEY_TYPE = "type";

// Text.
const std::string MSG_KEY_MSG = "msg";

// Location.
const std::string MSG_KEY_ADDR = "addr";
const std::string MSG_KEY_LAT = "lat";
const std::string MSG_KEY_LNG = "lng";

// Command and custom bodies: arrays of single-member objects.
const std::string MSG_KEY_ACTION = "action";
const std::string MSG_KEY_PARAM = "param";
const std::string MSG_KEY_CUSTOM_EVENT = "customEvent";
const std::string MSG_KEY_CUSTOM_EXTS = "customExts";

// Every file-bearing body. The two local members are written only when asked for.
const std::string MSG_KEY_URL = "url";
const std::string MSG_KEY_FILENAME = "filename";
const std::string MSG_KEY_SECRET = "secret";
const std::string MSG_KEY_FILE_LENGTH = "file_length";
const std::string MSG_KEY_LOCAL_PATH = "localPath";
const std::string MSG_KEY_ATTACHMENT_DOWNLOAD_STATUS = "attachmentDownloadStatus";

// Voice and video duration.
const std::string MSG_KEY_LENGTH = "length";

// Image and video size: an object of width and height.
const std::string MSG_KEY_SIZE = "size";
const std::string MSG_KEY_WIDTH = "width";
const std::string MSG_KEY_HEIGHT = "height";

// Thumbnails of images and videos.
const std::string MSG_KEY_THUMB = "thumb";
const std::string MSG_KEY_THUMB_SECRET = "thumb_secret";
const std::string MSG_KEY_THUMB_FILENAME = "thumbFilename";
const std::string MSG_KEY_THUMB_FILE_LENGTH = "thumbFileLength";
const std::string MSG_KEY_THUMB_SIZE = "thumbSize";
const std::string MSG_KEY_THUMB_WIDTH = "thumbWidth";
const std::string MSG_KEY_THUMB_HEIGHT = "thumbHeight";
const std::string MSG_KEY_THUMB_LOCAL_PATH = "thumbLocalPath";
const std::string MSG_KEY_THUMBNAIL_DOWNLOAD_STATUS = "thumbnailDownloadStatus";

// Kind texts of the body objects' "type" member (the custom kind is KEY_CUSTOM).
const std::string MSG_KIND_TEXT = "txt";
const std::string MSG_KIND_IMAGE = "img";
const std::string MSG_KIND_VIDEO = "video";
const std::string MSG_KIND_LOCATION = "loc";
const std::string MSG_KIND_VOICE = "audio";
const std::string MSG_KIND_FILE = "file";
const std::string MSG_KIND_COMMAND = "cmd";

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGEJSONKEYS_H

// Member names and body kind texts of a message's stored JSON form, shared by
// QVMessageEncoder and every body codec so that writer and reader spell each key once.
//
// The document's "bodies" member and the custom kind text are the shared constants
// KEY_BODIES and KEY_CUSTOM of QVConstants.h, which the REST code reads too.
//
// Constants only, made with lasting() by static initialisation and never destroyed, so that
// a queued insert that encodes a message while the process exits still finds them; safe from
// any thread.
#ifndef QUORVEX_QVMESSAGEJSONKEYS_H
#define QUORVEX_QVMESSAGEJSONKEYS_H

#include <string>

#include "QVConstants.h"
#include "QVLasting.h"

namespace quorvex {

// The message's own members.
inline const std::string& MSG_KEY_FROM = lasting("from");
inline const std::string& MSG_KEY_TO = lasting("to");
inline const std::string& MSG_KEY_EXT = lasting("ext");
// The second member of an attribute object whose value is JSON text.
inline const std::string& MSG_KEY_IS_JSON_STRING = lasting("IsJsonString");

// Every body object: its kind text, written first.
inline const std::string& MSG_KEY_TYPE = lasting("type");

// Text.
inline const std::string& MSG_KEY_MSG = lasting("msg");

// Location.
inline const std::string& MSG_KEY_ADDR = lasting("addr");
inline const std::string& MSG_KEY_LAT = lasting("lat");
inline const std::string& MSG_KEY_LNG = lasting("lng");

// Command and custom bodies: arrays of single-member objects.
inline const std::string& MSG_KEY_ACTION = lasting("action");
inline const std::string& MSG_KEY_PARAM = lasting("param");
inline const std::string& MSG_KEY_CUSTOM_EVENT = lasting("customEvent");
inline const std::string& MSG_KEY_CUSTOM_EXTS = lasting("customExts");

// Every file-bearing body. The two local members are written only when asked for.
inline const std::string& MSG_KEY_URL = lasting("url");
inline const std::string& MSG_KEY_FILENAME = lasting("filename");
inline const std::string& MSG_KEY_SECRET = lasting("secret");
inline const std::string& MSG_KEY_FILE_LENGTH = lasting("file_length");
inline const std::string& MSG_KEY_LOCAL_PATH = lasting("localPath");
inline const std::string& MSG_KEY_ATTACHMENT_DOWNLOAD_STATUS = lasting("attachmentDownloadStatus");

// Voice and video duration.
inline const std::string& MSG_KEY_LENGTH = lasting("length");

// Image and video size: an object of width and height.
inline const std::string& MSG_KEY_SIZE = lasting("size");
inline const std::string& MSG_KEY_WIDTH = lasting("width");
inline const std::string& MSG_KEY_HEIGHT = lasting("height");

// Thumbnails of images and videos.
inline const std::string& MSG_KEY_THUMB = lasting("thumb");
inline const std::string& MSG_KEY_THUMB_SECRET = lasting("thumb_secret");
inline const std::string& MSG_KEY_THUMB_FILENAME = lasting("thumbFilename");
inline const std::string& MSG_KEY_THUMB_FILE_LENGTH = lasting("thumbFileLength");
inline const std::string& MSG_KEY_THUMB_SIZE = lasting("thumbSize");
inline const std::string& MSG_KEY_THUMB_WIDTH = lasting("thumbWidth");
inline const std::string& MSG_KEY_THUMB_HEIGHT = lasting("thumbHeight");
inline const std::string& MSG_KEY_THUMB_LOCAL_PATH = lasting("thumbLocalPath");
inline const std::string& MSG_KEY_THUMBNAIL_DOWNLOAD_STATUS = lasting("thumbnailDownloadStatus");

// Kind texts of the body objects' "type" member (the custom kind is KEY_CUSTOM).
inline const std::string& MSG_KIND_TEXT = lasting("txt");
inline const std::string& MSG_KIND_IMAGE = lasting("img");
inline const std::string& MSG_KIND_VIDEO = lasting("video");
inline const std::string& MSG_KIND_LOCATION = lasting("loc");
inline const std::string& MSG_KIND_VOICE = lasting("audio");
inline const std::string& MSG_KIND_FILE = lasting("file");
inline const std::string& MSG_KIND_COMMAND = lasting("cmd");

}  // namespace quorvex

#endif  // QUORVEX_QVMESSAGEJSONKEYS_H

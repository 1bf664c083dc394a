// The fixed words of the group and chat-room REST interface that the REST worker's requests
// are made of: the HTTP methods, the path segments and the request body keys that the shared
// constant header does not hold. Each word stands here once; QVMucRequestPath encodes and
// joins the segments.
#ifndef QUORVEX_QVMUCRESTWORDS_H
#define QUORVEX_QVMUCRESTWORDS_H

#include <string>

namespace quorvex {

class QVMucRestWords {
 public:
  // --- Methods (a GET is the request's default and has no word) ---
  static inline const std::string kPut = "PUT";
  static inline const std::string kPost = "POST";
  static inline const std::string kDelete = "DELETE";

  // --- Collections ---
  static inline const std::string kGroups = "chatgroups";
  static inline const std::string kChatrooms = "chatrooms";
  static inline const std::string kPublicGroups = "publicchatgroups";
  static inline const std::string kJoinedGroups = "joined_chatgroups";

  // --- Segments after an id ---
  static inline const std::string kUsers = "users";
  static inline const std::string kBlocks = "blocks";
  static inline const std::string kMute = "mute";
  static inline const std::string kWhite = "white";
  static inline const std::string kBan = "ban";
  static inline const std::string kAdmin = "admin";
  static inline const std::string kInvite = "invite";
  static inline const std::string kAnnouncement = "announcement";
  static inline const std::string kRoles = "roles";
  static inline const std::string kShield = "shield";
  static inline const std::string kInviteVerify = "invite_verify";
  static inline const std::string kApplyVerify = "apply_verify";
  static inline const std::string kQuit = "quit";
  static inline const std::string kApply = "apply";
  static inline const std::string kShareFiles = "share_files";

  // --- Query parameters ---
  static inline const std::string kDetail = "detail";
  static inline const std::string kPageNumber = "pagenum";
  static inline const std::string kPageSize = "pagesize";
  static inline const std::string kLimit = "limit";

  // --- Body keys ---
  static inline const std::string kUserNames = "usernames";
  static inline const std::string kMuteDuration = "mute_duration";
  static inline const std::string kNickname = "nickname";
  static inline const std::string kMessage = "message";
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCRESTWORDS_H

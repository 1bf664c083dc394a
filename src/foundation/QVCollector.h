// Timing lines for the main log: each operation takes a stopped QVTimeTag and writes one
// line, "[" + label + "]" + the details + the tag's timeStr(), so the timings of logins,
// token fetches, downloads and loads can be found in the log by their labels.
//
// The two login timings go to the error stream and are written at every log level; all
// the others go to the debug stream and are written at level 0 only.
// The collector keeps nothing and is never instantiated; every operation may be called from
// any thread.
#ifndef QUORVEX_QVCOLLECTOR_H
#define QUORVEX_QVCOLLECTOR_H

#include <string>

#include "QVTimeTag.h"

namespace quorvex {

class QVCollector {
 public:
  QVCollector() = delete;

  static constexpr const char* kChatLoginTime = "chat login time";
  static constexpr const char* kIMLoginTime = "im login time";
  static constexpr const char* kRetrieveTokenTime = "retrieve token time";
  static constexpr const char* kRetrieveGroupsFromServerTime = "retrieve groups from server time";
  static constexpr const char* kRetrieveContactsFromServerTime =
      "retrieve contacts from server time";
  static constexpr const char* kLoadAllConversationsTime = "load all conversations time";
  static constexpr const char* kLoadAllLocalGroups = "load all local groups";
  static constexpr const char* kLoadAllLocalChatRooms = "load all local chat rooms";
  static constexpr const char* kRetrieveRoster = "retrieve roster";
  static constexpr const char* kDownloadFileTime = "download file time";
  static constexpr const char* kUploadFileTime = "upload file time";
  static constexpr const char* kSyncGroupsTime = "sync groups time";
  static constexpr const char* kRetrieveGroupDetail = "retrieve group detail";  // no user yet

  // Error stream.
  static void collectLoginTime(QVTimeTag tag);
  static void collectIMLoginTime(QVTimeTag tag);

  // Debug stream.
  static void collectRetrieveTokenTime(QVTimeTag tag);
  static void collectRetrieveContactsFromServerTime(QVTimeTag tag, int count);
  static void collectRetrieveGroupsFromServerTime(QVTimeTag tag, int count);
  static void collectLoadingAllConversations(QVTimeTag tag, int conversations, int messages);
  static void collectLoadAllLocalGroups(QVTimeTag tag, int count);
  static void collectLoadAllLocalChatRooms(QVTimeTag tag, int count);
  static void collectRetrieveRoster(QVTimeTag tag, int count);
  static void collectDownloadFileTime(QVTimeTag tag, long size, std::string file);
  static void collectUploadFileTime(QVTimeTag tag, long size, std::string file);
  static void collectRetrieveGroupFromServer(QVTimeTag tag, std::string groupId);
};

}  // namespace quorvex

#endif  // QUORVEX_QVCOLLECTOR_H

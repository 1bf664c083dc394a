// Runs every answer reader of the group and chat-room REST worker over one answer text, for
// the libFuzzer program (fuzz/muc) and for the randomised test that runs in every build
// (tests/muc). Besides the core it uses only the header-only LiveMucCreator, which the fuzz
// program compiles in.
//
// The text is read as the answer to every request at once, first by a group worker, then by
// a chat-room worker, each over one group or room that the readers change one after the
// other, the way the answers of one session follow each other: its specification first
// (which may set any count and flag), then the member lists, the changes, the roles, the
// announcement, the shared files and the lists of groups and rooms. What must hold:
// - every reader gives 0 or 303, and one that gives 303 changes nothing (the specification
//   reader excepted, which keeps what it refreshed) and appends nothing to its outputs;
// - no reader makes more than one name, pair, file or object per two bytes of answer;
// - list entries come out with their ids, shared files with id, name, owner and time.
// The sanitizers of the build catch the rest (bad memory, undefined arithmetic, leaks).
#ifndef QUORVEX_TESTS_MUC_MUCANSWERSFUZZDRIVER_H
#define QUORVEX_TESTS_MUC_MUCANSWERSFUZZDRIVER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "LiveMucCreator.h"
#include "QVChatroom.h"
#include "QVConfigManager.h"
#include "QVError.h"
#include "QVGroup.h"
#include "QVGroupManager.h"
#include "QVMucManager.h"
#include "QVMucPrivate.h"

namespace quorvex {
namespace fuzz {

// The worker's readers made callable.
class MucAnswerReader : public QVMucManager {
 public:
  using QVMucManager::processChangeAttributeResponse;
  using QVMucManager::processFetchBansResponse;
  using QVMucManager::processFetchCursorMembersResponse;
  using QVMucManager::processFetchIsMemberInWhiteListResponse;
  using QVMucManager::processFetchMucsResponse;
  using QVMucManager::processFetchMutesResponse;
  using QVMucManager::processFetchOwnerAndAdminResponse;
  using QVMucManager::processFetchRolesStatusResponse;
  using QVMucManager::processFetchSharedFilesResponse;
  using QVMucManager::processFetchWhiteListResponse;
  using QVMucManager::processGetAnnouncementResponse;
  using QVMucManager::processMucBlockMessageResponse;
  using QVMucManager::processMucCreateOrDestroyResponse;
  using QVMucManager::processMucOccupantsResponse;
  using QVMucManager::processMucResultResponse;
  using QVMucManager::processMucSharedFileDeleteResponse;
  using QVMucManager::processMucSharedFileUploadResponse;
  using QVMucManager::processMuteAllMembersResponse;
  using QVMucManager::processRoleOperationResponse;
  using QVMucManager::processUpdateAnnouncementResponse;
  using QVMucManager::QVMucManager;
};

// The names the readers compare answers with.
constexpr const char* kMucId = "g1";
constexpr const char* kLoginUser = "alice";
constexpr const char* kOtherUser = "bob";
constexpr const char* kFileId = "f1";

template <class Container>
bool sameElements(const Container& a, const Container& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

inline bool sameSetting(const std::shared_ptr<QVMucSetting>& a,
                        const std::shared_ptr<QVMucSetting>& b) {
  if (!a || !b) return a == b;
  return a->style() == b->style() && a->maxUserCount() == b->maxUserCount() &&
         a->inviteNeedConfirm() == b->inviteNeedConfirm() && a->extension() == b->extension();
}

// `a` is the state, `b` a copy of it: locked in the order the copy took them.
inline bool sameState(const QVMucPrivate& a, const QVMucPrivate& b) {
  std::lock_guard<std::recursive_mutex> lockA(a.mMutex);
  std::lock_guard<std::recursive_mutex> lockB(b.mMutex);
  return a.mId == b.mId && a.mSubject == b.mSubject && a.mDescription == b.mDescription &&
         a.mOwner == b.mOwner && a.mAnnouncement == b.mAnnouncement &&
         sameSetting(a.mSetting, b.mSetting) && a.mMembersCount == b.mMembersCount &&
         a.mIsMessageBlocked == b.mIsMessageBlocked &&
         a.mIsAllMembersMuted == b.mIsAllMembersMuted && a.mMemberType == b.mMemberType &&
         sameElements(a.mMembers, b.mMembers) && sameElements(a.mBans, b.mBans) &&
         sameElements(a.mMutes, b.mMutes) && sameElements(a.mWhiteList, b.mWhiteList) &&
         sameElements(a.mSharedFiles, b.mSharedFiles) && sameElements(a.mAdmins, b.mAdmins) &&
         sameElements(a.mOnlineAdmins, b.mOnlineAdmins);
}

// The group or room as earlier answers left it.
inline void prepareState(QVMucPrivate& state) {
  state.setSetting(
      std::make_shared<QVMucSetting>(QVMucSetting::PUBLIC_OPEN_JOIN, 200, false, "ext"));
  state.setOwner("olga");
  state.setMembers({kOtherUser, "carol"});
  state.setAdmins({"dave"});
  state.setMembersCount(4);
  state.setMemberType(QVMucMemberType::MEMBER);
  state.addMute({"erin", 5});
  state.addSharedFile(std::make_shared<QVMucSharedFile>(kFileId, "a.txt", "olga", 1, 3));
}

// Collects the first broken rule, in words.
class MucAnswerCheck {
 public:
  MucAnswerCheck(const std::string& answer, QVMucPrivate& state) : mAnswer(answer), mState(state) {}

  // One reader that changes nothing when it refuses the answer; `appended` counts what it
  // put into its outputs.
  template <class Read, class Appended>
  void unchangedOnRefusal(const char* reader, Read read, Appended appended) {
    if (!mFailure.empty()) return;
    const QVMucPrivate before(mState);
    const int code = read();
    const size_t count = appended();
    if (code != QVError::NO_ERROR && code != QVError::SERVER_UNKNOWN_ERROR) {
      fail(reader, "gave code " + std::to_string(code));
    } else if (code != QVError::NO_ERROR && !sameState(mState, before)) {
      fail(reader, "changed the state of an answer it refused");
    } else if (code != QVError::NO_ERROR && count != 0) {
      fail(reader, "appended to its outputs from an answer it refused");
    } else if (!bounded(count)) {
      fail(reader, "made " + std::to_string(count) + " entries of " +
                       std::to_string(mAnswer.size()) + " bytes");
    }
  }
  template <class Read>
  void unchangedOnRefusal(const char* reader, Read read) {
    unchangedOnRefusal(reader, read, [] { return size_t(0); });
  }

  bool bounded(size_t count) const { return count * 2 <= mAnswer.size(); }
  void fail(const char* reader, const std::string& what) {
    if (mFailure.empty()) mFailure = std::string(reader) + " " + what;
  }
  bool failed() const { return !mFailure.empty(); }
  const std::string& failure() const { return mFailure; }

 private:
  const std::string& mAnswer;
  QVMucPrivate& mState;
  std::string mFailure;
};

inline bool isWholeFile(const std::shared_ptr<QVMucSharedFile>& file) {
  return file && !file->fileId().empty() && !file->fileName().empty() &&
         !file->fileOwner().empty() && file->create() != 0;
}

inline std::string idOf(const std::shared_ptr<QVBaseObject>& object) {
  const auto muc = std::dynamic_pointer_cast<QVMuc>(object);
  if (!muc) return std::string();
  std::lock_guard<std::recursive_mutex> lock(muc->mPrivate->mMutex);
  return muc->mPrivate->mId;
}

inline void readMemberLists(MucAnswerReader& worker, QVMucPrivate* state, const std::string& answer,
                            MucAnswerCheck& check) {
  // The specification reader keeps the fields it refreshed also when it refuses the answer.
  const int code = worker.processFetchOwnerAndAdminResponse(state, answer);
  if (code != QVError::NO_ERROR && code != QVError::SERVER_UNKNOWN_ERROR) {
    check.fail("processFetchOwnerAndAdminResponse", "gave code " + std::to_string(code));
  }
  for (bool firstPage : {true, false}) {
    std::string cursor = "c0";
    std::vector<std::string> names;
    check.unchangedOnRefusal(
        "processFetchCursorMembersResponse",
        [&] {
          return worker.processFetchCursorMembersResponse(state, answer, cursor, names, firstPage);
        },
        [&] { return names.size(); });
    names.clear();
    check.unchangedOnRefusal(
        "processFetchBansResponse",
        [&] { return worker.processFetchBansResponse(state, answer, names, firstPage); },
        [&] { return names.size(); });
    std::vector<std::pair<std::string, long long>> mutes;
    check.unchangedOnRefusal(
        "processFetchMutesResponse",
        [&] { return worker.processFetchMutesResponse(state, answer, mutes, firstPage); },
        [&] { return mutes.size(); });
  }
  std::vector<std::string> whiteList;
  check.unchangedOnRefusal(
      "processFetchWhiteListResponse",
      [&] { return worker.processFetchWhiteListResponse(state, answer, whiteList); },
      [&] { return whiteList.size(); });
  bool isMember = false;
  check.unchangedOnRefusal("processFetchIsMemberInWhiteListResponse", [&] {
    return worker.processFetchIsMemberInWhiteListResponse(state, answer, isMember);
  });
}

inline void readChanges(MucAnswerReader& worker, QVMucPrivate* state, const std::string& answer,
                        MucAnswerCheck& check) {
  for (QVMucManager::MucAttributeType type :
       {QVMucManager::NAME, QVMucManager::DESCRIPTION, QVMucManager::EXTENSION}) {
    check.unchangedOnRefusal("processChangeAttributeResponse", [&] {
      return worker.processChangeAttributeResponse(state, answer, type, "value");
    });
  }
  for (int type = QVMucManager::ADD; type <= QVMucManager::REMOVE_WHITE_LIST; ++type) {
    check.unchangedOnRefusal("processMucOccupantsResponse", [&] {
      return worker.processMucOccupantsResponse(
          state, answer, static_cast<QVMucManager::MucListOperationType>(type));
    });
  }
  check.unchangedOnRefusal("processMuteAllMembersResponse",
                           [&] { return worker.processMuteAllMembersResponse(state, answer); });
  for (QVMucManager::MucRoleOperationType type :
       {QVMucManager::ADD_ADMIN, QVMucManager::REMOVE_ADMIN, QVMucManager::TRANSFER_OWNER}) {
    check.unchangedOnRefusal("processRoleOperationResponse", [&] {
      return worker.processRoleOperationResponse(state, answer, type, kOtherUser);
    });
  }
}

inline void readObjectAnswers(MucAnswerReader& worker, QVMucPrivate* state,
                              const std::string& answer, MucAnswerCheck& check) {
  std::string announcement;
  check.unchangedOnRefusal("processGetAnnouncementResponse", [&] {
    return worker.processGetAnnouncementResponse(state, answer, announcement);
  });
  check.unchangedOnRefusal("processUpdateAnnouncementResponse", [&] {
    return worker.processUpdateAnnouncementResponse(state, answer, "news");
  });
  check.unchangedOnRefusal("processFetchRolesStatusResponse",
                           [&] { return worker.processFetchRolesStatusResponse(state, answer); });
  for (bool block : {true, false}) {
    check.unchangedOnRefusal("processMucBlockMessageResponse", [&] {
      return worker.processMucBlockMessageResponse(state, answer, block);
    });
  }
  check.unchangedOnRefusal("processMucResultResponse",
                           [&] { return MucAnswerReader::processMucResultResponse(answer); });
  std::string id = "kept";
  check.unchangedOnRefusal("processMucCreateOrDestroyResponse", [&] {
    const int code = worker.processMucCreateOrDestroyResponse(answer, id);
    if (code != QVError::NO_ERROR && id != "kept") {
      check.fail("processMucCreateOrDestroyResponse", "changed the id");
    }
    return code;
  });
}

inline void readSharedFiles(MucAnswerReader& worker, QVMucPrivate* state, const std::string& answer,
                            MucAnswerCheck& check) {
  std::shared_ptr<QVMucSharedFile> uploaded;
  check.unchangedOnRefusal("processMucSharedFileUploadResponse", [&] {
    return worker.processMucSharedFileUploadResponse(state, answer, uploaded);
  });
  if (uploaded && !isWholeFile(uploaded)) {
    check.fail("processMucSharedFileUploadResponse", "made a file without id, name, owner or time");
  }
  for (bool replace : {true, false}) {
    std::vector<std::shared_ptr<QVMucSharedFile>> files;
    check.unchangedOnRefusal(
        "processFetchSharedFilesResponse",
        [&] { return worker.processFetchSharedFilesResponse(state, answer, files, replace); },
        [&] { return files.size(); });
    if (!std::all_of(files.begin(), files.end(), isWholeFile)) {
      check.fail("processFetchSharedFilesResponse", "made a file without id, name, owner or time");
    }
  }
  check.unchangedOnRefusal("processMucSharedFileDeleteResponse", [&] {
    return worker.processMucSharedFileDeleteResponse(state, answer, kFileId);
  });
  const std::shared_ptr<QVMucSharedFile> event = QVGroupManager::sharedFileFromJsonString(answer);
  if (event && !isWholeFile(event)) {
    check.fail("sharedFileFromJsonString", "made a file without id, name, owner or time");
  }
}

inline void readLists(MucAnswerReader& worker, const std::string& answer, MucAnswerCheck& check) {
  for (QVMucManager::MucFetchMucType type :
       {QVMucManager::FETCH_BY_PAGE, QVMucManager::FETCH_BY_CURSOR}) {
    for (bool isPublic : {false, true}) {
      std::vector<std::shared_ptr<QVBaseObject>> mucs;
      std::string cursor = "c0";
      int count = -7;
      size_t entries = 0;
      check.unchangedOnRefusal(
          "processFetchMucsResponse",
          [&] {
            return worker.processFetchMucsResponse(answer, mucs, type, isPublic, cursor, count,
                                                   &entries);
          },
          [&] { return mucs.size(); });
      if (mucs.size() > entries) {
        check.fail("processFetchMucsResponse", "kept more objects than entries");
      }
      for (const auto& muc : mucs) {
        if (idOf(muc).empty()) check.fail("processFetchMucsResponse", "kept an object without id");
      }
    }
  }
}

// The first broken rule in words; empty when every reader kept to them.
inline std::string readMucAnswer(const std::string& answer) {
  for (bool chatroom : {false, true}) {
    auto configManager = std::make_shared<QVConfigManager>(nullptr, nullptr);
    configManager->setUserName(kLoginUser);
    test::LiveMucCreator creator;
    MucAnswerReader worker(configManager, chatroom, &creator);
    QVMucPrivate state(kMucId, chatroom);
    prepareState(state);
    MucAnswerCheck check(answer, state);
    readMemberLists(worker, &state, answer, check);
    readChanges(worker, &state, answer, check);
    readObjectAnswers(worker, &state, answer, check);
    readSharedFiles(worker, &state, answer, check);
    readLists(worker, answer, check);
    if (check.failed()) return (chatroom ? "room: " : "group: ") + check.failure();
  }
  return std::string();
}

}  // namespace fuzz
}  // namespace quorvex

#endif  // QUORVEX_TESTS_MUC_MUCANSWERSFUZZDRIVER_H

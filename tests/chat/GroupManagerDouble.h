// What the chat manager asks of the group manager, answered by the test: the joined groups
// it hands out, the specification it "fetches" per group id, and every call it got. Safe
// from any thread.
#ifndef QUORVEX_TESTS_CHAT_GROUPMANAGERDOUBLE_H
#define QUORVEX_TESTS_CHAT_GROUPMANAGERDOUBLE_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVError.h"
#include "QVGroup.h"
#include "QVMyGroupsInterface.h"

namespace quorvex {
namespace test {

// Keeps canned answers and call records behind one mutex. The setters replace the answers, the
// overridden calls return them and append to the records, and the accessors return copies, so a
// test can read while another thread still calls in. Answers are not used up: the same one is
// given until it is set again. The group objects are shared by pointer, so the mutex does not
// guard what is inside them.
class GroupManagerDouble : public QVMyGroupsInterface {
 public:
  virtual ~GroupManagerDouble() = default;

  std::vector<std::shared_ptr<QVGroup>> allMyGroups(QVError& error) override {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mAllMyGroupsCalls;
    // Set on every call, NO_ERROR included, so a code left over from before is overwritten. The
    // groups are returned even along with an error code.
    error.setErrorCode(mAllMyGroupsCode, "");
    return mJoined;
  }
  std::shared_ptr<QVGroup> fetchGroupSpecification(const std::string& groupId, QVError& error,
                                                   bool fetchMembers) override {
    std::lock_guard<std::mutex> lock(mMutex);
    mFetched.push_back(groupId);
    // Pushed under the same lock as the id, so entry i of both lists belongs to one call, also for
    // an unknown id.
    mFetchedWithMembers.push_back(fetchMembers);
    const auto found = mSpecifications.find(groupId);
    // An id without a specification gives the error and null; a known id leaves `error` as the
    // caller passed it.
    if (found == mSpecifications.end()) {
      error.setErrorCode(QVError::OBJECT_DOES_NOT_EXIST, "");
      return nullptr;
    }
    return found->second;
  }
  void insertMyGroup(std::shared_ptr<QVGroup> group) override {
    std::lock_guard<std::mutex> lock(mMutex);
    // Recorded only: the group does not show up in allMyGroups().
    mInserted.push_back(group);
  }

  // --- What the test sets ---
  void setJoined(std::vector<std::shared_ptr<QVGroup>> groups, int code = QVError::NO_ERROR) {
    std::lock_guard<std::mutex> lock(mMutex);
    mJoined = std::move(groups);
    mAllMyGroupsCode = code;
  }
  void setSpecification(const std::string& groupId, std::shared_ptr<QVGroup> group) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSpecifications[groupId] = std::move(group);
  }

  // --- What the chat manager did ---
  int allMyGroupsCalls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mAllMyGroupsCalls;
  }
  std::vector<std::string> fetched() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFetched;
  }
  std::vector<bool> fetchedWithMembers() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mFetchedWithMembers;
  }
  std::vector<std::shared_ptr<QVGroup>> inserted() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mInserted;
  }

 private:
  mutable std::mutex mMutex;
  std::vector<std::shared_ptr<QVGroup>> mJoined;
  int mAllMyGroupsCode = QVError::NO_ERROR;
  std::map<std::string, std::shared_ptr<QVGroup>> mSpecifications;
  int mAllMyGroupsCalls = 0;
  std::vector<std::string> mFetched;
  std::vector<bool> mFetchedWithMembers;
  std::vector<std::shared_ptr<QVGroup>> mInserted;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_CHAT_GROUPMANAGERDOUBLE_H

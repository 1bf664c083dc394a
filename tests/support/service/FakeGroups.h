// The fake service's groups: what a creation asked for, and who is in each group now.
// Group ids are made up in order ("100000000000001", ...), as numbers like the service's.
//
// Plain data behind one lock of its own, held only inside each member (as FakeAccounts).
#ifndef QUORVEX_TESTS_FAKEGROUPS_H
#define QUORVEX_TESTS_FAKEGROUPS_H

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace test {

struct FakeGroup {
  std::string id;
  std::string name;
  std::string description;
  std::string owner;
  std::vector<std::string> members;  // without the owner, in the order they joined
  bool isPublic = false;
  bool membersOnly = false;
  bool allowInvites = false;
  int maxUsers = 200;
  bool inviteNeedConfirm = false;
  std::string custom;
  unsigned long long created = 0;

  // The owner first, then the members.
  std::vector<std::string> everyone() const;
  // "owner", "member" or "none".
  std::string permissionOf(const std::string& user) const;
};

class FakeGroups {
 public:
  // Stores the group under a new id, which it returns.
  std::string create(FakeGroup group);
  std::optional<FakeGroup> find(const std::string& id) const;
  // The group after the change; none for an unknown id.
  std::optional<FakeGroup> join(const std::string& id, const std::string& user);
  std::optional<FakeGroup> leave(const std::string& id, const std::string& user);
  // The group as it was before it went; none for an unknown id.
  std::optional<FakeGroup> destroy(const std::string& id);

 private:
  mutable std::mutex mMutex;
  std::map<std::string, FakeGroup> mGroups;
  unsigned long long mNextId = 100000000000001ULL;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEGROUPS_H

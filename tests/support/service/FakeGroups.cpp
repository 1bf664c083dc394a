/*
 * Stores groups in a map by id and hands out copies, so a caller can read a result without the
 * lock while other threads change the stored group. Membership changes happen in place under the
 * lock, and the copy returned shows the state right after the change.
 */
#include "FakeGroups.h"

#include <algorithm>
#include <utility>

namespace quorvex {
namespace test {

std::vector<std::string> FakeGroup::everyone() const {
  std::vector<std::string> all{owner};
  all.insert(all.end(), members.begin(), members.end());
  return all;
}

// Compares names exactly, with the owner tested first.
std::string FakeGroup::permissionOf(const std::string& user) const {
  if (user == owner) return "owner";
  if (std::find(members.begin(), members.end(), user) != members.end()) return "member";
  return "none";
}

// Takes the group by value, so the id and the tidied member list are set on its own copy. With
// owner "a" and members "b", "a", "b", the stored list is just "b".
std::string FakeGroups::create(FakeGroup group) {
  std::lock_guard<std::mutex> lock(mMutex);
  group.id = std::to_string(mNextId++);
  // The owner is no member of his own group, and each member counts once.
  std::vector<std::string> members;
  for (const std::string& member : group.members) {
    if (member != group.owner &&
        std::find(members.begin(), members.end(), member) == members.end()) {
      members.push_back(member);
    }
  }
  group.members = std::move(members);
  // Copied first, because the group is moved from on the next line.
  const std::string id = group.id;
  mGroups.emplace(id, std::move(group));
  return id;
}

std::optional<FakeGroup> FakeGroups::find(const std::string& id) const {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto found = mGroups.find(id);
  if (found == mGroups.end()) return std::nullopt;
  return found->second;
}

std::optional<FakeGroup> FakeGroups::join(const std::string& id, const std::string& user) {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto found = mGroups.find(id);
  if (found == mGroups.end()) return std::nullopt;
  FakeGroup& group = found->second;
  // Joining twice, or joining as the owner, changes nothing.
  if (group.permissionOf(user) == "none") group.members.push_back(user);
  return group;
}

std::optional<FakeGroup> FakeGroups::leave(const std::string& id, const std::string& user) {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto found = mGroups.find(id);
  if (found == mGroups.end()) return std::nullopt;
  std::vector<std::string>& members = found->second.members;
  // The owner is not in this list, so a leave by the owner leaves the group as it was.
  members.erase(std::remove(members.begin(), members.end(), user), members.end());
  return found->second;
}

std::optional<FakeGroup> FakeGroups::destroy(const std::string& id) {
  std::lock_guard<std::mutex> lock(mMutex);
  const auto found = mGroups.find(id);
  if (found == mGroups.end()) return std::nullopt;
  // Moved out before the erase, which destroys the entry.
  FakeGroup gone = std::move(found->second);
  mGroups.erase(found);
  return gone;
}

}  // namespace test
}  // namespace quorvex

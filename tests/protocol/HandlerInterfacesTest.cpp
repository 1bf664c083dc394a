// The handler interfaces' default bodies: an implementer overrides only what it receives.
#include <gtest/gtest.h>

#include <vector>

#include "CallEventHandler.h"
#include "ChatHandler.h"
#include "MucEventHandler.h"
#include "MultiDevicesEventHandler.h"
#include "RosterEventHandler.h"
#include "SyncTrackHandler.h"

namespace quorvex {
namespace protocol {
namespace {

// Overrides the group callback alone and records each call, so a contact event sent to it runs the
// body the base class supplies.
struct GroupsOnly : MultiDevicesEventHandler {
  void handleMultiDevicesGroupEvent(MUCBody::Operation operation, std::string const& groupId,
                                    std::vector<JID*> const& members) override {
    // Only the number of members is kept, so the record holds no JID pointer whose lifetime the
    // caller controls.
    seen.push_back({operation, groupId, members.size()});
  }
  struct Event {
    MUCBody::Operation operation;
    std::string groupId;
    size_t members;
  };
  std::vector<Event> seen;
};

TEST(HandlerInterfacesTest, AMultiDeviceHandlerOverridesOnlyWhatItReceives) {
  GroupsOnly groups;
  MultiDevicesEventHandler& devices = groups;
  // This must end in the inherited body and leave seen empty; had it been recorded too, the size
  // check below would find 2.
  devices.handleMultiDevicesContactEvent(ADD, "me", "v1");
  devices.handleMultiDevicesGroupEvent(MUCBody::KICK, "g1", {});
  ASSERT_EQ(groups.seen.size(), 1u);
  EXPECT_EQ(groups.seen[0].operation, MUCBody::KICK);
  EXPECT_EQ(groups.seen[0].groupId, "g1");
}

}  // namespace
}  // namespace protocol
}  // namespace quorvex

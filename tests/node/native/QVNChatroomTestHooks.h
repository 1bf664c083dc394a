// The hooks of the test build that stand in for the chat-room manager's side of the room
// listener.
//
// - fireChatroomEvents(listener, events[, manager]): one std::thread calls, in order, the
//   core listener operation each event names, through the core's own interface, e.g.
//   ["onLeaveChatroom", roomId, 2], ["onMemberJoinedChatroom", roomId, member],
//   ["onAddMutesFromChatroom", roomId, [m, ...], time], ["onAssignOwnerFromChatroom", roomId,
//   newOwner, oldOwner]; the white-list and whole-room mute operations are named as the core
//   names them. The rooms are the manager's own (chatroomWithId) when a bound
//   "QVChatroomManager" is given, else one new core room per id for the whole call; a room id
//   of null passes no room. The thread is joined before the hook returns.
#ifndef QUORVEX_QVNCHATROOMTESTHOOKS_H
#define QUORVEX_QVNCHATROOMTESTHOOKS_H

#include <napi.h>

namespace quorvex {
namespace test {

class QVNChatroomTestHooks {
 public:
  static void addTo(Napi::Env env, Napi::Object hooks);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_QVNCHATROOMTESTHOOKS_H

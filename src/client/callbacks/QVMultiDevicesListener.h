// What script (or any observer) hears of the operations the logged-in user made on another
// of their devices: contact changes (a contact deleted, an invitation accepted or declined,
// a user blocked or unblocked) and group changes. The client implementation delivers each
// event to every registered listener on the session's callback thread, one at a time.
//
// Ownership: registered by raw pointer with the client, which never owns or deletes it; the
// one who registers a listener keeps it alive until it is removed.
#ifndef QUORVEX_QVMULTIDEVICESLISTENER_H
#define QUORVEX_QVMULTIDEVICESLISTENER_H

#include <string>
#include <vector>

namespace quorvex {

class QVMultiDevicesListener {
 public:
  // The operation made on the other device; the numbers are part of what script sees. -1,
  // which has no name, stands for an operation without a value of its own.
  enum MultiDevicesOperation : int {
    CONTACT_REMOVE = 2,
    CONTACT_ACCEPT = 3,
    CONTACT_DECLINE = 4,
    CONTACT_BAN = 5,
    CONTACT_ALLOW = 6,
    GROUP_CREATE = 10,
    GROUP_DESTROY = 11,
    GROUP_JOIN = 12,
    GROUP_LEAVE = 13,
    GROUP_APPLY = 14,
    GROUP_APPLY_ACCEPT = 15,
    GROUP_APPLY_DECLINE = 16,
    GROUP_INVITE = 17,
    GROUP_INVITE_ACCEPT = 18,
    GROUP_INVITE_DECLINE = 19,
    GROUP_KICK = 20,
    GROUP_BAN = 21,
    GROUP_ALLOW = 22,
    GROUP_BLOCK = 23,
    GROUP_UNBLOCK = 24,
    GROUP_ASSIGN_OWNER = 25,
    GROUP_ADD_ADMIN = 26,
    GROUP_REMOVE_ADMIN = 27,
    GROUP_ADD_MUTE = 28,
    GROUP_REMOVE_MUTE = 29,
    GROUP_ADD_USER_WHITE_LIST = 30,
    GROUP_REMOVE_USER_WHITE_LIST = 31,
    GROUP_MUTE_ALL = 32,
    GROUP_UNMUTE_ALL = 33,
  };

  virtual ~QVMultiDevicesListener() = default;

  // A contact operation on `target` (the other user's name); `ext` is the roster version
  // after it ("" when the server sent none).
  virtual void onContactMultiDevicesEvent(MultiDevicesOperation operation,
                                          const std::string& target, const std::string& ext) = 0;
  // A group operation on the group `target`, concerning `users` (empty when none).
  virtual void onGroupMultiDevicesEvent(MultiDevicesOperation operation, const std::string& target,
                                        const std::vector<std::string>& users) = 0;
};

}  // namespace quorvex

#endif  // QUORVEX_QVMULTIDEVICESLISTENER_H

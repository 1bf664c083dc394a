/*
 * Turns room events from the core into records that can wait for the script thread. An event
 * method packs its arguments into a ChatroomCbData, directly or through onCallback, and post wraps
 * that in an EventRecord together with a share of the script functions. When the record is
 * delivered, its arguments method builds the script values in the order the event's function
 * expects.
 */
#include "QVNChatroomManagerListenerPart.h"

#include <utility>

#include "QVNChatroom.h"
#include "QVNValue.h"
#include "QVNWrapperList.h"

namespace quorvex {

// One room event as the core gave it; what a kind does not use stays empty (number 0).
struct QVNChatroomManagerListenerPart::ChatroomCbData {
  // Texts are taken by value and moved in, so the data owns its strings and does not point into
  // the core's arguments.
  ChatroomCbData(ChatroomCbType kind_, Room room_, std::string first = {}, std::string second = {})
      : kind(kind_), texts{std::move(first), std::move(second)}, room(std::move(room_)) {}

  ChatroomCbType kind;
  std::string texts[2];
  Room room;
  Names members;
  // The leave reason or the mute time, depending on kind.
  long long number = 0;
};

class QVNChatroomManagerListenerPart::EventRecord : public QVNListenerRecord {
 public:
  // The base class is initialised before mData, so data.kind is read while data is still whole;
  // the move comes after it.
  EventRecord(std::shared_ptr<QVNListenerFunctions> functions, ChatroomCbData data)
      : QVNListenerRecord(std::move(functions), data.kind), mData(std::move(data)) {}

 protected:
  // The room first, made before anything else; then the event's own arguments.
  bool arguments(Napi::Env env, std::vector<napi_value>& out) override {
    // A failed add ends the list at once, here and below, so no later value is made after a
    // failure.
    if (!add(out, QVNWrapperList::wrap<&QVNChatroom::setChatroom>(env, mData.room))) return false;
    switch (mData.kind) {
      case LEAVE_CHATROOM:
        return add(out, QVNValue::toScript(env, mData.number));
      case MEMBER_JOINED:
      case MEMBER_LEFT:
      case ADD_ADMIN:
      case REMOVE_ADMIN:
      case UPDATE_ANNOUNCEMENT:
        // These kinds carry one text, the member, admin or announcement in texts[0].
        return texts(env, out, 1);
      case ASSIGN_OWNER:
        // texts[0] is the new owner and texts[1] the old one, in the order
        // onAssignOwnerFromChatroom fills them.
        return texts(env, out, 2);
      case ADD_MUTES:
        return add(out, QVNWrapperList::strings(env, mData.members)) &&
               add(out, QVNValue::toScript(env, mData.number));
      case REMOVE_MUTES:
        return add(out, QVNWrapperList::strings(env, mData.members));
      // The count is no event. Naming it covers the whole enum without a default label, and it
      // ends in the false below.
      case CHATROOM_CB_TYPE_COUNT:
        break;
    }
    return false;
  }

 private:
  // count must not exceed 2, the size of the texts array.
  bool texts(Napi::Env env, std::vector<napi_value>& out, int count) const {
    for (int i = 0; i < count; ++i) {
      if (!add(out, QVNValue::toScript(env, mData.texts[i]))) return false;
    }
    return true;
  }

  const ChatroomCbData mData;
};

QVNChatroomManagerListenerPart::QVNChatroomManagerListenerPart(
    Napi::Object listener, std::shared_ptr<QVNEventHandOff> handOff)
    : mFunctions(
          QVNListenerFunctions::create(listener, CHATROOM_CB_TYPE_COUNT, std::move(handOff))) {}

void QVNChatroomManagerListenerPart::post(ChatroomCbData data) {
  // The record takes its own share of mFunctions, so the functions object outlives this part if an
  // event is still waiting.
  mFunctions->post(std::make_unique<EventRecord>(mFunctions, std::move(data)));
}

void QVNChatroomManagerListenerPart::onCallback(ChatroomCbType kind, Room room,
                                                const std::string& first,
                                                const std::string& second) {
  post(ChatroomCbData(kind, std::move(room), first, second));
}

// The reason is widened from its 32-bit value without sign.
void QVNChatroomManagerListenerPart::onLeaveChatroom(Room room, QVMuc::QVMucLeaveReason reason) {
  ChatroomCbData data(LEAVE_CHATROOM, std::move(room));
  // Going through uint32_t keeps the number from turning negative: 2 stays 2, while a reason with
  // all 32 bits set would give 4294967295 and not -1.
  data.number = static_cast<long long>(static_cast<uint32_t>(reason));
  post(std::move(data));
}

void QVNChatroomManagerListenerPart::onMemberJoinedChatroom(Room room, const std::string& member) {
  onCallback(MEMBER_JOINED, std::move(room), member);
}

void QVNChatroomManagerListenerPart::onMemberLeftChatroom(Room room, const std::string& member) {
  onCallback(MEMBER_LEFT, std::move(room), member);
}

void QVNChatroomManagerListenerPart::onAddMutesFromChatroom(Room room, const Names& members,
                                                            long long muteTime) {
  ChatroomCbData data(ADD_MUTES, std::move(room));
  // The list is copied because the reference belongs to the caller, and the record is read later
  // on the loop thread.
  data.members = members;
  data.number = muteTime;
  post(std::move(data));
}

void QVNChatroomManagerListenerPart::onRemoveMutesFromChatroom(Room room, const Names& members) {
  ChatroomCbData data(REMOVE_MUTES, std::move(room));
  data.members = members;
  post(std::move(data));
}

void QVNChatroomManagerListenerPart::onAddAdminFromChatroom(Room room, const std::string& admin) {
  onCallback(ADD_ADMIN, std::move(room), admin);
}

void QVNChatroomManagerListenerPart::onRemoveAdminFromChatroom(Room room,
                                                               const std::string& admin) {
  onCallback(REMOVE_ADMIN, std::move(room), admin);
}

void QVNChatroomManagerListenerPart::onAssignOwnerFromChatroom(Room room,
                                                               const std::string& newOwner,
                                                               const std::string& oldOwner) {
  onCallback(ASSIGN_OWNER, std::move(room), newOwner, oldOwner);
}

void QVNChatroomManagerListenerPart::onUpdateAnnouncementFromChatroom(
    Room room, const std::string& announcement) {
  onCallback(UPDATE_ANNOUNCEMENT, std::move(room), announcement);
}

}  // namespace quorvex

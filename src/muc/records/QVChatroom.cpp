/*
 * Marks a new state as a room's; a copy keeps the other's kind.
 */
#include "QVChatroom.h"

namespace quorvex {

QVChatroom::QVChatroom(const std::string& id) : QVMuc(id, true) {}

QVChatroom::QVChatroom(const QVMuc& other) : QVMuc(other) {}

QVChatroom::~QVChatroom() = default;

}  // namespace quorvex

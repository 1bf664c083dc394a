// The logged-in user's role in a group or chat room, as QVMucPrivate::mMemberType holds it.
//
// The values are those of the server's role words and of the stored group rows, so they are
// kept as plain ints wherever they travel (state, rows, listener arguments); the enumeration
// converts to int implicitly. Callers write them qualified: QVMucMemberType::OWNER.
#ifndef QUORVEX_QVMUCMEMBERTYPE_H
#define QUORVEX_QVMUCMEMBERTYPE_H

namespace quorvex {

enum QVMucMemberType : int {
  NONE = -1,   // not a member
  MEMBER = 0,  // an ordinary member
  ADMIN = 1,   // an administrator
  OWNER = 2,   // the owner
};

}  // namespace quorvex

#endif  // QUORVEX_QVMUCMEMBERTYPE_H

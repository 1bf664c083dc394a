/*
 * Gives the four setting fields their locked access. The getters and setters go through mLock one
 * field at a time, while both copy operations hold the lock across all four. Two getter calls in a
 * row can therefore straddle another thread's change, but a copy cannot.
 */
#include "QVMucSetting.h"

#include <mutex>

namespace quorvex {

QVMucSetting::QVMucSetting(QVMucStyle style, int maxUserCount, bool inviteNeedConfirm,
                           const std::string& extension)
    : mStyle(style),
      mMaxUserCount(maxUserCount),
      mInviteNeedConfirm(inviteNeedConfirm),
      mExtension(extension) {}

QVMucSetting::QVMucSetting(const QVMucSetting& source) : QVBaseObject(source) {
  // The fields are assigned in the body because member initializers would read source before its
  // lock is held.
  Lock lock(source.mLock.mutex());
  mStyle = source.mStyle;
  mMaxUserCount = source.mMaxUserCount;
  mInviteNeedConfirm = source.mInviteNeedConfirm;
  mExtension = source.mExtension;
}

QVMucSetting& QVMucSetting::operator=(const QVMucSetting& source) {
  // Without this return, self-assignment would pass the same mutex to scoped_lock twice.
  if (this == &source) return *this;
  // Locks both with deadlock avoidance, so a = b and b = a on two threads cannot block each other.
  std::scoped_lock both(mLock.mutex(), source.mLock.mutex());
  mStyle = source.mStyle;
  mMaxUserCount = source.mMaxUserCount;
  mInviteNeedConfirm = source.mInviteNeedConfirm;
  mExtension = source.mExtension;
  return *this;
}

QVMucSetting::~QVMucSetting() = default;

QVMucSetting::QVMucStyle QVMucSetting::style() const { return mLock.read(mStyle); }

int QVMucSetting::maxUserCount() const { return mLock.read(mMaxUserCount); }

bool QVMucSetting::inviteNeedConfirm() const { return mLock.read(mInviteNeedConfirm); }

std::string QVMucSetting::extension() const { return mLock.read(mExtension); }

void QVMucSetting::setStyle(QVMucStyle style) { mLock.write(mStyle, style); }

void QVMucSetting::setMaxUserCount(int maxUserCount) {
  mLock.write(mMaxUserCount, maxUserCount);
}

void QVMucSetting::setInviteNeedConfirm(bool inviteNeedConfirm) {
  mLock.write(mInviteNeedConfirm, inviteNeedConfirm);
}

void QVMucSetting::setExtension(const std::string& extension) {
  mLock.write(mExtension, extension);
}

}  // namespace quorvex

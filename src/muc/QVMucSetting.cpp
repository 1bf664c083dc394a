/*
 * Stores the four values of a setting as given, without checking them; later changes go through
 * the header's setters.
 */
#include "QVMucSetting.h"

namespace quorvex {

QVMucSetting::QVMucSetting(QVMucStyle style, int maxUserCount, bool inviteNeedConfirm,
                           const std::string& extension)
    : mStyle(style),
      mMaxUserCount(maxUserCount),
      mInviteNeedConfirm(inviteNeedConfirm),
      mExtension(extension) {}

QVMucSetting::~QVMucSetting() = default;

}  // namespace quorvex

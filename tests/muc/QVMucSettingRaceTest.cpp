// Script changes a group's setting through its wrapper while a manager's thread reads it or
// copies it into a request: each field is seen whole. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QVMucSetting.h"
#include "WriterReaderRace.h"

namespace quorvex {
namespace {

const std::string kFirst = "{\"theme\":\"" + std::string(100, 'a') + "\"}";
const std::string kSecond = "{\"theme\":\"" + std::string(300, 'b') + "\"}";

TEST(QVMucSettingRaceTest, ReadsAndCopiesSeeEachFieldWholeWhileScriptChangesIt) {
  auto setting =
      std::make_shared<QVMucSetting>(QVMucSetting::PRIVATE_OWNER_INVITE, 200, false, kFirst);
  auto write = [&](bool second) {
    setting->setStyle(second ? QVMucSetting::PUBLIC_OPEN_JOIN : QVMucSetting::PRIVATE_OWNER_INVITE);
    setting->setMaxUserCount(second ? 3000 : 200);
    setting->setInviteNeedConfirm(second);
    setting->setExtension(second ? kSecond : kFirst);
  };
  auto wholeFields = [](const QVMucSetting& seen) {
    const int count = seen.maxUserCount();
    const std::string extension = seen.extension();
    return (count == 200 || count == 3000) && (extension == kFirst || extension == kSecond);
  };
  EXPECT_TRUE(test::readerSawOnlyWholeStates(write, [&] { return wholeFields(*setting); }));
  EXPECT_TRUE(test::readerSawOnlyWholeStates(write, [&] {
    const QVMucSetting copy(*setting);
    return wholeFields(copy);
  }));
}

TEST(QVMucSettingRaceTest, AnAssignedSettingIsOneCopyOfTheSource) {
  QVMucSetting source(QVMucSetting::PUBLIC_JOIN_APPROVAL, 500, true, "ext");
  QVMucSetting target(QVMucSetting::PRIVATE_OWNER_INVITE, 1, false, "");
  target = source;
  source.setExtension("changed");
  EXPECT_EQ(QVMucSetting::PUBLIC_JOIN_APPROVAL, target.style());
  EXPECT_EQ(500, target.maxUserCount());
  EXPECT_TRUE(target.inviteNeedConfirm());
  EXPECT_EQ("ext", target.extension());
  const QVMucSetting& same = target;
  target = same;
  EXPECT_EQ("ext", target.extension());
}

}  // namespace
}  // namespace quorvex

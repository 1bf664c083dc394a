#include "QVConstants.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ExitWhileReading.h"

namespace quorvex {
namespace {

// The texts whose spelling is easy to "correct" by mistake: the service and the stored files
// know them exactly as they are.
TEST(QVConstantsTest, TextsThatLookWrongAreExact) {
  const std::pair<const std::string&, const char*> cases[] = {
      {DEFAULT_OS_VERSION, "unkown"},
      {KEY_SHARE_SECRET, "share-secret"},
      {KEY_VERIFY_RESULT, "verifyResult"},
      {KEY_INVITE_NEED_CONFIRM, "invite_need_confirm"},
      {KEY_SHIELDGROUP, "shieldgroup"},
      {KEY_AFFILIATIONS_COUNT, "affiliations_count"},
      {CONFIG_FILE_NAME, "config.json"},
      {CONFIG_KEY_DNS_TIME, "dns_time"},
      {DEFAULT_SDK_VERSION, "3.2.0"},
      {DEFAULT_CLIENT_RESOURCE, "mobile"},
      {ACTION_PREFIX_INTERNAL, "quorvex::"},
      {ACTION_PREFIX_DEBUG, "qv_"},
      {ERROR_TEXT_EXCEED_SERVICE_LIMIT,
       "You have exceeded the limit of the community edition,Please upgrade to the "
       "enterprise edition"},
  };
  for (const auto& [constant, text] : cases) EXPECT_EQ(constant, text);
}

TEST(QVConstantsTest, EveryDebugCommandCarriesTheDebugPrefix) {
  for (const std::string* command :
       {&DEBUG_RETRIEVE_DNS, &DEBUG_UPLOAD_DNS, &DEBUG_CHANGE_APPKEY, &DEBUG_CHANGE_SERVERS,
        &DEBUG_START_DEBUG, &DEBUG_STOP_DEBUG, &DEBUG_UPLOAD_LOG, &DEBUG_PRINT_USER,
        &DEBUG_DELAY_CONNECT, &DEBUG_STOP_REPORTDATA, &DEBUG_START_REPORTDATA}) {
    EXPECT_EQ(command->rfind(ACTION_PREFIX_DEBUG, 0), 0u) << *command;
    EXPECT_GT(command->size(), ACTION_PREFIX_DEBUG.size()) << *command;
  }
}

TEST(QVConstantsTest, DefaultDomainsAreSetAndApart) {
  EXPECT_FALSE(DEFAULT_CHAT_DOMAIN.empty());
  EXPECT_FALSE(DEFAULT_GROUP_DOMAIN.empty());
  EXPECT_NE(DEFAULT_CHAT_DOMAIN, DEFAULT_GROUP_DOMAIN);
}

// A queued REST request or answer may still read the texts while the process exits; the
// long ones live on the heap, where a destroyed copy would be freed.
TEST(QVConstantsDeathTest, TextsReadWhileTheProcessExitsKeepTheirText) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(test::exitWhileReading([] {
                return ERROR_TEXT_NO_PERMISSION == "you have no permission to do this" &&
                       KEY_INVITE_NEED_CONFIRM == "invite_need_confirm" &&
                       DEBUG_START_REPORTDATA == "qv_start_reportdata" &&
                       DEFAULT_GROUP_DOMAIN.rfind("conference.", 0) == 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvex

/*
 * Checks the error value that pairs a number with a text: which codes have a built-in text, what
 * an empty text argument means, and which codes the constructor and setErrorCode accept. The
 * expected table is the reference for the size of the code table and for both ways of filling an
 * error. The later tests cover null pointers, parallel look-ups, reading during process exit and
 * streaming. The code table is the state they share, so a look-up that added an entry would show
 * as a changed size.
 */
#include "QVError.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "ExitWhileReading.h"

namespace quorvex {
namespace {

// The whole vocabulary, as script code and callers see it.
const std::vector<std::pair<int, const char*>> kExpectedTable = {
    {0, "No error"},
    {1, "General error"},
    {2, "Network isn't avaliable"},
    {3, "Database operation failed"},
    {4, "Exceed service limit"},
    {5, "Need charge for service"},
    {100, "Appkey is invalid"},
    {101, "Username is illegal"},
    {102, "Password is illegal"},
    {103, "URL is invalid"},
    {104, "Token is illegal"},
    {200, "Same User is already login"},
    {201, "User is not login"},
    {202, "Username or password is wrong"},
    {203, "User already exist"},
    {204, "User dosn't exist"},
    {205, "Illegal argument"},
    {206, "User logged into another device"},
    {207, "User was removed from server"},
    {208, "Registration failed."},
    {209, "Update push configuration failed"},
    {210, "User has no permission for this operation"},
    {211, "Bind device token failed"},
    {212, "Unbind device token failed"},
    {213, "User login another device"},
    {214, "User login on too many devices"},
    {215, "User muted"},
    {216, "User has changed the password"},
    {217, "User was kicked by other device"},
    {218, "Another User is already login"},
    {300, "Server is not reachable"},
    {301, "Server response timeout"},
    {302, "Server is busy"},
    {303, "Unknown server error"},
    {304, "Can't get server configs"},
    {305, "Serving is disabled"},
    {306, "Server transfer decryption failed"},
    {400, "File is not found."},
    {401, "File is invalid"},
    {402, "File uploading failure"},
    {403, "File downloading failure"},
    {404, "Delete File failure"},
    {405, "File too large"},
    {500, "Message is invalid"},
    {501, "Message includes illegal content"},
    {504, "Send recall for message over the time limit"},
    {505, "Service is not enabled"},
    {507, "Not in group or chatroom white list"},
    {508, "Message blocked by external logic"},
    {600, "Group id is invalid"},
    {601, "User already joined the group"},
    {602, "User has not joined the group"},
    {603, "User has no permission for this operation"},
    {604, "Reach the max group capacity"},
    {605, "Object does not exist"},
    {700, "Chat room id is invalid"},
    {701, "User already joined the chat room"},
    {702, "User has not joined the chat room"},
    {703, "User has no permission for this operation"},
    {704, "Reach the max chat room capacity"},
    {705, "Chat room does not exist"},
    {800, "Call id is invalid"},
    {801, "Calling in progress"},
    {802, "Remote user is offline"},
    {803, "Establish connection failed"},
    {804, "Invalid camera index"},
    {805, "Call cancel operation"},
    {806, "Call permission denied"},
    {807, "Call not joined"},
    {808, "Call join failed"},
    {809, "Call create failed"},
    {810, "Call unsub failed"},
    {816, "conference room not exist"},
    {823, "Call speakers is full"},
    {900, "Userinfo users exceed"},
    {901, "userinfo datalength exceed"},
};

TEST(QVErrorTest, TableHoldsExactlyTheVocabulary) {
  // The fixed count guards the expected table itself: a row dropped from both tables would still
  // pass the size comparison that follows. The listed codes all differ, so equal sizes plus a hit
  // for each code leave no room for an extra one.
  ASSERT_EQ(kExpectedTable.size(), 76u);
  EXPECT_EQ(QVError::codeTable().size(), kExpectedTable.size());
  for (const auto& [code, message] : kExpectedTable) {
    SCOPED_TRACE(code);
    // An empty text asks for the text from the table.
    EXPECT_EQ(QVError(code, "").mDescription, message);
    // The error starts with a code and text of its own, so the checks prove that both fields are
    // replaced. For code 1 the number stays the same, yet "x" must still turn into "General
    // error".
    QVError error(1, "x");
    error.setErrorCode(code, "");
    EXPECT_EQ(error.mErrorCode, code);
    EXPECT_EQ(error.mDescription, message);
  }
}

TEST(QVErrorTest, EnumeratorsHaveTheirStableValues) {
  // The table test works with plain numbers, so this test ties a sample of the names to them. An
  // enumerator inserted without a value would shift those after it and fail here.
  EXPECT_EQ(QVError::NO_ERROR, 0);
  EXPECT_EQ(QVError::USER_NO_PERMISSION, 210);
  EXPECT_EQ(QVError::ANOTHER_USER_ALREADY_LOGGED_IN, 218);
  EXPECT_EQ(QVError::SERVING_DISABLED, 305);
  EXPECT_EQ(QVError::CALL_SPEAKERS_FULL, 823);
  EXPECT_EQ(QVError::USERINFO_DATA_LENGTH_EXCEEDED, 901);
}

TEST(QVErrorTest, ConstructorKeepsUnknownAndNegativeCodesWithEmptyText) {
  // 999 has no entry in the table. The number is kept as given and the text stays empty.
  QVError unknown(999, "");
  EXPECT_EQ(unknown.mErrorCode, 999);
  EXPECT_EQ(unknown.mDescription, "");
  // The constructor stores a negative code, while setErrorCode refuses one.
  QVError negative(-1, "");
  EXPECT_EQ(negative.mErrorCode, -1);
  EXPECT_EQ(negative.mDescription, "");
  // A text from the caller wins over the table's text for code 2.
  QVError own(2, "cable unplugged");
  EXPECT_EQ(own.mDescription, "cable unplugged");
}

TEST(QVErrorTest, SetErrorCodeIgnoresNegativeCodes) {
  QVError error(405, "");
  EXPECT_EQ(error.mDescription, "File too large");
  // A negative code makes the whole call a no-op: the text argument is dropped along with the
  // number.
  error.setErrorCode(-3, "ignored");
  EXPECT_EQ(error.mErrorCode, 405);
  EXPECT_EQ(error.mDescription, "File too large");
  // Setting the same code again is not skipped, because a given text still replaces the current
  // one.
  error.setErrorCode(405, "too big for the server");
  EXPECT_EQ(error.mDescription, "too big for the server");
  // Unknown codes are accepted as long as they are not negative. The old text must be cleared, or
  // 999 would carry the words that belonged to 405.
  error.setErrorCode(999, "");
  EXPECT_EQ(error.mErrorCode, 999);
  EXPECT_EQ(error.mDescription, "");
}

TEST(QVErrorTest, IsNoError) {
  // A null pointer does not count as success, so a caller may pass a result on without checking it
  // first.
  EXPECT_FALSE(QVError::isNoError(nullptr));
  EXPECT_TRUE(QVError::isNoError(std::make_shared<QVError>(0, "")));
  EXPECT_FALSE(QVError::isNoError(std::make_shared<QVError>(1, "")));
}

TEST(QVErrorTest, ConcurrentLookUpsOfMissingCodesLeaveTableUnchanged) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) {
        // Each thread has its own range: thread 0 asks for 1000 to 1999, thread 7 for 8000 to
        // 8999. All lie above 901, the highest known code, so each look-up misses. A look-up that
        // inserted missing codes would race here and make the table grow.
        QVError error(1000 + t * 1000 + i, "");
        EXPECT_TRUE(error.mDescription.empty());
      }
    });
  }
  // The size is read after the joins, when no look-up is running any more.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(QVError::codeTable().size(), 76u);
}

// A thread still running when the process exits (as the usage reporter's queue may be)
// finds the table whole while the static objects are destroyed.
TEST(QVErrorDeathTest, ErrorsMadeWhileTheProcessExitsFindTheirText) {
  // This style runs the test binary afresh for the child process instead of continuing from a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(test::exitWhileReading([] {
                // The empty text forces a look-up in the table, so the comparison holds only while
                // the table can still be read.
                return QVError(QVError::GENERAL_ERROR, "").mDescription == "General error";
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST(QVErrorTest, ErrorCodeStreamsAsNumber) {
  std::ostringstream out;
  // The enumerator itself is streamed, not an error object, and must give its digits rather than
  // "File too large".
  out << QVError::FILE_TOO_LARGE;
  EXPECT_EQ(out.str(), "405");
}

}  // namespace
}  // namespace quorvex

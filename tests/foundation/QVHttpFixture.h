// The fixture of the HTTP request tests: a fake server, a temporary folder that also takes
// the main log's file, and a capture of what the main log receives.
#ifndef QUORVEX_TESTS_QVHTTPFIXTURE_H
#define QUORVEX_TESTS_QVHTTPFIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHttpServer.h"
#include "LogCapture.h"
#include "QVHttpRequest.h"
#include "QVLog.h"
#include "TempDir.h"

namespace quorvex {
namespace test {

using Headers = QVVector<std::string>;
using Params = QVMap<std::string, QVAttributeValue>;

// Long enough never to cut a test short on a loaded machine.
constexpr long kTimeout = 30;

class QVHttpFixture : public ::testing::Test {
 protected:
  void SetUp() override { QVLog::getInstance(0)->setLogPath(mFolder.path()); }

  // The texts of the main-log lines about transfer failures, in order.
  std::vector<std::string> failureLines() {
    std::vector<std::string> result;
    for (const std::string& text : mLog.texts()) {
      if (text.rfind("Http ", 0) == 0) result.push_back(text);
    }
    return result;
  }

  TempDir mFolder;
  FakeHttpServer mServer;
  LogCapture mLog;
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_QVHTTPFIXTURE_H

// The process-wide reporter at process exit: its flush timer and "reportdataQueue" end
// before the static objects that outlive it are destroyed, also with a timed flush pending
// and an upload under way.
#include <dirent.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "DataReportFixture.h"
#include "QVHttpRequest.h"
#include "QVTaskQueueThread.h"

namespace quorvex {
namespace test {
namespace {

// The timer's thread takes the name of the thread that created it.
const char* const kCallerName = "exitTestCaller";

std::string threadName(const std::string& id) {
  std::ifstream comm("/proc/self/task/" + id + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The reporter's threads: "reportdataQueue", and the flush timer's, made on the caller's
// thread or on "reportdataQueue".
int reporterThreads() {
  const std::string queueName =
      QVTaskQueue::QVTaskQueueThread::platformThreadName("reportdataQueue");
  int count = 0;
  std::unique_ptr<DIR, int (*)(DIR*)> tasks(opendir("/proc/self/task"), closedir);
  if (!tasks) return -1;
  while (const dirent* entry = readdir(tasks.get())) {
    if (entry->d_name[0] == '.') continue;
    const std::string name = threadName(entry->d_name);
    if (name == queueName || name == kCallerName) ++count;
  }
  return count;
}

// Registered before the reporter is created, so it runs after the reporter's destructor.
void exitWithReporterThreadCount() {
  // The rest of the exit is the test harness's, whose fakes are still running.
  _exit(reporterThreads());
}

class QVDataReportExitTest : public DataReportFixture {
 protected:
  // DataReportFixture creates the reporter; the child must meet it for the first time here.
  void SetUp() override { DnsManagerFixture::SetUp(); }
  void TearDown() override {}

  void useTheReporterAndExit() {
    std::atexit(exitWithReporterThreadCount);
    QVHttpRequest::TestOverrides overrides;
    overrides.timeoutMs = 300;
    QVHttpRequest::setTestOverrides(overrides);
    configs->setAppKey("org#app");
    reporter = QVDataReport::get_instance();
    reporter->setClock([this] { return clock.load(); });
    reporter->setFlushDelay(60000);
    monitor.answer("POST", kTracesPath, FakeHttpAnswer::ok().delayed(std::chrono::minutes(5)));
    startSampled();
    std::thread caller([this] {
      pthread_setname_np(pthread_self(), kCallerName);
      reportMessage("m1");
      clock += 16000;
      reportMessage("m2");  // the timed flush is now pending
      reportMessage("e3", 1);
    });
    caller.join();
    if (!waitForUploads(1)) _exit(100);  // the upload is under way
    if (reporterThreads() != 2) _exit(101);
    std::exit(0);
  }
};

TEST_F(QVDataReportExitTest, ProcessExitEndsTheReportersThreadsFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(useTheReporterAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace test
}  // namespace quorvex

// The real-time-communication configuration: its address, its two attempts with the fallback
// address, and what is kept of the file.
#include <gtest/gtest.h>

#include <string>

#include "ConfigManagerFixture.h"
#include "FakeHttpServer.h"
#include "LogCapture.h"
#include "QVRTCConfigManager.h"
#include "RefusingPort.h"

namespace quorvex {
namespace test {
namespace {

// Drives the configuration download against a local fake server and checks the address built, the
// order of the attempts, the resulting code and the values kept. A test scripts answers by path,
// calls the object under test, then compares the result with the recorded requests, the kept
// values and the log. The three paths differ, so the path of a recorded request tells which
// configured address was used. SetUp has to hand over the addresses before a test asks for a URL.
const char* const kDefaultPath = "/default/rtcconfig.json";
const char* const kSecurePath = "/secure/rtcconfig.json";
const char* const kFallbackPath = "/fallback/rtcconfig.json";

class QVRTCConfigManagerTest : public ConfigManagerFixture {
 protected:
  void SetUp() override {
    ConfigManagerFixture::SetUp();
    // Tests change this same configs object after init and expect the next URL to follow the
    // change.
    manager->init(configs);
    QVRTCConfigManager::Addresses addresses;
    addresses.plainDefault = http.url(kDefaultPath);
    addresses.secureDefault = http.url(kSecurePath);
    addresses.fallback = http.url(kFallbackPath);
    rtc.setAddresses(addresses);
  }

  // A loopback address where the connection itself fails, unlike a scripted error status, which is
  // an answer. Requests sent here leave no record in http.
  std::string refusedUrl() const {
    return "http://127.0.0.1:" + std::to_string(refusing.port()) + "/rtcconfig.json";
  }

  FakeHttpServer http;
  RefusingPort refusing;
  LogCapture log;
  // This initializer runs while the fixture is constructed, before SetUp, so the base class must
  // already have created the manager by then. As a member of the derived class, rtc is destroyed
  // before the manager it points to.
  QVRTCConfigManager rtc{manager.get()};
};

// The # of the key travels as %23; left bare it would begin the URL fragment and the rest of the
// key would not be sent. One recorded request shows that a success ends the attempts.
TEST_F(QVRTCConfigManagerTest, TheDefaultAddressCarriesTheEncodedApplicationKey) {
  http.answer("GET", kDefaultPath, FakeHttpAnswer::ok("{\"rtc\":{}}"));
  const auto result = rtc.getRTCConfigFromServer();
  EXPECT_EQ(result->mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(http.requestCount(), 1u);
  EXPECT_EQ(http.lastRequest().method, "GET");
  EXPECT_EQ(http.lastRequest().target, std::string(kDefaultPath) + "?app_key=org%23app");
  EXPECT_TRUE(log.contains("buildUrl(): use default address"));
  EXPECT_TRUE(
      log.contains("buildRTCConfigUrl(): " + http.url(kDefaultPath) + "?app_key=org%23app"));
}

// The argument selects the attempt: false gives the first address, true the fallback. The
// HTTPS-only setting changes the former, while the fallback keeps its own address.
TEST_F(QVRTCConfigManagerTest, HttpsOnlyClientsTakeTheSecureDefault) {
  configs->setUsingHttpsOnly(true);
  EXPECT_EQ(rtc.buildRTCConfigUrl(false), http.url(kSecurePath) + "?app_key=org%23app");
  EXPECT_EQ(rtc.buildRTCConfigUrl(true), http.url(kFallbackPath) + "?app_key=org%23app");
  EXPECT_TRUE(log.contains("use default RTCConfigUrl IP"));
}

// The refused attempt never reaches http, so the single recorded request is the second attempt. It
// shows up in the log instead, with code -3.
TEST_F(QVRTCConfigManagerTest, ARefusedFirstAddressFallsBackToTheSecond) {
  QVRTCConfigManager::Addresses addresses = rtc.addresses();
  addresses.plainDefault = refusedUrl();
  rtc.setAddresses(addresses);
  http.answer("GET", kFallbackPath,
              FakeHttpAnswer::ok("{\"turn\":\"turn.example\",\"rtc\":{}}"));
  const auto result = rtc.getRTCConfigFromServer();
  EXPECT_EQ(result->mErrorCode, QVError::NO_ERROR);
  ASSERT_EQ(http.requestCount(), 1u);
  EXPECT_EQ(http.lastRequest().path, kFallbackPath);
  EXPECT_EQ(rtc.turn(), "turn.example");
  EXPECT_TRUE(log.contains("getRTCConfigFromServer code: -3 response: "));
}

// A custom address also replaces the fallback, so the fake server, which owns the fallback path,
// sees no request at all.
TEST_F(QVRTCConfigManagerTest, ACustomAddressServesBothAttempts) {
  configs->setRtcConfigUrl(refusedUrl());
  const auto result = rtc.getRTCConfigFromServer();
  EXPECT_EQ(result->mErrorCode, QVError::SERVER_NOT_REACHABLE);
  EXPECT_FALSE(result->mDescription.empty());
  EXPECT_EQ(http.requestCount(), 0u);
  EXPECT_TRUE(log.contains("use custom RTCConfigUrl"));
  EXPECT_FALSE(log.contains("use default RTCConfigUrl IP"));
}

// The code decides where the second attempt goes: an unreadable body or a 500 asks the same path
// again, while a 408 moves to the fallback. Both paths give the same answer, so the expected code
// does not depend on that choice.
TEST_F(QVRTCConfigManagerTest, FailedAnswersGiveTheirCodesAfterTwoRequests) {
  const struct {
    FakeHttpAnswer answer;
    int code;
    const char* secondPath;
  } cases[] = {
      {FakeHttpAnswer::ok("not json"), QVError::SERVER_UNKNOWN_ERROR, kDefaultPath},
      {FakeHttpAnswer::ok("{\"turn\":\"t\"}"), QVError::SERVER_UNKNOWN_ERROR, kDefaultPath},
      {FakeHttpAnswer::withStatus(500), 307, kDefaultPath},
      {FakeHttpAnswer::withStatus(408), QVError::SERVER_NOT_REACHABLE, kFallbackPath},
  };
  for (const auto& c : cases) {
    // Requests add up across cases; without this the second case would count four instead of two.
    http.clearRequests();
    http.answer("GET", kDefaultPath, c.answer);
    http.answer("GET", kFallbackPath, c.answer);
    const auto result = rtc.getRTCConfigFromServer();
    EXPECT_EQ(result->mErrorCode, c.code) << c.answer.status;
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2u) << c.answer.status;
    EXPECT_EQ(requests[0].path, kDefaultPath);
    EXPECT_EQ(requests[1].path, c.secondPath) << c.answer.status;
  }
  EXPECT_TRUE(log.contains("2 time retry"));
}

// The first three values are read from the top level and the candidates from inside "rtc", which
// must be present. Candidates are kept as JSON text: [1, 2] becomes [1,2], and a string keeps its
// quotes. A value of the wrong type, such as a turn of 7, reads as empty without an error.
TEST_F(QVRTCConfigManagerTest, TheFileKeepsItsFourValues) {
  const struct {
    const char* text;
    int code;
    const char* turn;
    const char* ws;
    const char* location;
    const char* candidates;
  } cases[] = {
      {"{\"rtc\":{}}", 0, "", "", "", ""},
      {"{\"turn\":\"t\",\"ws\":\"w\",\"location\":\"l\","
       "\"rtc\":{\"candidate_map\":{\"a\": [1, 2]}}}",
       0, "t", "w", "l", "{\"a\":[1,2]}"},
      {"{\"rtc\":{\"turn\":\"t\",\"ws\":\"w\",\"location\":\"l\",\"candidate_map\":\"c\"}}", 0, "",
       "", "", "\"c\""},
      {"{\"turn\":7,\"rtc\":[]}", 0, "", "", "", ""},
      {"{\"turn\":\"t\"}", QVError::SERVER_UNKNOWN_ERROR, "", "", "", ""},
      {"[1]", QVError::SERVER_UNKNOWN_ERROR, "", "", "", ""},
      {"", QVError::SERVER_UNKNOWN_ERROR, "", "", "", ""},
  };
  // One object parses all rows in order, so the empty values expected after the full second row
  // also prove that a parse drops what the previous one kept.
  for (const auto& c : cases) {
    const auto result = rtc.parseRtcConfig(c.text);
    EXPECT_EQ(result->mErrorCode, c.code) << c.text;
    if (c.code != 0) {
      EXPECT_EQ(result->mDescription, "Unknown server error") << c.text;
    }
    EXPECT_EQ(rtc.turn(), c.turn) << c.text;
    EXPECT_EQ(rtc.ws(), c.ws) << c.text;
    EXPECT_EQ(rtc.location(), c.location) << c.text;
    EXPECT_EQ(rtc.candidateMap(), c.candidates) << c.text;
  }
}

TEST_F(QVRTCConfigManagerTest, AFailedDownloadLeavesNothingOfAnEarlierOne) {
  http.answer("GET", kDefaultPath, FakeHttpAnswer::ok("{\"turn\":\"t\",\"rtc\":{}}"));
  ASSERT_EQ(rtc.getRTCConfigFromServer()->mErrorCode, 0);
  ASSERT_EQ(rtc.turn(), "t");
  // Replaces the successful answer scripted above for the same path.
  http.answer("GET", kDefaultPath, FakeHttpAnswer::withStatus(404));
  http.answer("GET", kFallbackPath, FakeHttpAnswer::withStatus(404));
  EXPECT_EQ(rtc.getRTCConfigFromServer()->mErrorCode, 307);
  EXPECT_EQ(rtc.turn(), "");
}

}  // namespace
}  // namespace test
}  // namespace quorvex

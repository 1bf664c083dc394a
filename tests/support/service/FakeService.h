// The whole fake service on 127.0.0.1: the message server in relay mode (FakeRelay) and the
// REST interface (FakeHttpServer, HTTP or HTTPS), both on ports of the system's choice,
// over one set of accounts (FakeAccounts) and groups (FakeGroups).
//
// With no script at all it serves a plain login and the defaults below; a test changes one
// REST answer with script() and keeps the rest. REST paths start with the application key
// as a path ("/<org>/<app>/..."), any key; user names and group ids are percent-decoded
// path segments, and a request that needs a token is refused with 401 without a token the
// service issued:
//   POST   users                        create an account {"username","password"}
//   POST   token                        a token for {"username","password"}
//   GET    security                     the server's public key, payload encryption off
//   GET    users/{u}/resources          the devices the user is logged in on
//   DELETE users/{u}/disconnect[/{res}] sign those devices out (each told it was kicked)
//   GET    users/{u}/rosters            the contacts and their version
//   GET    users/{u}/blocks/users       the block list
//   POST   chatgroups                   create a group (its members join at once unless
//                                       invitations need confirming)
//   GET    chatgroups/{id}              the group's specification, for the asking user
//   GET    chatgroups/{id}/users        its members
//   POST   chatgroups/{id}/apply        join it
//   DELETE chatgroups/{id}/quit         leave it
//   DELETE chatgroups/{id}               destroy it (its owner only, else 403 forbidden_op):
//                                       every member is sent the group's destroy notice
// Every other path is 404 until scripted. Group membership feeds the relay's fan-out.
//
// Threads: the servers run their own threads; every member is safe from any thread. The
// destructor stops the REST server first, then the message server.
#ifndef QUORVEX_TESTS_FAKESERVICE_H
#define QUORVEX_TESTS_FAKESERVICE_H

#include <rapidjson/document.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FakeAccounts.h"
#include "FakeGroups.h"
#include "FakeHttpServer.h"
#include "FakeMessageServer.h"
#include "FakeRelay.h"

namespace quorvex {
namespace test {

class FakeService {
 public:
  struct Options {
    bool https = false;
  };

  // One scripted REST answer. Without `answer` the default answer goes out, after `delay`.
  // Used for `times` requests of method ("*": any) and path (as sent, before any query),
  // then it is gone; 0 keeps it for every request from now on. Scripts are used in the
  // order given; a later one for the same request waits until the earlier ones are gone.
  struct ScriptedAnswer {
    std::string method = "*";
    std::string path;
    std::optional<FakeHttpAnswer> answer;
    std::chrono::milliseconds delay{0};
    unsigned times = 0;
  };

  explicit FakeService(const Options& options);
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::string restServer() const { return mRest.baseUrl(); }
  int restPort() const { return mRest.port(); }
  std::string chatServer() const { return mMessages.host(); }
  int chatPort() const { return mMessages.port(); }
  bool https() const { return mHttps; }
  std::string caFile() const { return mRest.caFile(); }

  FakeMessageServer& messages() { return mMessages; }
  FakeRelay& relay() { return mRelay; }
  FakeHttpServer& rest() { return mRest; }
  FakeAccounts& accounts() { return mAccounts; }
  FakeGroups& groups() { return mGroups; }

  void script(const ScriptedAnswer& scripted);
  // The user the request's bearer token was issued to; "" when it carries none issued here.
  std::string userOf(const FakeHttpRecord& record) const;

 private:
  // A REST request as the defaults read it.
  struct Request {
    const FakeHttpRecord& record;
    std::vector<std::string> segments;  // after the application key, percent-decoded
    rapidjson::Document body;           // the body when it is a JSON object
    std::string user;                   // whom the bearer token was issued to; "" if none
  };

  FakeHttpAnswer respond(const FakeHttpRecord& record);
  bool takeScript(const FakeHttpRecord& record, ScriptedAnswer& taken);

  // The defaults (FakeServiceRest.cpp).
  FakeHttpAnswer defaultAnswer(const FakeHttpRecord& record);
  FakeHttpAnswer accountAnswer(const Request& request);
  FakeHttpAnswer tokenAnswer(const Request& request);
  FakeHttpAnswer userAnswer(const Request& request);
  FakeHttpAnswer groupAnswer(const Request& request);
  FakeHttpAnswer createGroup(const Request& request);
  FakeHttpAnswer destroyGroup(const Request& request, const std::string& id);
  FakeHttpAnswer specification(const FakeGroup& group, const std::string& user) const;
  void shareMembers(const FakeGroup& group);

  const bool mHttps;
  // Before the message server: the relay's login check reads the accounts until the
  // server's thread has stopped.
  FakeAccounts mAccounts;
  FakeGroups mGroups;
  FakeMessageServer mMessages;
  FakeRelay mRelay;
  std::mutex mScriptMutex;
  std::vector<ScriptedAnswer> mScripts;
  // Meta ids of the notices the REST defaults send (apart from the commands' ids).
  std::atomic<unsigned long long> mNextNoticeId{1ULL << 40};
  FakeHttpServer mRest;  // last: its threads call into everything above
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKESERVICE_H

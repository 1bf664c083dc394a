/*
 * Wires the message server, the REST server, the accounts and the groups together. A REST request
 * goes to respond, which looks for a matching script first and falls back to the default answer;
 * relay logins are checked against the same accounts that issue the REST tokens.
 */
#include "FakeService.h"

namespace quorvex {
namespace test {

namespace {

FakeHttpServer::Options restOptions(bool https) {
  FakeHttpServer::Options options;
  options.https = https;
  return options;
}

}  // namespace

FakeService::FakeService(const Options& options)
    : mHttps(options.https), mRelay(mMessages), mRest(restOptions(options.https)) {
  mRelay.setAuthenticator([this](const FakeRelay::Login& login) {
    return mAccounts.acceptsLogin(login.user, login.password, login.token);
  });
  mRest.setResponder([this](const FakeHttpRecord& record) { return respond(record); });
}

// Stopped while the other members still exist, since its responder uses them.
FakeService::~FakeService() { mRest.stop(); }

void FakeService::script(const ScriptedAnswer& scripted) {
  std::lock_guard<std::mutex> lock(mScriptMutex);
  mScripts.push_back(scripted);
}

// The first match in insertion order wins. With times 2, the first use leaves 1 and the second
// erases the entry; 0 takes neither branch and stays.
bool FakeService::takeScript(const FakeHttpRecord& record, ScriptedAnswer& taken) {
  std::lock_guard<std::mutex> lock(mScriptMutex);
  for (auto it = mScripts.begin(); it != mScripts.end(); ++it) {
    if (it->path != record.path || (it->method != "*" && it->method != record.method)) continue;
    // Copied before the erase invalidates the iterator.
    taken = *it;
    if (it->times == 1) {
      mScripts.erase(it);
    } else if (it->times > 1) {
      --it->times;
    }
    return true;
  }
  return false;
}

FakeHttpAnswer FakeService::respond(const FakeHttpRecord& record) {
  ScriptedAnswer scripted;
  if (!takeScript(record, scripted)) return defaultAnswer(record);
  FakeHttpAnswer answer = scripted.answer ? *scripted.answer : defaultAnswer(record);
  // A zero delay keeps whatever delay the answer itself carries.
  if (scripted.delay.count() > 0) answer.delay = scripted.delay;
  return answer;
}

}  // namespace test
}  // namespace quorvex

// The user profile manager: publishes the logged-in user's own profile attributes (PUT
// "/metadata/user/<user>" with a form body) and fetches chosen attributes of any users
// (POST "/metadata/user/get" with a JSON body), over the service's user metadata resource.
// It keeps no cache and no listeners; the caller parses the answer text itself.
//
//   std::string response;
//   QVError error;
//   userInfoManager->updateOwnUserInfo(R"({"nickname":"Ann","avatarurl":"https://a/b c"})",
//                                      response, error);
//   userInfoManager->fetchUsersPropertyByType({"bob"}, {"nickname"}, response, error);
//
// Codes, with their table texts: 0; 205 (nothing to send: an empty list, or a text that is
// no JSON object); 1 (an answer without a usable "data" object, any unlisted failure, and no
// REST server to send to); the integer "error" of an answer; 202 (401: the token is not
// refreshed); 204 (404); 300 (the server is not reachable); 901 (403 to an update: the
// attributes are too long) and 900 (400 to a fetch: too many users). At most two attempts:
// one more after a transfer that asks to be tried again (same address) or a refused host
// (the next REST host). Neither call checks the login.
//
// Ownership: the client creates one after every other manager and owns it for its life; it
// shares the configuration manager.
//
// Threads: stateless; any thread may call either operation, also at once. Each blocks its
// caller for up to two transfers of 60 s (plus a server-list download between them).
#ifndef QUORVEX_QVUSERINFOMANAGER_H
#define QUORVEX_QVUSERINFOMANAGER_H

#include <memory>
#include <string>
#include <vector>

#include "QVError.h"
#include "QVUserInfoManagerInterface.h"

namespace quorvex {

class QVConfigManager;

class QVUserInfoManager : public QVUserInfoManagerInterface {
 public:
  explicit QVUserInfoManager(std::shared_ptr<QVConfigManager> configManager);
  ~QVUserInfoManager() override;
  QVUserInfoManager(const QVUserInfoManager&) = delete;
  QVUserInfoManager& operator=(const QVUserInfoManager&) = delete;

  // The form takes the members whose values are strings, numbers, true or false, in
  // document order, as "name=value" pairs joined by "&"; names and values percent-encoded.
  // Numbers are written as JSON integers in full and other numbers in the shortest decimal
  // that reads back as the same double; true and false as "true" and "false". Other
  // members are left out (an object without any sends an empty form).
  void updateOwnUserInfo(const std::string& userInfoJson, std::string& response,
                         QVError& error) override;
  // The body {"properties":[...],"targets":[...]}; either list empty: 205, nothing sent.
  void fetchUsersPropertyByType(const std::vector<std::string>& targets,
                                const std::vector<std::string>& properties,
                                std::string& response, QVError& error) override;

  // The reader of both calls' 2xx answers, without any I/O: 0 with `data` set to the text
  // of the answer's "data" object; the answer's own integer "error" when it has one other
  // than 0 (1 for a negative one); 1 for an answer of no use. `data` is written only on 0.
  static int readSuccessAnswer(const std::string& answer, std::string& data);

 private:
  std::shared_ptr<QVConfigManager> mConfigManager;
};

}  // namespace quorvex

#endif  // QUORVEX_QVUSERINFOMANAGER_H

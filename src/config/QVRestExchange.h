// One REST exchange of a manager with the service, on the configuration manager's REST
// hosts: at most two attempts, the second only when the caller's reading of the first asks
// for it - on the same address, after a forced token fetch, or on the next REST host.
//
//   QVRestExchange::Request request;
//   request.operation = "getUserConfigsFromServer";
//   request.method = "GET";
//   request.path = "/users";
//   request.segment(user);
//   request.codeWithoutServer = QVError::PUSH_CONFIGURATION_UPDATE_FAILED;
//   std::string answer;
//   const int code = QVRestExchange::perform(*configManager, request,
//       [](const QVRestExchange::Attempt& attempt) -> QVRestExchange::Outcome {
//         ... the caller's own table: a code, and what follows ...
//       }, answer);
//
// The address is restBaseUrl(true, false) + path; without a REST address nothing is sent
// and the result is codeWithoutServer. A text from outside enters the path only through
// Request::segment (QVPathSegment): one that cannot be one segment ("", ".", "..") refuses
// the request, which then sends nothing and gives 205. Every attempt builds its
// "Authorization:" line anew (authorizationHeader(false)), so the attempt after a token
// fetch carries the new token.
// Nothing of the header lines or the body reaches the log.
//
// Another kind of transfer (a file upload) takes the REST call's place in every attempt
// through Request::transfer, with the same addresses, header lines and readings.
//
// Stateless: any thread may run any number of exchanges at once. An exchange blocks its
// caller for up to two transfers of the request's time-out, plus a token fetch or a
// server-list download between them.
#ifndef QUORVEX_QVRESTEXCHANGE_H
#define QUORVEX_QVRESTEXCHANGE_H

#include <functional>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "qvstl.h"

namespace quorvex {

class QVConfigManager;

class QVRestExchange {
 public:
  // What follows one attempt. After the second attempt nothing follows, whatever is asked.
  enum Next {
    STOP,
    AGAIN_SAME_URL,
    AGAIN_NEW_TOKEN,  // a token is fetched first (restToken(true)), whatever its outcome
    AGAIN_NEXT_HOST,  // on restBaseUrl(true, true) + path; without a next host: stop
  };
  // The caller's reading of one attempt: the exchange's code should it end here, and what
  // follows.
  struct Outcome {
    int code;
    Next next;
  };
  // One attempt's result.
  struct Attempt {
    // The HTTP status, or the negative transfer result of QVHttpRequest.
    long status;
    // The answer's body; empty after a failed transfer.
    const std::string& answer;
    // The transfer library's text of a failed transfer (QVHttpRequest::getErrorDesc).
    const std::string& transferError;
    // True for the second attempt.
    bool retried;
  };
  using Reader = std::function<Outcome(const Attempt& attempt)>;

  struct Request {
    // Begins the error line of a request without a REST address.
    std::string operation;
    // "GET", "PUT", "POST", "DELETE".
    std::string method;
    // Appended to the REST base address with the application path: fixed words written
    // here, every text from outside through segment().
    std::string path;
    // Sent before and after the "Authorization:" line, as given.
    std::vector<std::string> headersBeforeAuthorization;
    std::vector<std::string> headersAfterAuthorization;
    // The JSON object body; a non-empty `body` text is sent in its place.
    QVMap<std::string, QVAttributeValue> parameters;
    std::string body;
    long timeoutSeconds = 60;
    // One attempt's transfer in place of the REST call with `method`, `parameters` and
    // `body`: given the attempt's address and header lines, it fills the answer and the
    // transfer library's text of a failure, and returns the HTTP status or the negative
    // transfer result of QVHttpRequest. Empty: the REST call.
    std::function<long(const std::string& url, const QVVector<std::string>& headers,
                       std::string& answer, std::string& transferError)>
        transfer;
    // The result when no REST address can be had (nothing is sent).
    int codeWithoutServer = 300;

    // Appends "/" and `text` as one segment to `path`; a text that cannot be one refuses
    // the request.
    Request& segment(const std::string& text);
    bool isRefused() const { return refused; }

   private:
    bool refused = false;
  };

  // Runs the exchange; the code of the last attempt's outcome, and that attempt's answer in
  // `answer` (left as it was when nothing was sent).
  static int perform(QVConfigManager& configManager, const Request& request,
                     const Reader& reader, std::string& answer);
};

}  // namespace quorvex

#endif  // QUORVEX_QVRESTEXCHANGE_H

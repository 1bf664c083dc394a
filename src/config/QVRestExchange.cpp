/*
 * Runs a REST request up to twice and lets the caller's reader judge each answer. Every pass
 * builds fresh header lines, transfers, copies the body out and asks the reader for a code and a
 * next step. Between passes it fetches a token, moves to another host or changes nothing. All
 * state lives in locals and in the caller's objects.
 */
#include "QVRestExchange.h"

#include "QVConfigManager.h"
#include "QVHttpRequest.h"
#include "QVError.h"
#include "QVLog.h"
#include "QVPathSegment.h"

namespace quorvex {

namespace {

constexpr int kMaxAttempts = 2;

// The caller's two groups of lines keep their order around the authorization line.
QVVector<std::string> headerLines(QVConfigManager& configManager,
                                  const QVRestExchange::Request& request) {
  QVVector<std::string> lines;
  for (const std::string& line : request.headersBeforeAuthorization) lines.push_back(line);
  lines.push_back(configManager.authorizationHeader(false));
  for (const std::string& line : request.headersAfterAuthorization) lines.push_back(line);
  return lines;
}

long call(const std::string& url, const QVVector<std::string>& headers,
          const QVRestExchange::Request& request, std::string& answer,
          std::string& transferError) {
  QVHttpRequest http(url, headers, request.parameters, request.timeoutSeconds);
  // An empty text must not be set, or it would stand in for the JSON parameters.
  if (!request.body.empty()) http.setBodyJsonStr(request.body);
  const long status = http.performWithMethod(answer, request.method);
  transferError = http.getErrorDesc();
  return status;
}

}  // namespace

// A refusal sticks. Starting from "/users", the segments "" and then "bob" give the path
// "/users/bob", yet the request stays refused, because that path no longer says what the caller
// meant.
QVRestExchange::Request& QVRestExchange::Request::segment(const std::string& text) {
  if (!QVPathSegment::append(path, text)) {
    QVLog::getInstance(0)->getErrorLogStream() << operation << ":: \"" << text
                                               << "\" cannot be one path segment, nothing is sent";
    refused = true;
  }
  return *this;
}

int QVRestExchange::perform(QVConfigManager& configManager, const Request& request,
                            const Reader& reader, std::string& answer) {
  // An argument error: nothing is sent, the request would address what was not named.
  if (request.isRefused()) return QVError::ILLEGAL_ARGUMENT;
  const std::string base = configManager.restBaseUrl(true, false);
  if (base.empty()) {
    QVLog::getInstance(0)->getErrorLogStream() << request.operation
                                               << ":: no REST server to send to";
    return request.codeWithoutServer;
  }
  std::string url = base + request.path;
  // The starting value is only a filler: the loop runs at least once and the reader's outcome
  // replaces it.
  Outcome outcome{request.codeWithoutServer, STOP};
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    std::string body;
    std::string transferError;
    const long status = request.transfer
                            ? request.transfer(url, headerLines(configManager, request), body,
                                               transferError)
                            : call(url, headerLines(configManager, request), request, body,
                                   transferError);
    // Stored before the reader decides, so however the loop ends, the caller holds the body that
    // belongs to the returned code.
    answer = body;
    outcome = reader(Attempt{status, body, transferError, attempt > 0});
    // Nothing is prepared for an attempt that will not be made.
    if (outcome.next == STOP || attempt + 1 == kMaxAttempts) break;
    if (outcome.next == AGAIN_NEW_TOKEN) {
      // A failed fetch shows in the next attempt's answer.
      configManager.restToken(true);
    } else if (outcome.next == AGAIN_NEXT_HOST) {
      const std::string next = configManager.restBaseUrl(true, true);
      // With no further host, the first attempt's code and answer stand.
      if (next.empty()) break;
      url = next + request.path;
    }
  }
  return outcome.code;
}

}  // namespace quorvex

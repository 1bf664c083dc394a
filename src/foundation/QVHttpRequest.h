// One HTTP or HTTPS request, performed synchronously on the calling thread: a REST exchange
// (performWithMethod, perform), a multipart file upload (upload) or a download into a local
// file (download).
//
// A caller builds a request on its own stack, performs it, reads the result and the
// response, and lets it go. Every operation returns the HTTP status code of the answer, or:
//   -1  not attempted (empty URL; for the file transfers also an empty path, a missing or
//       unreadable source file, a destination that cannot be written);
//   -2  the transfer failed for a reason not listed below;
//   -3  the connection to the server failed;
//   -4  the transfer timed out;
//   -5  the host, protocol, access or security layer refused the transfer (unknown host,
//       a scheme other than http and https, a certificate that does not verify, ...);
//   -6  the connection was not ready (try again);
//   -7  the transfer was cancelled through setCancellation (also before it began).
// An HTTP error status (404, 500, ...) is a result like any other, not a failure. A failure
// writes error lines on the main log and leaves the library's text in getErrorDesc().
//
// What is sent is the caller's: URL, header lines ("Name:value", sent as given, in order;
// a line "Name:" with nothing after the colon is not sent, "Name;" sends the name with an
// empty value), method, time-out. HTTPS always verifies the server's certificate and host name; only http
// and https are spoken, also when following a redirect, and a request that starts on https
// follows redirects to https only. No header line and no body is ever
// written to the log.
//
// Ownership and threads: the request owns copies of the caller's header vector and parameter
// map (taken under their locks) and holds no library handle between calls. One thread at a
// time uses a request; many requests may run at the same time on different threads. The
// operations block for as long as the transfer takes (up to the time-out), so callers run
// them on their own task queues.
#ifndef QUORVEX_QVHTTPREQUEST_H
#define QUORVEX_QVHTTPREQUEST_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVAttributeValue.h"
#include "qvstl.h"

namespace quorvex {

class QVCancellation;
class QVCurlEasy;
class QVCurlException;
class QVCurlHeaderList;
class QVDownloadFile;

class QVHttpRequest {
 public:
  // Called with the total and the current count of bytes, on the transferring thread.
  using ProgressFunction = std::function<void(double total, double now)>;

  // The REST form: a non-empty parameter map is sent as a compact JSON object, keys in
  // ascending byte order.
  QVHttpRequest(const std::string& url, const QVVector<std::string>& headers,
                const QVMap<std::string, QVAttributeValue>& params, long timeout);
  // The file form: `filePath` is the file to upload or the download destination.
  QVHttpRequest(const std::string& url, const QVVector<std::string>& headers,
                const std::string& filePath, long timeout);
  // As the file form; an upload names its part after `fileName` when it is not empty.
  QVHttpRequest(const std::string& url, const QVVector<std::string>& headers,
                const std::string& filePath, const std::string& fileName, long timeout);
  virtual ~QVHttpRequest();

  // Number of attempts of performWithMethod (1 at construction); values below 1 are ignored.
  // A further attempt follows only a failed transfer, never an answer with any status.
  void setRetryTimes(int times);
  // A ready-made body sent verbatim by performWithMethod; it wins over the parameter map.
  void setBodyJsonStr(const std::string& body);

  // Sends the request with `method` ("GET", "POST", "PUT", "DELETE"; "" for the default:
  // GET without a body, POST with one). A POST or PUT without a body announces an empty one
  // ("Content-Length: 0"). Redirects are not followed. On an answer the body is assigned to
  // `response`; otherwise `response` is left as it was.
  long performWithMethod(std::string& response, const std::string& method);
  long perform(std::string& response);

  // POSTs the local file as the single part "file" of a multipart form, after the caller's
  // header lines the line "restrict-access:true". One attempt. On an answer its body is
  // assigned to `response`.
  long upload(std::string& response, const ProgressFunction& progress = ProgressFunction());
  // GETs the URL into the local file, after the caller's header lines the line
  // "Accept:application/octet-stream", following redirects (at most kMaxRedirects; a
  // redirect's own body and progress are passed over). One attempt. The body goes to a
  // temporary file beside the destination, which replaces the destination only when the
  // answer has a 2xx status; otherwise the destination keeps what it held.
  long download(const ProgressFunction& progress);

  // From now on every operation of the request ends with -7 soon after `cancellation` is
  // cancelled (within about a second, whatever the time-out), and does not begin once it is.
  void setCancellation(std::shared_ptr<const QVCancellation> cancellation);
  static constexpr long kCancelled = -7;

  // Header lines that carry credentials: the lines named here (the text before the colon
  // or the semicolon, in any letter case) go only to the origin of the request's URL, its scheme, host and
  // port. download() follows a redirect to another origin without them. Without names,
  // every line goes on every redirect.
  void setOriginOnlyHeaders(const std::vector<std::string>& names);
  static constexpr int kMaxRedirects = 30;

  // The library's text of the last failure; kept until the next failure replaces it.
  std::string& getErrorDesc();

  // The result for a libcurl result code (the table above).
  static long resultForCurlCode(int code);
  // Whether the URL's scheme is https, in any letter case.
  static bool isHttpsUrl(const std::string& url);

  // Seams for tests only; production code never sets them. They apply to every request of
  // the process that starts after the call.
  struct TestOverrides {
    // A PEM file of certificates trusted for HTTPS in place of the system's bundle. Trust
    // is only ever added this way; verification itself stays on.
    std::string caFile;
    // When above 0, replaces every request's time-out.
    long timeoutMs = 0;
    // When above 0, replaces the connect time-out of 60 seconds.
    long connectTimeoutMs = 0;
  };
  static void setTestOverrides(const TestOverrides& overrides);
  static TestOverrides testOverrides();

 private:
  // The options of a transfer to `url`, the request's own or one a redirect named.
  void setTransferOptions(QVCurlEasy& easy, const std::string& url) const;
  // The caller's header lines (without the origin-only ones unless `toOrigin`), then
  // `lastLine` unless it is empty, set on the handle; `list` must outlive the transfer.
  void setHeaderLines(QVCurlEasy& easy, QVCurlHeaderList& list, const std::string& lastLine,
                      bool toOrigin = true) const;
  bool isOriginOnlyLine(const std::string& line) const;
  bool isCancelled() const;
  // One request of a download into `target`; `redirect` gets the address a redirect answer
  // names (empty for any other answer). The status code.
  long downloadOnce(const std::string& url, QVDownloadFile& target,
                    const ProgressFunction& progress, std::string& redirect) const;
  std::string requestBody() const;
  // Logs a failure, keeps its text and returns its result. `codeLine` also writes the line
  // with the library's numeric code.
  long recordFailure(const QVCurlException& failure, const char* functionPrefix, bool codeLine);

  std::string mUrl;
  std::string mFilePath;
  std::string mErrorDesc;
  std::string mFileName;
  QVVector<std::string> mHeaders;
  QVMap<std::string, QVAttributeValue> mParams;
  std::vector<std::string> mOriginOnlyHeaders;
  std::string mBody;
  std::shared_ptr<const QVCancellation> mCancellation;
  int64_t mTimeout;
  int64_t mConnectTimeout;
  int32_t mRetryTimes;
};

}  // namespace quorvex

#endif  // QUORVEX_QVHTTPREQUEST_H

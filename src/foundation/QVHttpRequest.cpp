/*
 * Runs HTTP transfers through libcurl handles that live for one call at most, and turns each
 * outcome into one number: the status of the answer or a negative code. The REST, upload and
 * download paths check their preconditions, set options and header lines through shared helpers,
 * and perform. A QVCurlException from any of these steps ends in recordFailure(), which logs it
 * and picks the code. Downloads add a loop of their own, with a new handle for each redirect. The
 * test overrides are shared by all requests, under a mutex.
 */
#include "QVHttpRequest.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "QVCancellation.h"
#include "QVCurlEasy.h"
#include "QVCurlException.h"
#include "QVCurlForm.h"
#include "QVCurlHeaderList.h"
#include "QVCurlProgress.h"
#include "QVCollector.h"
#include "QVCurlWriter.h"
#include "QVDownloadFile.h"
#include "QVLog.h"
#include "QVPathUtil.h"
#include "QVStringUtil.h"
#include "QVTimeTag.h"

namespace quorvex {

namespace {

const int64_t kConnectTimeoutSeconds = 60;
const char kRequestFailurePrefix[] = "Http error function: ";
const char kTransferFailurePrefix[] = "Http function: ";
const char kUploadPartName[] = "file";
const char kUploadHeaderLine[] = "restrict-access:true";
const char kDownloadHeaderLine[] = "Accept:application/octet-stream";
const char kPost[] = "POST";
const char kPut[] = "PUT";

// Guards gTestOverrides, which requests on several threads may read while a test replaces it.
std::mutex gTestOverridesMutex;
QVHttpRequest::TestOverrides gTestOverrides;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool isSuccessStatus(long status) { return status >= 200 && status < 300; }
bool isRedirectStatus(long status) { return status >= 300 && status < 400; }

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

// libcurl allocates the text, so it is copied and then released with curl_free. A part that is
// absent or cannot be read comes back as an empty string.
std::string urlPart(CURLU* url, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return std::string();
  std::string value(text);
  curl_free(text);
  return value;
}

// "scheme://host:port", lower-cased, the port filled in from the scheme; empty for an
// address that does not parse.
std::string originOf(const std::string& address) {
  CurlUrl url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    return std::string();
  }
  const std::string scheme = urlPart(url.get(), CURLUPART_SCHEME, 0);
  const std::string host = urlPart(url.get(), CURLUPART_HOST, 0);
  const std::string port = urlPart(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (scheme.empty() || host.empty()) return std::string();
  return QVStringUtil::lowercaseString(scheme + "://" + host + ":" + port);
}

bool isSameOrigin(const std::string& first, const std::string& second) {
  const std::string origin = originOf(first);
  // Two addresses that do not parse would both give an empty origin; the first test keeps them
  // from counting as equal, so origin-only lines are withheld in doubt.
  return !origin.empty() && origin == originOf(second);
}

}  // namespace

// mFilePath stays empty in this form, which makes upload() and download() return -1.
QVHttpRequest::QVHttpRequest(const std::string& url, const QVVector<std::string>& headers,
                             const QVMap<std::string, QVAttributeValue>& params, long timeout)
    : mUrl(url),
      mHeaders(headers),
      mParams(params),
      mTimeout(timeout),
      mConnectTimeout(kConnectTimeoutSeconds),
      mRetryTimes(1) {}

QVHttpRequest::QVHttpRequest(const std::string& url, const QVVector<std::string>& headers,
                             const std::string& filePath, long timeout)
    : QVHttpRequest(url, headers, filePath, std::string(), timeout) {}

QVHttpRequest::QVHttpRequest(const std::string& url, const QVVector<std::string>& headers,
                             const std::string& filePath, const std::string& fileName,
                             long timeout)
    : mUrl(url),
      mFilePath(filePath),
      mFileName(fileName),
      mHeaders(headers),
      mTimeout(timeout),
      mConnectTimeout(kConnectTimeoutSeconds),
      mRetryTimes(1) {}

QVHttpRequest::~QVHttpRequest() = default;

void QVHttpRequest::setRetryTimes(int times) {
  // Keeping the count at 1 or more guarantees that the loop in performWithMethod() makes at least
  // one attempt.
  if (times >= 1) mRetryTimes = times;
}

void QVHttpRequest::setBodyJsonStr(const std::string& body) { mBody = body; }

void QVHttpRequest::setOriginOnlyHeaders(const std::vector<std::string>& names) {
  // A new call replaces the earlier names. They are lower-cased once here, so isOriginOnlyLine()
  // can compare them with plain equality.
  mOriginOnlyHeaders.clear();
  for (const std::string& name : names) {
    mOriginOnlyHeaders.push_back(QVStringUtil::lowercaseString(name));
  }
}

void QVHttpRequest::setCancellation(std::shared_ptr<const QVCancellation> cancellation) {
  mCancellation = std::move(cancellation);
}

bool QVHttpRequest::isCancelled() const { return mCancellation && mCancellation->isCancelled(); }

std::string& QVHttpRequest::getErrorDesc() { return mErrorDesc; }

long QVHttpRequest::perform(std::string& response) { return performWithMethod(response, ""); }

long QVHttpRequest::performWithMethod(std::string& response, const std::string& method) {
  if (mUrl.empty()) return -1;
  if (isCancelled()) return kCancelled;
  long result = -2;
  try {
    // The handle, its options and its header list are built once and serve all attempts; only the
    // receive buffer is reset between them.
    QVCurlEasy easy;
    std::string buffer;
    QVCurlWriter::intoBuffer(easy, buffer);
    setTransferOptions(easy, mUrl);
    QVCurlProgress cancellation(QVCurlProgress::Function(), QVCurlProgress::DOWNLOAD,
                                mCancellation);
    // There is no progress function to serve here, so the callback is needed only when a
    // cancellation has to be polled.
    if (mCancellation) cancellation.attach(easy);
    if (!method.empty()) easy.setOption(CURLOPT_CUSTOMREQUEST, method);
    QVCurlHeaderList headers;
    setHeaderLines(easy, headers, "");
    const std::string body = requestBody();
    // A POST or PUT without a body still says so ("Content-Length: 0"): a server may
    // otherwise wait for a body or refuse the request for want of a length.
    if (!body.empty() || method == kPost || method == kPut) easy.setBody(body);
    // With mRetryTimes 3, a time-out followed by a 503 gives -4 and then 503, and the loop ends
    // there because any answer counts. If all three fail, the last failure's code is returned. A
    // cancellation stops further attempts.
    for (int32_t attempt = 0; attempt < mRetryTimes && result != kCancelled; ++attempt) {
      // A failed attempt may have received part of a body; it must not prefix the next one.
      buffer.clear();
      try {
        easy.perform();
        result = easy.responseCode();
        // Assigned only once an answer is complete, so a failed attempt never shows its partial
        // body to the caller.
        response = buffer;
        break;
      } catch (const QVCurlException& failure) {
        result = recordFailure(failure, kRequestFailurePrefix, true);
      }
    }
  } catch (const QVCurlException& failure) {
    // The library refused a setting before any attempt.
    result = recordFailure(failure, kRequestFailurePrefix, true);
  }
  return result;
}

long QVHttpRequest::upload(std::string& response, const ProgressFunction& progress) {
  if (mUrl.empty() || mFilePath.empty() || !QVPathUtil::isFileExist(mFilePath)) return -1;
  if (isCancelled()) return kCancelled;
  FileHandle file(std::fopen(mFilePath.c_str(), "rb"));
  if (!file) return -1;
  // The size of the file being read, not of whatever the path names a moment later.
  struct stat info;
  // fopen can succeed on a directory opened for reading, so the type is checked on the open
  // descriptor as well.
  if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  QVTimeTag tag;
  tag.start();
  long result = -2;
  try {
    QVCurlEasy easy;
    std::string buffer;
    QVCurlWriter::intoBuffer(easy, buffer);
    setTransferOptions(easy, mUrl);
    QVCurlProgress reports(progress, QVCurlProgress::UPLOAD, mCancellation);
    reports.attach(easy);
    QVCurlForm form(easy);
    // The form is given the open handle, not the path, so `file` is declared outside the try block
    // and stays open until the transfer is over.
    form.addFilePart(kUploadPartName, file.get(), static_cast<curl_off_t>(info.st_size),
                     mFileName);
    form.setAsBody();
    QVCurlHeaderList headers;
    setHeaderLines(easy, headers, kUploadHeaderLine);
    easy.perform();
    result = easy.responseCode();
    response = buffer;
    // Reached on an answer with any status, a 500 included; a failed transfer throws past it and
    // reports no time.
    tag.stop();
    QVCollector::collectUploadFileTime(tag, static_cast<long>(QVPathUtil::fileSize(mFilePath)),
                                       mFilePath);
  } catch (const QVCurlException& failure) {
    result = recordFailure(failure, kTransferFailurePrefix, false);
  }
  return result;
}

long QVHttpRequest::download(const ProgressFunction& progress) {
  QVTimeTag tag;
  tag.start();
  if (mUrl.empty() || mFilePath.empty()) return -1;
  if (isCancelled()) return kCancelled;
  // Opened before any traffic, so a destination that cannot be written costs no request.
  QVDownloadFile target(mFilePath);
  if (!target.isOpen()) return -1;
  long result = -2;
  try {
    std::string url = mUrl;
    // `redirects` counts those already followed. With kMaxRedirects at 30, the 31st request may
    // still be sent, but if it too is answered with a redirect, the exception is thrown and the
    // result is -2.
    for (int redirects = 0;; ++redirects) {
      std::string next;
      result = downloadOnce(url, target, progress, next);
      if (next.empty()) break;
      if (redirects == kMaxRedirects) throw QVCurlException(CURLE_TOO_MANY_REDIRECTS, "perform");
      // The redirect's own body has been written to the target; without this, the next answer
      // would be appended to it.
      if (!target.truncate()) throw QVCurlException(CURLE_WRITE_ERROR, "perform");
      url = next;
    }
    const int64_t received = target.size();
    // An answer such as 404 skips the commit and is returned as it is. A commit that fails turns a
    // 2xx into -2, because the caller would otherwise look for a file that is not there.
    if (isSuccessStatus(result) && !target.commit()) {
      result = -2;
      mErrorDesc = std::generic_category().message(errno);
      QVLog::getInstance(0)->getErrorLogStream()
          << kTransferFailurePrefix << "rename error: " << mErrorDesc;
    }
    tag.stop();
    QVCollector::collectDownloadFileTime(tag, static_cast<long>(received), mUrl);
  } catch (const QVCurlException& failure) {
    result = recordFailure(failure, kTransferFailurePrefix, false);
  }
  // An uncommitted temporary file goes with `target`.
  return result;
}

// Redirects are followed here rather than by the library, which would send every header
// line to wherever a redirect points.
long QVHttpRequest::downloadOnce(const std::string& url, QVDownloadFile& target,
                                 const ProgressFunction& progress, std::string& redirect) const {
  QVCurlEasy easy;
  QVCurlWriter::intoFile(easy, target.file());
  QVCurlHeaderList headers;
  // The comparison is with the request's own URL, not with the previous hop: on a chain from A to
  // B and back to A, the origin-only lines are left out for B and sent again to A.
  setHeaderLines(easy, headers, kDownloadHeaderLine, isSameOrigin(url, mUrl));
  setTransferOptions(easy, url);
  // The status is asked for at each call, since it becomes known only once the answer's header has
  // arrived. Capturing by reference is sound because the callback runs only inside easy.perform()
  // below.
  const ProgressFunction fileProgress = [&easy, &progress](double total, double now) {
    if (progress && !isRedirectStatus(easy.responseCode())) progress(total, now);
  };
  QVCurlProgress reports(fileProgress, QVCurlProgress::DOWNLOAD, mCancellation);
  reports.attach(easy);
  easy.perform();
  const long status = easy.responseCode();
  // A redirect status for which the handle has no address leaves `redirect` empty, which ends the
  // loop in download() with that status.
  if (isRedirectStatus(status)) redirect = easy.redirectUrl();
  return status;
}

// Codes without a case of their own give -2, among them the two that download() throws itself,
// CURLE_TOO_MANY_REDIRECTS and CURLE_WRITE_ERROR.
long QVHttpRequest::resultForCurlCode(int code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return -3;
    case CURLE_OPERATION_TIMEDOUT:
      return -4;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_LOGIN_DENIED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSH:
      return -5;
    case CURLE_AGAIN:
      return -6;
    // Only a cancellation ends a transfer from its progress callback.
    case CURLE_ABORTED_BY_CALLBACK:
      return kCancelled;
    default:
      return -2;
  }
}

bool QVHttpRequest::isHttpsUrl(const std::string& url) {
  return QVStringUtil::lowercaseString(url.substr(0, 8)) == "https://";
}

void QVHttpRequest::setTestOverrides(const TestOverrides& overrides) {
  std::lock_guard<std::mutex> lock(gTestOverridesMutex);
  gTestOverrides = overrides;
}

QVHttpRequest::TestOverrides QVHttpRequest::testOverrides() {
  std::lock_guard<std::mutex> lock(gTestOverridesMutex);
  return gTestOverrides;
}

void QVHttpRequest::setTransferOptions(QVCurlEasy& easy, const std::string& url) const {
  // One copy is taken for the whole setup, so both time-outs and the certificate file come from
  // the same set even if a test replaces them meanwhile.
  const TestOverrides overrides = testOverrides();
  easy.setOption(CURLOPT_URL, url);
  // What began authenticated stays so: a redirect from https to http would hand the
  // answer, or the destination file, to whoever can rewrite plain traffic. The redirects
  // a download follows itself are each a request of their own.
  if (isHttpsUrl(mUrl)) {
    easy.setOption(CURLOPT_PROTOCOLS_STR, std::string("https"));
    easy.setOption(CURLOPT_REDIR_PROTOCOLS_STR, std::string("https"));
  }
  if (overrides.connectTimeoutMs > 0) {
    easy.setOption(CURLOPT_CONNECTTIMEOUT_MS, overrides.connectTimeoutMs);
  } else {
    easy.setOption(CURLOPT_CONNECTTIMEOUT, static_cast<long>(mConnectTimeout));
  }
  // Overrides count in milliseconds, so tests can go below a second; mTimeout is in seconds. The
  // limit holds for one transfer: each REST attempt and each redirect of a download starts it
  // anew.
  if (overrides.timeoutMs > 0) {
    easy.setOption(CURLOPT_TIMEOUT_MS, overrides.timeoutMs);
  } else {
    easy.setOption(CURLOPT_TIMEOUT, static_cast<long>(mTimeout));
  }
  if (!overrides.caFile.empty()) easy.setOption(CURLOPT_CAINFO, overrides.caFile);
}

void QVHttpRequest::setHeaderLines(QVCurlEasy& easy, QVCurlHeaderList& list,
                                   const std::string& lastLine, bool toOrigin) const {
  synchronize(mHeaders, [&] {
    for (const std::string& line : mHeaders) {
      if (toOrigin || !isOriginOnlyLine(line)) list.add(line);
    }
  });
  if (!lastLine.empty()) list.add(lastLine);
  // libcurl keeps the pointer and does not copy the lines, which is why callers hold the list in
  // the same scope as the handle.
  if (!list.empty()) easy.setOption(CURLOPT_HTTPHEADER, list.get());
}

bool QVHttpRequest::isOriginOnlyLine(const std::string& line) const {
  // Cuts at the first colon or semicolon, so "Authorization: abc" and "Authorization;" both yield
  // "authorization". A line with neither is compared whole.
  const std::string name = QVStringUtil::lowercaseString(
      QVStringUtil::trimWhiteSpace(line.substr(0, line.find_first_of(":;"))));
  for (const std::string& originOnly : mOriginOnlyHeaders) {
    if (name == originOnly) return true;
  }
  return false;
}

std::string QVHttpRequest::requestBody() const {
  // An empty result means that there is nothing to send; performWithMethod() then sets a body only
  // for POST and PUT.
  if (!mBody.empty()) return mBody;
  if (mParams.empty()) return std::string();
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  writer.StartObject();
  synchronize(mParams, [&] {
    for (const auto& entry : mParams) {
      // The length is passed along, so a key containing a zero byte is not cut short.
      writer.Key(entry.first.c_str(), static_cast<rapidjson::SizeType>(entry.first.size()));
      // Every kind writes itself; null keeps the document whole should one ever not.
      if (!entry.second.write(&writer)) writer.Null();
    }
  });
  writer.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

long QVHttpRequest::recordFailure(const QVCurlException& failure, const char* functionPrefix,
                                  bool codeLine) {
  QVLog* log = QVLog::getInstance(0);
  if (codeLine) log->getErrorLogStream() << "Http error code: " << static_cast<int>(failure.code());
  // The library's own text only: it never holds a header line, a token or a body.
  log->getErrorLogStream() << functionPrefix << failure.function()
                           << " error: " << failure.errorText();
  // A cancelled transfer gets a fixed text in place of the library's wording about a callback, to
  // match its result of -7.
  mErrorDesc = failure.code() == CURLE_ABORTED_BY_CALLBACK ? "cancelled" : failure.errorText();
  return resultForCurlCode(failure.code());
}

}  // namespace quorvex

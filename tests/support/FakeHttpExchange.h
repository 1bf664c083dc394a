// The two halves of one exchange with FakeHttpServer: the answer a test scripts
// (FakeHttpAnswer) and the record of the request the server received (FakeHttpRecord).
// Plain values: copyable, no lock.
#ifndef QUORVEX_TESTS_FAKEHTTPEXCHANGE_H
#define QUORVEX_TESTS_FAKEHTTPEXCHANGE_H

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quorvex {
namespace test {

// What the fake server sends for one request. Build one with a factory, then adjust it:
//   FakeHttpAnswer::ok("{}", "application/json").delayed(std::chrono::seconds(3))
struct FakeHttpAnswer {
  enum class Framing {
    Length,          // Content-Length announces the body
    Chunked,         // chunked transfer encoding: no length announced
    CloseDelimited,  // neither: the body ends when the server closes the connection
  };

  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  // Further response header fields, e.g. {"Location", "/elsewhere"}.
  std::vector<std::pair<std::string, std::string>> headers;
  Framing framing = Framing::Length;
  // Wait before answering. Cut short when the server stops or the client goes away (the
  // answer is then not sent), so a delay longer than the client's time-out costs a test only
  // the client's time-out.
  std::chrono::milliseconds delay{0};
  // When >= 0, only this many body bytes are sent (a Length answer still announces all of
  // them); then the server closes the connection, or with `stallAtCut` keeps it open,
  // sending nothing, until the client goes away or the server stops.
  long cutAfter = -1;
  bool stallAtCut = false;
  // Close the connection without sending a single byte.
  bool drop = false;

  static FakeHttpAnswer ok(const std::string& body = "",
                           const std::string& contentType = "text/plain");
  static FakeHttpAnswer withStatus(int status, const std::string& body = "");
  static FakeHttpAnswer redirect(const std::string& location, int status = 302);
  static FakeHttpAnswer dropped();

  FakeHttpAnswer& header(const std::string& name, const std::string& value);
  FakeHttpAnswer& delayed(std::chrono::milliseconds wait);
  FakeHttpAnswer& chunked();
  FakeHttpAnswer& closeDelimited();
  FakeHttpAnswer& closeAfter(long bytes);
  FakeHttpAnswer& stallAfter(long bytes);
};

// One part of a multipart/form-data request body.
struct FakeHttpPart {
  std::vector<std::string> headerLines;  // as received, in order, without line ends
  std::string name;                      // from Content-Disposition
  bool hasFileName = false;
  std::string fileName;
  std::string contentType;  // empty when the part has none
  std::string content;      // exact bytes
};

// One request as the server received it.
struct FakeHttpRecord {
  std::string method;
  std::string target;  // the request line's target: path and query, still encoded
  std::string path;    // target before the first "?"
  std::string query;   // target after the first "?", without it; empty when there is none
  std::string version;
  // Every header line as received, in order, without the line end ("Name:value" stays
  // "Name:value"; no space is added or removed).
  std::vector<std::string> headerLines;
  // The body bytes exactly as received (chunk framing included, should the client chunk).
  std::string body;
  // The parts of a multipart/form-data body, in order; empty for any other body.
  std::vector<FakeHttpPart> parts;

  // The value of the first header line named `name` (any letter case), without the white
  // space around it; empty when there is none.
  std::string header(const std::string& name) const;
  bool hasHeader(const std::string& name) const;
  // The position of the first header line equal to `line`, or -1.
  int indexOfHeaderLine(const std::string& line) const;

  // Builds a record from the raw bytes of one request: the head (request line and header
  // lines, up to the blank line) followed by the body.
  static FakeHttpRecord parse(const std::string& raw);
};

}  // namespace test
}  // namespace quorvex

#endif  // QUORVEX_TESTS_FAKEHTTPEXCHANGE_H

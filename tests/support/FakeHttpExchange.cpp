/*
 * Builds the answers a test scripts and turns the raw bytes of a request into a record. Parsing
 * cuts at the first blank line, splits the head into lines, takes the request line apart, and
 * looks for parts only when the content type names multipart form data. Requests and parts share
 * the same line splitting and header lookup, so both follow the same rules on letter case and
 * white space. Input that lacks a piece leaves the matching field empty instead of failing.
 */
#include "FakeHttpExchange.h"

#include <algorithm>
#include <cctype>

namespace quorvex {
namespace test {

namespace {

const char kLineEnd[] = "\r\n";
const char kHeadEnd[] = "\r\n\r\n";

std::string lowercase(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF, which a plain char above 0x7F can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone ends here, so the search for the last character below always finds one.
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> splitLines(const std::string& block) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < block.size()) {
    size_t end = block.find(kLineEnd, start);
    if (end == std::string::npos) end = block.size();
    lines.push_back(block.substr(start, end - start));
    // Without a final line end this steps past the block and ends the loop: in "a\r\nb" the starts
    // are 0, 3 and 6, with size 4. A block that ends in a line end gets no extra empty line.
    start = end + 2;
  }
  return lines;
}

// The value of the first line named `name` (case-insensitive), trimmed.
std::string headerValue(const std::vector<std::string>& lines, const std::string& name) {
  const std::string wanted = lowercase(name);
  for (const std::string& line : lines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Only the first colon separates, so "Host: a:80" gives "a:80".
    if (lowercase(trim(line.substr(0, colon))) == wanted) return trim(line.substr(colon + 1));
  }
  return std::string();
}

// A parameter such as name="file" of a header value; `found` tells an empty one from none.
std::string headerParameter(const std::string& value, const std::string& parameter,
                            bool& found) {
  found = false;
  // The equals sign is part of the match, and the match is at the item's start, so asking for
  // "name" does not find filename="x".
  const std::string wanted = lowercase(parameter) + "=";
  size_t start = 0;
  while (start < value.size()) {
    size_t end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    const std::string item = trim(value.substr(start, end - start));
    if (lowercase(item.substr(0, wanted.size())) == wanted) {
      std::string text = item.substr(wanted.size());
      // The size test keeps a lone quote from counting as both the opening and the closing one. An
      // empty pair of quotes gives empty text with `found` set.
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
      }
      found = true;
      return text;
    }
    start = end + 1;
  }
  return std::string();
}

// Raw bytes without a blank line are taken as header lines only, with empty content.
FakeHttpPart parsePart(const std::string& raw) {
  FakeHttpPart part;
  const size_t headEnd = raw.find(kHeadEnd);
  const std::string head = headEnd == std::string::npos ? raw : raw.substr(0, headEnd);
  part.headerLines = splitLines(head);
  if (headEnd != std::string::npos) part.content = raw.substr(headEnd + 4);
  const std::string disposition = headerValue(part.headerLines, "Content-Disposition");
  bool found = false;
  part.name = headerParameter(disposition, "name", found);
  // Here the presence flag is kept, so an upload with an empty file name differs from a plain
  // field. For the name above it is dropped.
  part.fileName = headerParameter(disposition, "filename", part.hasFileName);
  part.contentType = headerValue(part.headerLines, "Content-Type");
  return part;
}

// Each part sits between "--boundary\r\n" and "\r\n--boundary"; the last delimiter has "--"
// appended.
std::vector<FakeHttpPart> parseMultipart(const std::string& body, const std::string& boundary) {
  std::vector<FakeHttpPart> parts;
  const std::string delimiter = "--" + boundary;
  size_t position = body.find(delimiter);
  while (position != std::string::npos) {
    const size_t afterDelimiter = position + delimiter.size();
    if (body.compare(afterDelimiter, 2, "--") == 0) break;
    const size_t start = afterDelimiter + 2;
    const size_t next = body.find(kLineEnd + delimiter, start);
    // A part with no delimiter after it is left out, and the parts before it are kept.
    if (next == std::string::npos) break;
    parts.push_back(parsePart(body.substr(start, next - start)));
    // Skips only the line end, so the delimiter that closed this part opens the next. With
    // boundary B, "--B\r\nX\r\n--B--" has its part at 5 and the line end at 6; the search goes on
    // at 8, where the trailing "--" stops it.
    position = next + 2;
  }
  return parts;
}

}  // namespace

FakeHttpAnswer FakeHttpAnswer::ok(const std::string& body, const std::string& contentType) {
  FakeHttpAnswer answer;
  answer.body = body;
  answer.contentType = contentType;
  return answer;
}

FakeHttpAnswer FakeHttpAnswer::withStatus(int status, const std::string& body) {
  FakeHttpAnswer answer;
  answer.status = status;
  answer.body = body;
  return answer;
}

FakeHttpAnswer FakeHttpAnswer::redirect(const std::string& location, int status) {
  FakeHttpAnswer answer;
  answer.status = status;
  answer.headers.emplace_back("Location", location);
  return answer;
}

FakeHttpAnswer FakeHttpAnswer::dropped() {
  FakeHttpAnswer answer;
  answer.drop = true;
  return answer;
}

// Appends without replacing, so a name given twice stays twice, in call order.
FakeHttpAnswer& FakeHttpAnswer::header(const std::string& name, const std::string& value) {
  headers.emplace_back(name, value);
  return *this;
}

FakeHttpAnswer& FakeHttpAnswer::delayed(std::chrono::milliseconds wait) {
  delay = wait;
  return *this;
}

FakeHttpAnswer& FakeHttpAnswer::chunked() {
  framing = Framing::Chunked;
  return *this;
}

FakeHttpAnswer& FakeHttpAnswer::closeDelimited() {
  framing = Framing::CloseDelimited;
  return *this;
}

// Shares its limit with stallAfter and clears the stall flag, so the last of the two calls
// decides.
FakeHttpAnswer& FakeHttpAnswer::closeAfter(long bytes) {
  cutAfter = bytes;
  stallAtCut = false;
  return *this;
}

FakeHttpAnswer& FakeHttpAnswer::stallAfter(long bytes) {
  cutAfter = bytes;
  stallAtCut = true;
  return *this;
}

// An absent header and one with an empty value look the same here; hasHeader tells them apart.
std::string FakeHttpRecord::header(const std::string& name) const {
  return headerValue(headerLines, name);
}

bool FakeHttpRecord::hasHeader(const std::string& name) const {
  const std::string wanted = lowercase(name);
  return std::any_of(headerLines.begin(), headerLines.end(), [&](const std::string& line) {
    const size_t colon = line.find(':');
    return colon != std::string::npos && lowercase(trim(line.substr(0, colon))) == wanted;
  });
}

// Compares the whole line byte for byte, letter case and spacing included, unlike the lookups by
// name.
int FakeHttpRecord::indexOfHeaderLine(const std::string& line) const {
  const auto found = std::find(headerLines.begin(), headerLines.end(), line);
  return found == headerLines.end() ? -1 : static_cast<int>(found - headerLines.begin());
}

FakeHttpRecord FakeHttpRecord::parse(const std::string& raw) {
  FakeHttpRecord record;
  const size_t headEnd = raw.find(kHeadEnd);
  const std::string head = headEnd == std::string::npos ? raw : raw.substr(0, headEnd);
  if (headEnd != std::string::npos) record.body = raw.substr(headEnd + 4);
  std::vector<std::string> lines = splitLines(head);
  if (lines.empty()) return record;

  const std::string& requestLine = lines.front();
  const size_t firstSpace = requestLine.find(' ');
  const size_t lastSpace = requestLine.rfind(' ');
  // With no space at all the whole line becomes the method, since substr accepts npos as its
  // length.
  record.method = requestLine.substr(0, firstSpace);
  // A single space makes both positions equal, and target and version stay empty. "GET /a?b=1
  // HTTP/1.1" has its spaces at 3 and 10, which gives the target "/a?b=1", then the path "/a" and
  // the query "b=1".
  if (firstSpace != std::string::npos && lastSpace > firstSpace) {
    record.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    record.version = requestLine.substr(lastSpace + 1);
  }
  const size_t question = record.target.find('?');
  record.path = record.target.substr(0, question);
  if (question != std::string::npos) record.query = record.target.substr(question + 1);
  record.headerLines.assign(lines.begin() + 1, lines.end());

  const std::string contentType = record.header("Content-Type");
  // Lowercase serves this comparison only. The boundary is read from the original text, because it
  // must match the body in its exact letter case.
  if (lowercase(contentType).rfind("multipart/form-data", 0) == 0) {
    bool found = false;
    const std::string boundary = headerParameter(contentType, "boundary", found);
    // An empty boundary would make every "--" in the body a delimiter.
    if (found && !boundary.empty()) record.parts = parseMultipart(record.body, boundary);
  }
  return record;
}

}  // namespace test
}  // namespace quorvex

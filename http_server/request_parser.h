// Parsing of one HTTP request held in a request buffer: the header lines, the target split
// into path and query, and the checks that decide whether the request is acceptable, still
// incomplete, or refused. Nothing is copied: every span points into the caller's buffer.
// http-parser's own header stays inside request_parser.cpp, within namespace http: it declares
// an `enum http_status`, which would clash with the status lines of response.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A non-owning view of bytes; data is null when the span was never set. No terminating NUL
// is implied.
struct StringSpan {
  const char* data = nullptr;
  uint32_t size = 0;

  bool empty() const { return size == 0; }
  std::string_view view() const { return {data, size}; }

  // First position where the bytes of text occur, or null; an empty text finds the start.
  const char* find(std::string_view text) const;
  // Same size and same bytes.
  bool equals(std::string_view text) const;
  // Same size, and every byte of the span, lower-cased (ASCII), equals the byte of lower.
  // lower must be given in lower case; it is not lower-cased itself.
  bool iequals(std::string_view lower) const;
};

struct HeaderSpan {
  StringSpan field;  // the header name as received (case kept)
  StringSpan value;  // the header value as http-parser delivers it
};

inline constexpr uint32_t kMaxHeaders = 100;

// Request methods by http-parser's numbering; other methods keep their number.
enum class RequestMethod : unsigned { get = 1, head = 2, post = 3 };

// The outcome of one parse. A default-constructed result is all zero, as a parse expects.
struct ParseRequestResult {
  uint32_t nparsed = 0;  // bytes that http-parser consumed, over every call
  HeaderSpan headers[kMaxHeaders];
  uint32_t header_count = 0;
  bool headers_complete = false;
  StringSpan url;                 // the request target exactly as received
  StringSpan path;                // path component of url; empty when the target has none
  StringSpan query;               // query component of url without the "?"; empty when absent
  bool last_was_value = false;    // the latest header callback delivered a value
  bool message_begun = false;     // http-parser reported the start of a message
  bool message_complete = false;  // the end of the first message was reached
  StringSpan body;                // the body bytes; no request handler reads them
  RequestMethod method{};
  unsigned http_major = 0;
  unsigned http_minor = 0;
  unsigned parser_error_number = 0;  // http-parser's error number, 0 when none
};

namespace http {

// Why a request was refused; none means acceptable so far (complete, or incomplete with
// room to grow in its buffer).
enum class ParseError {
  none,
  parser_error,          // http-parser found the bytes malformed
  too_many_headers,      // more than kMaxHeaders header lines
  folded_header,         // a header value continued on the next line (obsolete folding)
  upgrade,               // protocol upgrade or CONNECT requested
  not_all_parsed,        // http-parser stopped before the end of the bytes
  bad_version,           // not HTTP/1.0 or HTTP/1.1
  bad_url,               // the target is not a parseable URL
  bad_method,            // not GET, HEAD or POST
  path_not_absolute,     // the path does not begin with "/"
  path_has_dot_segment,  // the path has a ".." segment
  not_complete,          // the peer ended its sending before the message ended
  too_large,             // the buffer is full and the message has not ended
};

// An incremental request parser over one request buffer, which grows behind the bytes already
// parsed and never moves. Each call parses only the bytes that arrived since the last one, so a
// request costs the same however it is segmented; http-parser keeps its state in between.
// The checks run in this order: http-parser error (too many headers and folded lines
// included); then, when the header block ends: upgrade, version, URL, method, path; last the
// completeness (eof: the peer has ended its sending; buffer_full: the buffer has no room for
// more bytes). Parsing stops behind the first message (bytes of a pipelined second request
// are left alone). A refusal is final: later calls return it again.
class RequestParser {
 public:
  // result receives the outcome; it is reset to all zero here and must outlive the parser.
  explicit RequestParser(ParseRequestResult& result);
  ~RequestParser();

  RequestParser(const RequestParser&) = delete;
  RequestParser& operator=(const RequestParser&) = delete;

  // data is the start of the request buffer, length its used bytes (never fewer than at the
  // last call).
  ParseError parse(const char* data, uint32_t length, bool buffer_full, bool eof);

 private:
  struct State;
  State& state();

  ParseRequestResult& result_;
  ParseError error_ = ParseError::none;
  // http-parser's record and the callback set; their types stay inside request_parser.cpp.
  alignas(16) unsigned char state_[512];
};

// Parses the used bytes of a request buffer (data, length) at once, as one RequestParser call.
ParseError parse_request(const char* data, uint32_t length, bool buffer_full, bool eof,
                         ParseRequestResult& result);

// The text to log for a refusal, e.g. "invalid http version: 1.2".
std::string parse_error_message(ParseError error, const ParseRequestResult& result);

}  // namespace http

#include "request_parser.h"

#include <http_parser.h>

#include <cstdio>
#include <cstring>

const char* StringSpan::find(std::string_view text) const {
  if (text.size() > size) return nullptr;
  if (text.empty()) return data;
  for (uint32_t i = 0; i + text.size() <= size; ++i) {
    if (std::memcmp(data + i, text.data(), text.size()) == 0) return data + i;
  }
  return nullptr;
}

bool StringSpan::equals(std::string_view text) const {
  return size == text.size() && (size == 0 || std::memcmp(data, text.data(), size) == 0);
}

bool StringSpan::iequals(std::string_view lower) const {
  if (size != lower.size()) return false;
  for (uint32_t i = 0; i < size; ++i) {
    char c = data[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

namespace http {

static_assert(static_cast<unsigned>(RequestMethod::get) == HTTP_GET &&
              static_cast<unsigned>(RequestMethod::head) == HTTP_HEAD &&
              static_cast<unsigned>(RequestMethod::post) == HTTP_POST);

namespace {

// Wrapper around one http-parser record for requests; its callbacks fill the
// ParseRequestResult that the record's data designates.
class Parser {
 public:
  // Parses length bytes into result from a freshly initialised record; returns the number
  // of bytes consumed.
  uint32_t execute(const char* data, uint32_t length, ParseRequestResult& result);
  const http_parser& record() const { return parser_; }

 private:
  static int on_url(http_parser* parser, const char* at, size_t length);
  static int on_header_field(http_parser* parser, const char* at, size_t length);
  static int on_header_value(http_parser* parser, const char* at, size_t length);
  static int on_headers_complete(http_parser* parser);
  static int on_message_complete(http_parser* parser);

  http_parser parser_;
};

ParseRequestResult& result_of(http_parser* parser) {
  return *static_cast<ParseRequestResult*>(parser->data);
}

// A path is served only when it is absolute and has no ".." segment, so it can never
// name anything outside the root directory.
ParseError check_path(StringSpan path) {
  if (path.empty() || path.data[0] != '/') return ParseError::path_not_absolute;
  uint32_t segment_start = 1;
  for (uint32_t i = 1; i <= path.size; ++i) {
    if (i == path.size || path.data[i] == '/') {
      if (StringSpan{path.data + segment_start, i - segment_start}.equals("..")) {
        return ParseError::path_has_dot_segment;
      }
      segment_start = i + 1;
    }
  }
  return ParseError::none;
}

StringSpan url_field(const StringSpan& url, const http_parser_url& parts,
                     http_parser_url_fields field) {
  if (!(parts.field_set & (1u << field))) return {};
  return {url.data + parts.field_data[field].off, parts.field_data[field].len};
}

int Parser::on_url(http_parser* parser, const char* at, size_t length) {
  StringSpan& url = result_of(parser).url;
  if (!url.data) url.data = at;
  url.size += static_cast<uint32_t>(length);
  return 0;
}

// Within one parse over contiguous bytes http-parser delivers each name and each value in
// one piece, so every name starts a new header line.
int Parser::on_header_field(http_parser* parser, const char* at, size_t length) {
  ParseRequestResult& result = result_of(parser);
  if (result.header_count == kMaxHeaders) return 1;
  result.headers[result.header_count].field = {at, static_cast<uint32_t>(length)};
  ++result.header_count;
  result.last_was_value = false;
  return 0;
}

// A second value piece only comes from a folded line; its pieces are not adjacent, so no
// single span could hold the value.
int Parser::on_header_value(http_parser* parser, const char* at, size_t length) {
  ParseRequestResult& result = result_of(parser);
  if (result.last_was_value || result.header_count == 0) return 1;
  result.headers[result.header_count - 1].value = {at, static_cast<uint32_t>(length)};
  result.last_was_value = true;
  return 0;
}

int Parser::on_headers_complete(http_parser* parser) {
  result_of(parser).headers_complete = true;
  return 0;
}

// Pausing stops http-parser right behind the first message.
int Parser::on_message_complete(http_parser* parser) {
  result_of(parser).message_complete = true;
  http_parser_pause(parser, 1);
  return 0;
}

uint32_t Parser::execute(const char* data, uint32_t length, ParseRequestResult& result) {
  static const http_parser_settings settings = [] {
    http_parser_settings s;
    http_parser_settings_init(&s);
    s.on_url = &Parser::on_url;
    s.on_header_field = &Parser::on_header_field;
    s.on_header_value = &Parser::on_header_value;
    s.on_headers_complete = &Parser::on_headers_complete;
    s.on_message_complete = &Parser::on_message_complete;
    return s;
  }();
  http_parser_init(&parser_, HTTP_REQUEST);
  parser_.data = &result;
  return static_cast<uint32_t>(http_parser_execute(&parser_, &settings, data, length));
}

}  // namespace

ParseError parse_request(const char* data, uint32_t length, bool buffer_full, bool eof,
                         ParseRequestResult& result) {
  Parser parser;
  result.nparsed = parser.execute(data, length, result);
  const http_parser& record = parser.record();
  result.method = static_cast<RequestMethod>(record.method);
  result.http_major = record.http_major;
  result.http_minor = record.http_minor;
  result.parser_error_number = record.http_errno;

  // The pause behind the first message is ours, not an error.
  switch (static_cast<http_errno>(record.http_errno)) {
    case HPE_OK:
      break;
    case HPE_PAUSED:
      if (result.message_complete) break;
      return ParseError::parser_error;
    case HPE_CB_header_field:
      return ParseError::too_many_headers;
    case HPE_CB_header_value:
      return ParseError::folded_header;
    default:
      return ParseError::parser_error;
  }
  if (record.upgrade) return ParseError::upgrade;
  if (result.nparsed != length && !result.message_complete) return ParseError::not_all_parsed;

  if (result.headers_complete) {
    if (result.http_major != 1 || result.http_minor > 1) return ParseError::bad_version;

    http_parser_url parts;
    http_parser_url_init(&parts);
    if (http_parser_parse_url(result.url.data, result.url.size, 0, &parts) != 0) {
      return ParseError::bad_url;
    }
    result.path = url_field(result.url, parts, UF_PATH);
    result.query = url_field(result.url, parts, UF_QUERY);

    if (result.method != RequestMethod::get && result.method != RequestMethod::head &&
        result.method != RequestMethod::post) {
      return ParseError::bad_method;
    }
    ParseError path_error = check_path(result.path);
    if (path_error != ParseError::none) return path_error;
  }

  if (result.message_complete) return ParseError::none;
  if (eof) return ParseError::not_complete;
  if (buffer_full) return ParseError::too_large;
  return ParseError::none;
}

std::string parse_error_message(ParseError error, const ParseRequestResult& result) {
  switch (error) {
    case ParseError::none:
      return {};
    case ParseError::parser_error:
      return "invalid http request: " + std::to_string(result.parser_error_number);
    case ParseError::too_many_headers:
      return "too many headers";
    case ParseError::folded_header:
      return "folded header line";
    case ParseError::upgrade:
      return "not support http upgrade";
    case ParseError::not_all_parsed:
      return "invalid http request";
    case ParseError::bad_version:
      return "invalid http version: " + std::to_string(result.http_major) + "." +
             std::to_string(result.http_minor);
    case ParseError::bad_url: {
      char address[32];
      std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&result));
      return std::string("url invalid: ") + address;
    }
    case ParseError::bad_method:
      return "not support method: " + std::to_string(static_cast<unsigned>(result.method));
    case ParseError::path_not_absolute:
      return "http path must begin with /";
    case ParseError::path_has_dot_segment:
      return "http path can not have ../";
    case ParseError::not_complete:
      return "request not complete";
    case ParseError::too_large:
      return "request too large";
  }
  return {};
}

}  // namespace http

#include "request_parser.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "misc.h"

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
    if (lower_case(data[i]) != lower[i]) return false;
  }
  return true;
}

namespace http {

// http-parser's types and functions live in this namespace, away from the status lines of
// response.h (it declares an `enum http_status` of its own). Its own includes come first.
#include <http_parser.h>

static_assert(static_cast<unsigned>(RequestMethod::get) == HTTP_GET &&
              static_cast<unsigned>(RequestMethod::head) == HTTP_HEAD &&
              static_cast<unsigned>(RequestMethod::post) == HTTP_POST);

// The callback set of one parse: ten callables in the order of http-parser's settings. The
// data callables receive the piece and its length; all return 0 to go on, anything else stops
// the parse with http-parser's error for that callback. An empty one is never registered.
struct ParserCallbacks {
  using Notify = std::function<int()>;
  using Data = std::function<int(const char*, unsigned int)>;
  Notify on_message_begin;
  Data on_url;
  Data on_status;
  Data on_header_field;
  Data on_header_value;
  Notify on_headers_complete;
  Data on_body;
  Notify on_message_complete;
  Notify on_chunk_header;
  Notify on_chunk_complete;
};

// One http-parser record for requests. Its static members are the callbacks handed to
// http-parser: each finds the callback set through the record's data and calls the matching
// callable (an empty one raises std::bad_function_call).
class Parser {
 public:
  Parser() { http_parser_init(&parser_, HTTP_REQUEST); }

  http_parser& record() { return parser_; }

  static int on_message_begin(http_parser* parser) { return callbacks(parser).on_message_begin(); }
  static int on_url(http_parser* parser, const char* at, size_t length) {
    return callbacks(parser).on_url(at, static_cast<unsigned int>(length));
  }
  static int on_status(http_parser* parser, const char* at, size_t length) {
    return callbacks(parser).on_status(at, static_cast<unsigned int>(length));
  }
  static int on_header_field(http_parser* parser, const char* at, size_t length) {
    return callbacks(parser).on_header_field(at, static_cast<unsigned int>(length));
  }
  static int on_header_value(http_parser* parser, const char* at, size_t length) {
    return callbacks(parser).on_header_value(at, static_cast<unsigned int>(length));
  }
  static int on_headers_complete(http_parser* parser) {
    return callbacks(parser).on_headers_complete();
  }
  static int on_body(http_parser* parser, const char* at, size_t length) {
    return callbacks(parser).on_body(at, static_cast<unsigned int>(length));
  }
  static int on_message_complete(http_parser* parser) {
    return callbacks(parser).on_message_complete();
  }
  static int on_chunk_header(http_parser* parser) { return callbacks(parser).on_chunk_header(); }
  static int on_chunk_complete(http_parser* parser) {
    return callbacks(parser).on_chunk_complete();
  }

 private:
  static ParserCallbacks& callbacks(http_parser* parser) {
    return *static_cast<ParserCallbacks*>(parser->data);
  }

  http_parser parser_;
};

namespace {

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

// A piece of a span that grows over several callbacks: the first piece gives the start.
void extend(StringSpan& span, const char* at, unsigned int length) {
  if (!span.data) span.data = at;
  span.size += length;
}

// The piece continues span directly: the buffer is contiguous, so the pieces of one name or
// value that two reads deliver lie one behind the other.
bool continues(const StringSpan& span, const char* at) {
  return span.data != nullptr && at == span.data + span.size;
}

// The checks of a complete header block, in their order; path and query are set once the URL
// parses.
ParseError check_header_block(const http_parser& record, ParseRequestResult& result) {
  if (record.upgrade) return ParseError::upgrade;
  if (record.http_major != 1 || record.http_minor > 1) return ParseError::bad_version;
  http_parser_url parts;
  http_parser_url_init(&parts);
  if (http_parser_parse_url(result.url.data, result.url.size, 0, &parts) != 0) {
    return ParseError::bad_url;
  }
  result.path = url_field(result.url, parts, UF_PATH);
  result.query = url_field(result.url, parts, UF_QUERY);
  const auto method = static_cast<RequestMethod>(record.method);
  if (method != RequestMethod::get && method != RequestMethod::head &&
      method != RequestMethod::post) {
    return ParseError::bad_method;
  }
  return check_path(result.path);
}

const http_parser_settings& request_settings() {
  static const http_parser_settings settings = [] {
    http_parser_settings s;
    http_parser_settings_init(&s);
    s.on_message_begin = &Parser::on_message_begin;
    s.on_url = &Parser::on_url;
    s.on_header_field = &Parser::on_header_field;
    s.on_header_value = &Parser::on_header_value;
    s.on_headers_complete = &Parser::on_headers_complete;
    s.on_body = &Parser::on_body;
    s.on_message_complete = &Parser::on_message_complete;
    return s;
  }();
  return settings;
}

}  // namespace

// What http-parser needs between two calls, and what the callbacks keep beyond the result.
// A piece that ends where the current call's bytes end may go on in the next call; a refusal
// waits for the piece's last byte, so it does not depend on how the bytes were segmented.
struct RequestParser::State {
  explicit State(ParseRequestResult& result);

  bool ends_inside(const char* at, unsigned int length) const { return at + length < end; }

  ParseRequestResult& result;
  Parser parser;
  http_parser& record = parser.record();
  ParserCallbacks callbacks;
  const char* end = nullptr;  // end of the bytes of the current call
  bool extra_header = false;  // a name beyond kMaxHeaders is being received
  StringSpan folded;          // a folded value line being received
  ParseError header_block_error = ParseError::none;
};

// The seven callables of a request parse, bound to the result. The end of the message pauses
// the parser, which stops it right behind the first message.
RequestParser::State::State(ParseRequestResult& parsed) : result(parsed) {
  record.data = &callbacks;
  callbacks.on_message_begin = [this] {
    result.message_begun = true;
    return 0;
  };
  callbacks.on_url = [this](const char* at, unsigned int length) {
    extend(result.url, at, length);
    return 0;
  };
  callbacks.on_header_field = [this](const char* at, unsigned int length) {
    const bool same_name = !result.last_was_value;
    result.last_was_value = false;
    if (same_name && extra_header) return ends_inside(at, length) ? 1 : 0;
    if (same_name && result.header_count > 0 &&
        continues(result.headers[result.header_count - 1].field, at)) {
      result.headers[result.header_count - 1].field.size += length;
      return 0;
    }
    if (result.header_count == kMaxHeaders) {
      extra_header = true;
      return ends_inside(at, length) ? 1 : 0;
    }
    result.headers[result.header_count].field = {at, length};
    ++result.header_count;
    return 0;
  };
  // A value piece that does not continue the value comes from a folded line; no single span
  // could hold that value.
  callbacks.on_header_value = [this](const char* at, unsigned int length) {
    if (result.header_count == 0) return 1;
    StringSpan& value = result.headers[result.header_count - 1].value;
    const bool more = result.last_was_value;
    result.last_was_value = true;
    if (more && folded.data) {
      extend(folded, at, length);
      return ends_inside(at, length) ? 1 : 0;
    }
    if (!more) {
      value = {at, length};
    } else if (continues(value, at)) {
      value.size += length;
    } else {
      folded = {at, length};
      return ends_inside(at, length) ? 1 : 0;
    }
    return 0;
  };
  callbacks.on_headers_complete = [this] {
    result.headers_complete = true;
    header_block_error = check_header_block(record, result);
    return header_block_error == ParseError::none ? 0 : -1;
  };
  callbacks.on_body = [this](const char* at, unsigned int length) {
    extend(result.body, at, length);
    return 0;
  };
  callbacks.on_message_complete = [this] {
    result.message_complete = true;
    http_parser_pause(&record, 1);
    return 0;
  };
}

RequestParser::RequestParser(ParseRequestResult& result) : result_(result) {
  static_assert(sizeof(State) <= sizeof state_ && alignof(State) <= alignof(RequestParser));
  result_ = ParseRequestResult();
  new (state_) State(result_);
}

RequestParser::~RequestParser() { state().~State(); }

RequestParser::State& RequestParser::state() {
  return *std::launder(reinterpret_cast<State*>(state_));
}

ParseError RequestParser::parse(const char* data, uint32_t length, bool buffer_full, bool eof) {
  if (error_ != ParseError::none) return error_;
  State& s = state();
  if (!result_.message_complete && length > result_.nparsed) {
    const uint32_t fresh = length - result_.nparsed;
    s.end = data + length;
    const auto consumed = static_cast<uint32_t>(
        http_parser_execute(&s.record, &request_settings(), data + result_.nparsed, fresh));
    result_.nparsed += consumed;
    result_.method = static_cast<RequestMethod>(s.record.method);
    result_.http_major = s.record.http_major;
    result_.http_minor = s.record.http_minor;
    result_.parser_error_number = s.record.http_errno;
    // The pause behind the first message is ours, not an error.
    switch (static_cast<http_errno>(s.record.http_errno)) {
      case HPE_OK:
        if (consumed != fresh) error_ = ParseError::not_all_parsed;
        break;
      case HPE_PAUSED:
        if (!result_.message_complete) error_ = ParseError::parser_error;
        break;
      case HPE_CB_header_field:
        error_ = ParseError::too_many_headers;
        break;
      case HPE_CB_header_value:
        error_ = ParseError::folded_header;
        break;
      case HPE_CB_headers_complete:
        error_ = s.header_block_error;
        break;
      default:
        error_ = ParseError::parser_error;
        break;
    }
    if (error_ != ParseError::none) return error_;
  }
  if (result_.message_complete) return ParseError::none;
  if (eof) return error_ = ParseError::not_complete;
  if (buffer_full) return error_ = ParseError::too_large;
  return ParseError::none;
}

ParseError parse_request(const char* data, uint32_t length, bool buffer_full, bool eof,
                         ParseRequestResult& result) {
  RequestParser parser(result);
  return parser.parse(data, length, buffer_full, eof);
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

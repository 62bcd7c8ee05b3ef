// The texts of every answer: status lines, the HTML error pages, content types, and the
// builders of the header blocks. Builders write into any sink with
// `bool append(const char* text)` that stores nothing when a piece does not fit (the pooled
// Buffer does so); each returns false at the first piece that does not fit, and the caller
// then gives up the whole answer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "byte_range.h"

namespace http_status {
inline constexpr const char* ok = "HTTP/1.1 200 OK\r\n";
inline constexpr const char* partial_content = "HTTP/1.1 206 Partial content\r\n";
inline constexpr const char* bad_request = "HTTP/1.1 400 Bad Request\r\n";
inline constexpr const char* not_found = "HTTP/1.1 404 Not Found\r\n";
inline constexpr const char* range_not_satisfiable =
    "HTTP/1.1 416 Requested Range Not Satisfiable\r\n";
inline constexpr const char* not_implemented = "HTTP/1.1 501 Not Implemented\r\n";
}  // namespace http_status

// Bodies of the error answers, sent as content_type::text_html.
namespace error_page {
inline constexpr const char* bad_request =
    "<html><head><title>Bad Request</title></head><body><h1>400 Bad Request</h1></body></html>";
inline constexpr const char* not_found =
    "<html><head><title>Not Found</title></head><body><h1>404 Not Found</h1></body></html>";
inline constexpr const char* range_not_satisfiable =
    "<html><head><title>Requested Range Not Satisfiable</title></head><body><h1>416 Requested "
    "Range Not Satisfiable</h1></body></html>";
inline constexpr const char* not_implemented =
    "<html><head><title>Not Implemented</title></head><body><h1>501 Not "
    "Implemented</h1></body></html>";
}  // namespace error_page

namespace content_type {
inline constexpr const char* video_mp4 = "video/mp4";
inline constexpr const char* image_any = "image/*";
// Logs carry request text from clients; served as plain text, none of it can run as a page.
inline constexpr const char* text_plain = "text/plain";
inline constexpr const char* text_html = "text/html";
inline constexpr const char* any = "*/*";
}  // namespace content_type

inline constexpr const char* kMultipartBoundary = "kvw_1234567890";
inline constexpr const char* kMultipartType = "multipart/byteranges;boundary=kvw_1234567890";

// Type of a served file by the last four characters of its path, in any letter case:
// ".mp4", ".jpg", ".log"; anything else "*/*".
const char* content_type_for(std::string_view path);

// A short text formatted without allocation.
struct ShortText {
  char text[64];
};
ShortText decimal_text(uint64_t number);
// "Content-Range:  bytes first-last/size\r\n" of a single-range answer.
ShortText content_range_line(const ByteRange& range, uint32_t file_size);
// "first-last/size" of a multipart part header.
ShortText part_range_text(const ByteRange& range, uint32_t file_size);

// Byte length of the multipart body sent for ranges: every part header and its bytes, then
// the closing boundary.
uint64_t multipart_content_length(const char* content_type, uint32_t file_size,
                                  const std::vector<ByteRange>& ranges);

template <class Sink>
bool append_connection_close(Sink& out) {
  return out.append("Connection: close\r\n");
}

template <class Sink>
bool append_content_type(Sink& out, const char* type) {
  return out.append("Content-Type: ") && out.append(type) && out.append("\r\n");
}

template <class Sink>
bool append_content_length(Sink& out, uint64_t length) {
  return out.append("Content-Length: ") && out.append(decimal_text(length).text) &&
         out.append("\r\n");
}

// Status line and header lines of a page answer up to and including the empty line; the
// Content-Length is body_length. extra_line, when given, is one whole header line ending in
// "\r\n". A HEAD answer sends this alone.
template <class Sink>
bool build_response_header(Sink& out, const char* status_line, const char* type,
                           uint64_t body_length, const char* extra_line = nullptr) {
  return out.append(status_line) && append_connection_close(out) &&
         append_content_type(out, type) && append_content_length(out, body_length) &&
         (!extra_line || out.append(extra_line)) && out.append("\r\n");
}

// A whole page answer: the header block, then the body.
template <class Sink>
bool build_response(Sink& out, const char* status_line, const char* type, const char* body,
                    const char* extra_line = nullptr) {
  return build_response_header(out, status_line, type, std::strlen(body), extra_line) &&
         out.append(body);
}

// Header block of a file answer: 200 with the whole file when ranges is empty, 206 with a
// Content-Range line for one range, 206 multipart for several. ranges must be normalised.
template <class Sink>
bool build_get_file_response_header(Sink& out, const char* type, uint32_t file_size,
                                    const std::vector<ByteRange>& ranges) {
  if (!out.append(ranges.empty() ? http_status::ok : http_status::partial_content) ||
      !append_connection_close(out)) {
    return false;
  }
  if (ranges.size() >= 2) {
    if (!append_content_type(out, kMultipartType) ||
        !append_content_length(out, multipart_content_length(type, file_size, ranges))) {
      return false;
    }
  } else if (ranges.empty()) {
    if (!append_content_type(out, type) || !append_content_length(out, file_size)) return false;
  } else {
    if (!append_content_type(out, type) || !append_content_length(out, range_length(ranges[0])) ||
        !out.append(content_range_line(ranges[0], file_size).text)) {
      return false;
    }
  }
  return out.append("\r\n");
}

// The header of one multipart part, sent before that range's bytes.
template <class Sink>
bool build_multipart_part_header(Sink& out, const char* type, const ByteRange& range,
                                 uint32_t file_size) {
  return out.append("\r\n--") && out.append(kMultipartBoundary) && out.append("\r\n") &&
         append_content_type(out, type) && out.append("Content-Range: ") && out.append("bytes ") &&
         out.append(part_range_text(range, file_size).text) && out.append("\r\n") &&
         out.append("\r\n");
}

// The closing boundary behind the last part.
template <class Sink>
bool build_multipart_end(Sink& out) {
  return out.append("\r\n--") && out.append(kMultipartBoundary) && out.append("--\r\n");
}

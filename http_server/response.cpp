/*
 * Picks a content type by path ending and formats numbers and byte ranges into fixed 64-byte texts
 * returned by value. The multipart length comes from a dry run: the body's builders write into a
 * counting sink, and range sizes are added without reading the file.
 */
#include "response.h"

#include <cinttypes>
#include <cstdio>

namespace {

// A sink that stores nothing and counts what would be sent.
struct LengthCounter {
  uint64_t length = 0;
  bool append(const char* text) {
    length += std::strlen(text);
    // Refusing no piece keeps the builders' && chains running to the end, so every piece is
    // counted.
    return true;
  }
};

}  // namespace

const char* content_type_for(std::string_view path) {
  // Without this check, size() - 4 would wrap around for a shorter path.
  if (path.size() < 4) return content_type::any;
  StringSpan ending{path.data() + path.size() - 4, 4};
  if (ending.iequals(".mp4")) return content_type::video_mp4;
  if (ending.iequals(".jpg")) return content_type::image_any;
  if (ending.iequals(".log")) return content_type::text_plain;
  return content_type::any;
}

ShortText decimal_text(uint64_t number) {
  ShortText out;
  std::snprintf(out.text, sizeof out.text, "%" PRIu64, number);
  return out;
}

ShortText content_range_line(const ByteRange& range, uint32_t file_size) {
  ShortText out;
  // Longest case: 22 characters of prefix, three 10-digit numbers, two separators and "\r\n" make
  // 56, plus the terminator 57 of 64.
  std::snprintf(out.text, sizeof out.text,
                "Content-Range:  bytes %" PRIu32 "-%" PRIu32 "/%" PRIu32 "\r\n", range.first,
                range.last, file_size);
  return out;
}

ShortText part_range_text(const ByteRange& range, uint32_t file_size) {
  ShortText out;
  std::snprintf(out.text, sizeof out.text, "%" PRIu32 "-%" PRIu32 "/%" PRIu32, range.first,
                range.last, file_size);
  return out;
}

// Counted from the same builders that send the body, so the two cannot differ.
uint64_t multipart_content_length(const char* content_type, uint32_t file_size,
                                  const std::vector<ByteRange>& ranges) {
  LengthCounter counter;
  for (const ByteRange& range : ranges) {
    build_multipart_part_header(counter, content_type, range, file_size);
    counter.length += range_length(range);
  }
  // Adds 4 + 14 + 4 = 22 bytes.
  build_multipart_end(counter);
  return counter.length;
}

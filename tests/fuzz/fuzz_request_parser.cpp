// The request parser over any bytes, as a request Buffer holds them: every span it returns
// lies inside the bytes, the path and query lie inside the target, at most 100 headers are
// stored, and an accepted complete request has a served method, version and a path without
// a ".." segment.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "request_parser.h"

namespace {

bool inside(const StringSpan& span, const char* begin, const char* end) {
  if (span.data == nullptr) return span.size == 0;
  return span.data >= begin && span.data <= end && span.size <= static_cast<size_t>(end - span.data);
}

bool within(const StringSpan& part, const StringSpan& whole) {
  if (part.data == nullptr || part.size == 0) return true;
  return part.data >= whole.data && part.data + part.size <= whole.data + whole.size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  // The first byte chooses the flags the caller passes; the rest is the Buffer. A copy of
  // exactly its size lets ASan see any read past the end.
  const bool eof = data[0] & 1;
  const bool buffer_full = data[0] & 2;
  std::vector<char> buffer(data + 1, data + size);
  const char* begin = buffer.data();
  const char* end = begin + buffer.size();

  ParseRequestResult result;
  const http::ParseError error = http::parse_request(
      begin, static_cast<uint32_t>(buffer.size()), buffer_full, eof, result);

  FUZZ_CHECK(result.nparsed <= buffer.size());
  FUZZ_CHECK(result.header_count <= kMaxHeaders);
  FUZZ_CHECK(inside(result.url, begin, end));
  FUZZ_CHECK(inside(result.path, begin, end) && within(result.path, result.url));
  FUZZ_CHECK(inside(result.query, begin, end) && within(result.query, result.url));
  for (uint32_t i = 0; i < result.header_count; ++i) {
    FUZZ_CHECK(inside(result.headers[i].field, begin, end));
    FUZZ_CHECK(inside(result.headers[i].value, begin, end));
  }
  FUZZ_CHECK(!http::parse_error_message(error, result).empty() == (error != http::ParseError::none));

  if (error == http::ParseError::none && result.message_complete) {
    FUZZ_CHECK(result.headers_complete);
    FUZZ_CHECK(result.method == RequestMethod::get || result.method == RequestMethod::head ||
               result.method == RequestMethod::post);
    FUZZ_CHECK(result.http_major == 1 && result.http_minor <= 1);
    FUZZ_CHECK(!result.path.empty() && result.path.data[0] == '/');
    FUZZ_CHECK(result.path.find("/../") == nullptr && !result.path.equals("/.."));
    FUZZ_CHECK(result.path.size < 3 ||
               !(StringSpan{result.path.data + result.path.size - 3, 3}.equals("/..")));
  }
  if (error == http::ParseError::none && eof) FUZZ_CHECK(result.message_complete);
  return 0;
}

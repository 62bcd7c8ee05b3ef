// The request parser over any bytes, as a request Buffer holds them: every span it returns
// lies inside the bytes, the path and query lie inside the target, at most 100 headers are
// stored, and an accepted complete request has a served method, version and a path without
// a ".." segment. The same bytes fed in random segments through the incremental parser give
// the outcome of the single parse, and for an accepted request the same result.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "request_parser.h"

namespace {

bool inside(const StringSpan& span, const char* begin, const char* end)
{
    if (span.data == nullptr)
        return span.size == 0;
    return span.data >= begin && span.data <= end && span.size <= static_cast<size_t>(end - span.data);
}

bool within(const StringSpan& part, const StringSpan& whole)
{
    if (part.data == nullptr || part.size == 0)
        return true;
    return part.data >= whole.data && part.data + part.size <= whole.data + whole.size;
}

bool same_span(const StringSpan& a, const StringSpan& b)
{
    return a.size == b.size && (a.size == 0 || a.data == b.data);
}

// Feeds the bytes in segments whose lengths a small generator seeded by seed draws (1 to 64
// bytes, sometimes one byte at a time), as reads would deliver them; the flags apply to the
// last call only. Stops at the first refusal, as the session does.
http::ParseError parse_in_segments(const char* begin, uint32_t size, uint8_t seed, bool buffer_full, bool eof,
                                   ParseRequestResult& result)
{
    http::RequestParser parser(result);
    uint32_t state = 0x9E3779B9u ^ seed;
    uint32_t length = 0;
    http::ParseError error = http::ParseError::none;
    while (length < size && error == http::ParseError::none) {
        state = state * 1664525u + 1013904223u;
        const uint32_t step = (seed & 1) ? 1 : 1 + (state >> 26);
        length = std::min(size, length + step);
        const bool last = length == size;
        error = parser.parse(begin, length, last && buffer_full, last && eof);
    }
    return error;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 65536)
        return 0;
    // The first byte chooses the flags the caller passes, the second the segmentation; the rest
    // is the Buffer. A copy of exactly its size lets ASan see any read past the end.
    const bool eof = data[0] & 1;
    const bool buffer_full = data[0] & 2;
    const uint8_t seed = data[1];
    std::vector<char> buffer(data + 2, data + size);
    const char* begin = buffer.data();
    const char* end = begin + buffer.size();

    ParseRequestResult result;
    const http::ParseError error =
        http::parse_request(begin, static_cast<uint32_t>(buffer.size()), buffer_full, eof, result);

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
        FUZZ_CHECK(result.path.size < 3 || !(StringSpan{result.path.data + result.path.size - 3, 3}.equals("/..")));
    }
    if (error == http::ParseError::none && eof)
        FUZZ_CHECK(result.message_complete);

    ParseRequestResult pieces;
    const http::ParseError pieces_error =
        parse_in_segments(begin, static_cast<uint32_t>(buffer.size()), seed, buffer_full, eof, pieces);
    FUZZ_CHECK(pieces_error == error);
    if (error == http::ParseError::none) {
        FUZZ_CHECK(pieces.nparsed == result.nparsed);
        FUZZ_CHECK(pieces.header_count == result.header_count);
        for (uint32_t i = 0; i < result.header_count; ++i) {
            FUZZ_CHECK(same_span(pieces.headers[i].field, result.headers[i].field));
            FUZZ_CHECK(same_span(pieces.headers[i].value, result.headers[i].value));
        }
        FUZZ_CHECK(pieces.headers_complete == result.headers_complete);
        FUZZ_CHECK(same_span(pieces.url, result.url));
        FUZZ_CHECK(same_span(pieces.path, result.path));
        FUZZ_CHECK(same_span(pieces.query, result.query));
        FUZZ_CHECK(pieces.message_begun == result.message_begun);
        FUZZ_CHECK(pieces.message_complete == result.message_complete);
        FUZZ_CHECK(same_span(pieces.body, result.body));
        FUZZ_CHECK(pieces.method == result.method && pieces.http_major == result.http_major &&
                   pieces.http_minor == result.http_minor);
    }
    return 0;
}

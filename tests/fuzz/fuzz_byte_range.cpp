// A Range header value and a file size, through the range parser, the check against the size
// and the response builders: accepted ranges are normalised into the file, and the
// Content-Length of the header block equals the bytes the body builders produce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "byte_range.h"
#include "fuzz_check.h"
#include "response.h"

namespace {

// A sink like the pooled Buffer: a piece that does not fit is not stored and reports false.
struct Sink {
    explicit Sink(size_t room) : capacity(room) {}
    bool append(const char* text)
    {
        const size_t n = std::strlen(text);
        if (bytes.size() + n > capacity)
            return false;
        bytes += text;
        return true;
    }
    size_t capacity;
    std::string bytes;
};

uint64_t announced_length(const std::string& header)
{
    const std::string key = "\r\nContent-Length: ";
    const size_t at = header.find(key);
    FUZZ_CHECK(at != std::string::npos);
    return std::strtoull(header.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t file_size;
    std::memcpy(&file_size, data, 4);
    // The value as it lies in the request Buffer, in a copy of its own size.
    std::vector<char> value(data + 4, data + size);
    std::vector<ByteRange> ranges;
    if (!parse_range_header({value.data(), static_cast<uint32_t>(value.size())}, ranges))
        return 0;
    FUZZ_CHECK(value.size() >= 1 && value.size() <= 126);
    FUZZ_CHECK(ranges.size() <= 63);
    if (!ranges_satisfiable(ranges, file_size))
        return 0;
    for (const ByteRange& range : ranges) {
        FUZZ_CHECK(range.first <= range.last && range.last < file_size);
    }

    const char* type = content_type::video_mp4;
    Sink header(16384);
    if (!build_get_file_response_header(header, type, file_size, ranges))
        return 0;
    FUZZ_CHECK(header.bytes.size() >= 4 && header.bytes.compare(header.bytes.size() - 4, 4, "\r\n\r\n") == 0);
    uint64_t body = 0;
    if (ranges.empty()) {
        body = file_size;
    } else if (ranges.size() == 1) {
        body = range_length(ranges[0]);
        FUZZ_CHECK(header.bytes.find(content_range_line(ranges[0], file_size).text) != std::string::npos);
    } else {
        for (const ByteRange& range : ranges) {
            Sink part(1024);
            FUZZ_CHECK(build_multipart_part_header(part, type, range, file_size));
            body += part.bytes.size() + range_length(range);
        }
        Sink end(64);
        FUZZ_CHECK(build_multipart_end(end));
        body += end.bytes.size();
    }
    FUZZ_CHECK(announced_length(header.bytes) == body);
    return 0;
}

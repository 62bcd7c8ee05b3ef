// Byte ranges of a Range request header: parsing the header value and checking the ranges
// against the size of the file being served.
#pragma once

#include <cstdint>
#include <vector>

#include "request_parser.h"

// One range, both bounds inclusive. A bound that the request left out is kRangeUnset:
// "a-" gives {a, kRangeUnset}, "-n" (the last n bytes) gives {kRangeUnset, n}.
struct ByteRange {
  uint32_t first;
  uint32_t last;
};

inline constexpr uint32_t kRangeUnset = 0xFFFFFFFF;

// Parses a Range header value such as "bytes=0-99,-500" and appends one ByteRange per item,
// in the order given. Returns false when the value is malformed (the ranges appended so far
// are then meaningless). Numbers are plain decimal digits; one too large for 32 bits is held
// as 0xFFFFFFFE, which lies past the end of every file that can be served.
bool parse_range_header(StringSpan value, std::vector<ByteRange>& ranges);

// Checks one range against the file size and narrows it in place to first <= last < size.
// Returns false when no byte of it lies in the file.
bool normalize_range(ByteRange& range, uint32_t file_size);

// Normalises every range in place; false when any one is unsatisfiable. Ranges that overlap
// each other are dropped (the array is emptied), so the whole file is sent once instead of
// some bytes many times over.
bool ranges_satisfiable(std::vector<ByteRange>& ranges, uint32_t file_size);

// Number of bytes of a normalised range.
inline uint32_t range_length(const ByteRange& range) { return range.last - range.first + 1; }

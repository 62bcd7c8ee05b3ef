#include "byte_range.h"

#include "misc.h"

namespace {

constexpr uint32_t kMaxValueLength = 126;
constexpr uint64_t kBeyondAnyFile = 0xFFFFFFFE;

// Reads the decimal digits at text[pos..end) into number, holding values above
// kBeyondAnyFile at that value. Returns false when there is no digit at pos.
bool read_number(const char* text, uint32_t& pos, uint32_t end, uint32_t& number) {
  if (pos == end || text[pos] < '0' || text[pos] > '9') return false;
  uint64_t value = 0;
  for (; pos < end && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
    if (value > kBeyondAnyFile) value = kBeyondAnyFile + 1;
  }
  number = static_cast<uint32_t>(value > kBeyondAnyFile ? kBeyondAnyFile : value);
  return true;
}

bool overlap(const ByteRange& a, const ByteRange& b) {
  return a.first <= b.last && b.first <= a.last;
}

}  // namespace

bool parse_range_header(StringSpan value, std::vector<ByteRange>& ranges) {
  if (value.size < 1 || value.size > kMaxValueLength) return false;

  // The value without its spaces, ending in ",", so that every item ends in a comma.
  char text[kMaxValueLength + 2];
  uint32_t length = 0;
  for (uint32_t i = 0; i < value.size; ++i) {
    if (value.data[i] != ' ') text[length++] = value.data[i];
  }
  if (length == 0) return false;
  if (text[length - 1] != ',') text[length++] = ',';
  text[length] = '\0';

  constexpr uint32_t kUnitLength = 6;
  if (!starts_with_icase(text, "bytes=")) return false;

  for (uint32_t pos = kUnitLength; pos < length;) {
    uint32_t end = pos;
    while (text[end] != ',') ++end;

    ByteRange range{kRangeUnset, kRangeUnset};
    if (text[pos] == '-') {
      ++pos;
      read_number(text, pos, end, range.last);
    } else {
      if (!read_number(text, pos, end, range.first)) return false;
      if (pos < end && text[pos] == '-') {
        ++pos;
        read_number(text, pos, end, range.last);
      }
    }
    // Anything behind the numbers of an item is ignored.
    if (range.first == kRangeUnset && range.last == kRangeUnset) return false;
    ranges.push_back(range);
    pos = end + 1;
  }
  return true;
}

bool normalize_range(ByteRange& range, uint32_t file_size) {
  if (file_size == 0) return false;
  if (range.first == kRangeUnset) {
    uint32_t suffix = range.last;
    if (suffix == 0) return false;
    range.first = suffix < file_size ? file_size - suffix : 0;
    range.last = file_size - 1;
    return true;
  }
  if (range.first >= file_size || range.first > range.last) return false;
  if (range.last >= file_size) range.last = file_size - 1;
  return true;
}

bool ranges_satisfiable(std::vector<ByteRange>& ranges, uint32_t file_size) {
  for (ByteRange& range : ranges) {
    if (!normalize_range(range, file_size)) return false;
  }
  // Disjoint ranges inside the file never add up to more than the file.
  for (size_t i = 0; i < ranges.size(); ++i) {
    for (size_t j = i + 1; j < ranges.size(); ++j) {
      if (overlap(ranges[i], ranges[j])) {
        ranges.clear();
        return true;
      }
    }
  }
  return true;
}

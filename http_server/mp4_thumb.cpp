#include "mp4_thumb.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

int thumb_seq = 0;

namespace {

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// One box found by the walk: where its payload starts and where it ends (never past its
// parent).
struct Box {
  uint64_t payload;
  uint64_t end;
};

uint64_t big_endian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Looks for the first box of type among the boxes laid end to end in [begin, end). A box is
// looked at only when bytes follow its 8-byte header inside the range. A size of 0, a size
// smaller than the box header, or one that reaches past end ends the walk of this level;
// a size of 1 announces the 64-bit size behind the type.
bool find_box(std::FILE* file, uint64_t begin, uint64_t end, const char* type, Box& box) {
  for (uint64_t pos = begin; pos + 8 < end;) {
    unsigned char header[16];
    if (fseeko(file, static_cast<off_t>(pos), SEEK_SET) != 0) return false;
    size_t got = std::fread(header, 1, sizeof header, file);
    if (got < 8) return false;
    uint64_t size = big_endian(header, 4);
    uint64_t header_size = 8;
    if (size == 1) {
      if (got < 16) return false;
      size = big_endian(header + 8, 8);
      header_size = 16;
    }
    if (size == 0 || size < header_size) return false;
    uint64_t room = end - pos;
    if (std::memcmp(header + 4, type, 4) == 0) {
      box = {pos + header_size, size < room ? pos + size : end};
      return true;
    }
    if (size > room) return false;
    pos += size;
  }
  return false;
}

bool file_exists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

bool ends_with_icase(const std::string& text, std::string_view lower) {
  return text.size() >= lower.size() &&
         StringSpan{text.data() + text.size() - lower.size(), static_cast<uint32_t>(lower.size())}
             .iequals(lower);
}

}  // namespace

int read_cust_box(const std::string& path, CustArea& area, size_t& bytes_read) {
  bytes_read = 0;
  File file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return -1;
  if (fseeko(file.get(), 0, SEEK_END) != 0) return -1;
  off_t file_size = ftello(file.get());
  if (file_size < 0) return -1;

  Box moov, udta, cust;
  if (!find_box(file.get(), 0, static_cast<uint64_t>(file_size), "moov", moov) ||
      !find_box(file.get(), moov.payload, moov.end, "udta", udta) ||
      !find_box(file.get(), udta.payload, udta.end, "CUST", cust)) {
    return -1;
  }
  if (fseeko(file.get(), static_cast<off_t>(cust.payload), SEEK_SET) != 0) return -1;
  bytes_read = std::fread(area.data(), 1, area.size(), file.get());
  return 0;
}

std::string make_thumbnail(const std::string& root_dir, const std::string& recording) {
  const std::string placeholder = root_dir + "/tmp/thumb/corrupted_file.jpg";
  CustArea area;
  size_t bytes_read = 0;
  if (read_cust_box(recording, area, bytes_read) != 0) return placeholder;

  thumb_seq = thumb_seq >= 0 && thumb_seq < kThumbSlots - 1 ? thumb_seq + 1 : 0;
  char name[32];
  std::snprintf(name, sizeof name, "/tmp/thumb/%02d.jpg", thumb_seq);
  const std::string slot = root_dir + name;

  size_t stored_length = area[2] | static_cast<size_t>(area[3]) << 8;
  size_t available = bytes_read > kCustJpegOffset ? bytes_read - kCustJpegOffset : 0;
  size_t jpeg_length = std::min(stored_length, available);
  if (save_file(slot, area.data() + kCustJpegOffset, jpeg_length) != 0) return placeholder;
  return slot;
}

std::string apply_thumbnail_rules(const std::string& root_dir, const std::string& mapped_path,
                                  StringSpan query) {
  if (query.iequals("fmt=thumb")) {
    bool recording =
        ends_with_icase(mapped_path, "aa.mp4") || ends_with_icase(mapped_path, "ab.mp4");
    if (recording && file_exists(mapped_path)) return make_thumbnail(root_dir, mapped_path);
    return mapped_path;
  }
  size_t picture = mapped_path.find("AT.JPG");
  if (picture == std::string::npos || file_exists(mapped_path)) return mapped_path;
  std::string recording = mapped_path;
  recording.replace(picture, 6, "AA.MP4");
  if (file_exists(recording)) return make_thumbnail(root_dir, recording);
  return recording;
}

#include "mp4_thumb.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "file_open.h"

int thumb_seq = 0;

namespace {

// One box found by the walk: where its payload starts and where it ends (never past its
// parent).
struct Box {
  uint64_t payload;
  uint64_t end;
};

// The open recording and how many more box headers the walk may read in it.
struct Walk {
  int fd;
  int boxes_left;
};

uint64_t big_endian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
  return value;
}

// Reads up to len bytes at offset; the count read, short only at the end of the file.
size_t read_at(int fd, unsigned char* data, size_t len, uint64_t offset) {
  size_t done = 0;
  while (done < len) {
    const ssize_t n = ::pread(fd, data + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Looks for the first box of type among the boxes laid end to end in [begin, end). A box is
// looked at only when bytes follow its 8-byte header inside the range. A size of 0, a size
// smaller than the box header, or one that reaches past end ends the walk of this level;
// a size of 1 announces the 64-bit size behind the type. Each header read counts against
// the walk's bound; the bound reached ends the walk.
bool find_box(Walk& walk, uint64_t begin, uint64_t end, const char* type, Box& box) {
  for (uint64_t pos = begin; pos + 8 < end;) {
    if (walk.boxes_left == 0) return false;
    --walk.boxes_left;
    unsigned char header[16];
    const size_t got = read_at(walk.fd, header, sizeof header, pos);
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

bool ends_with_icase(const std::string& text, std::string_view lower) {
  return text.size() >= lower.size() &&
         StringSpan{text.data() + text.size() - lower.size(), static_cast<uint32_t>(lower.size())}
             .iequals(lower);
}

}  // namespace

int read_cust_box(const std::string& path, CustArea& area, size_t& bytes_read) {
  bytes_read = 0;
  struct stat status;
  Walk walk{open_file(path, FileAccess::read, status), kMaxBoxesVisited};
  if (walk.fd < 0) return -1;
  const uint64_t file_size = static_cast<uint64_t>(status.st_size);
  Box moov, udta, cust;
  const bool found = find_box(walk, 0, file_size, "moov", moov) &&
                     find_box(walk, moov.payload, moov.end, "udta", udta) &&
                     find_box(walk, udta.payload, udta.end, "CUST", cust);
  if (found) bytes_read = read_at(walk.fd, area.data(), area.size(), cust.payload);
  ::close(walk.fd);
  return found ? 0 : -1;
}

int save_file(const std::string& path, const void* data, size_t len) {
  const int fd = replace_file(path, data, len);
  if (fd < 0) return -1;
  ::close(fd);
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
    if (recording && regular_file_exists(mapped_path)) {
      return make_thumbnail(root_dir, mapped_path);
    }
    return mapped_path;
  }
  size_t picture = mapped_path.find("AT.JPG");
  if (picture == std::string::npos || regular_file_exists(mapped_path)) return mapped_path;
  std::string recording = mapped_path;
  recording.replace(picture, 6, "AA.MP4");
  if (regular_file_exists(recording)) return make_thumbnail(root_dir, recording);
  return recording;
}

// Answer building belongs to the session's log unit.
#define VANTA_LOG_UNIT "session.cpp"

#include "reply.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "log.h"
#include "response.h"
#include "send_throttle.h"

namespace {

// File bytes of one sendfile piece when no throttle applies.
constexpr uint32_t kLargePiece = 16u * 1024 * 1024;

Piece fail() { return Piece{Piece::Kind::fail, BufferHolder()}; }

Piece last(BufferHolder buffer) { return Piece{Piece::Kind::last, std::move(buffer)}; }

Piece write(BufferHolder buffer) { return Piece{Piece::Kind::write, std::move(buffer)}; }

}  // namespace

// Logs a failure under the name of taker, the method that needed the buffer. The holder may be
// empty, so callers test it before use.
BufferHolder take_buffer(BufferPool& pool, const char* taker) {
  BufferHolder buffer = pool.get();
  if (!buffer) LOG_AS(LOG_WARN, taker, "out of memory");
  return buffer;
}

// Closes the descriptor held so far and takes over fd; a negative value means none. Passing the
// held descriptor again would close it and keep its dead number.
void Reply::FileDescriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Reply::Reply(BufferPool& pool, bool throttled) : pool_(pool), throttled_(throttled) {}

void Reply::close_file() { file_.reset(); }

BufferHolder Reply::build_response(const char* status_line, const char* type, const char* body,
                                   const char* extra_line, bool header_only) {
  BufferHolder buffer = take_buffer(pool_, __func__);
  if (!buffer) return buffer;
  const bool built =
      header_only ? build_response_header(*buffer, status_line, type, std::strlen(body), extra_line)
                  : ::build_response(*buffer, status_line, type, body, extra_line);
  if (!built) {
    LOG(LOG_WARN, "buffer full, impossible");
    buffer.reset();
  }
  return buffer;
}

BufferHolder Reply::build_get_file_response_header(const FileAnswer& answer) {
  BufferHolder buffer = take_buffer(pool_, __func__);
  if (!buffer) return buffer;
  if (!::build_get_file_response_header(*buffer, answer.type, answer.size, answer.ranges)) {
    LOG(LOG_WARN, "buffer full, impossible");
    buffer.reset();
  }
  return buffer;
}

Piece Reply::page(const char* status_line, const char* page, bool head, const char* extra_line) {
  return last(build_response(status_line, content_type::text_html, page, extra_line, head));
}

Piece Reply::file_header(const FileAnswer& answer) {
  return last(build_get_file_response_header(answer));
}

Piece Reply::file(FileAnswer answer, int fd) {
  answer_ = std::move(answer);
  BufferHolder buffer = build_get_file_response_header(answer_);
  if (!buffer) {
    ::close(fd);
    return fail();
  }
  if (answer_.size == 0) {
    ::close(fd);
    return last(std::move(buffer));
  }
  file_.reset(fd);
  if (answer_.ranges.size() <= 1) {
    const ByteRange range =
        answer_.ranges.empty() ? ByteRange{0, answer_.size - 1} : answer_.ranges.front();
    offset_ = static_cast<off_t>(range.first);
    left_ = range_length(range);
  }
  return fill(std::move(buffer));
}

Piece Reply::next(BufferHolder buffer) {
  buffer->clear();
  return fill(std::move(buffer));
}

Piece Reply::fill(BufferHolder buffer) {
  const bool multipart = answer_.ranges.size() >= 2;
  for (;;) {
    if (left_ > 0 && !answer_.through_buffer) {
      // Straight from the file: under a throttle one Buffer's length at a time.
      const uint32_t count = std::min(left_, throttled_ ? buffer->free_space() : kLargePiece);
      Piece piece = write(std::move(buffer));
      piece.file = file_.get();
      piece.offset = offset_;
      piece.count = count;
      offset_ += count;
      left_ -= count;
      if (left_ == 0 && !multipart) piece.kind = Piece::Kind::last;
      return piece;
    }
    if (left_ > 0) {
      const uint32_t want = std::min(buffer->free_space(), left_);
      if (want == 0) return write(std::move(buffer));
      const std::optional<uint32_t> n = read_file(*buffer, want);
      if (!n) return fail();
      offset_ += *n;
      left_ -= *n;
      // A short read ends the answer: the file became shorter than its size.
      if (*n < want) return last(std::move(buffer));
      if (left_ > 0) return write(std::move(buffer));
    }
    if (!multipart || ended_) return last(std::move(buffer));
    if (!append_next_part(*buffer)) {
      if (buffer->length_ > 0) return write(std::move(buffer));
      LOG(LOG_WARN, "buffer full, impossible");
      return fail();
    }
  }
}

bool Reply::append_next_part(Buffer& buffer) {
  const uint32_t length = buffer.length_;
  if (next_part_ == answer_.ranges.size()) {
    if (!build_multipart_end(buffer)) {
      buffer.length_ = length;
      return false;
    }
    ended_ = true;
    return true;
  }
  const ByteRange& range = answer_.ranges[next_part_];
  if (!build_multipart_part_header(buffer, answer_.type, range, answer_.size)) {
    buffer.length_ = length;
    return false;
  }
  offset_ = static_cast<off_t>(range.first);
  left_ = range_length(range);
  ++next_part_;
  return true;
}

std::optional<uint32_t> Reply::read_file(Buffer& buffer, uint32_t want) {
  const ssize_t n = fread_log(buffer.data_ + buffer.length_, 1, want, offset_);
  if (n < 0) {
    LOG(LOG_WARN, "fread failed");
    return std::nullopt;
  }
  buffer.length_ += static_cast<uint32_t>(n);
  return static_cast<uint32_t>(n);
}

ssize_t Reply::fread_log(void* destination, size_t size, size_t count, off_t offset) {
  const int64_t start = steady_now_ns();
  ssize_t n;
  do {
    n = ::pread(file_.get(), destination, size * count, offset);
  } while (n < 0 && errno == EINTR);
  const int64_t elapsed_ms = (steady_now_ns() - start) / 1000000;
  const size_t items = n > 0 ? static_cast<size_t>(n) / size : 0;
  const int level = items == count ? LOG_DEBUG : LOG_WARN;
  // Called once per Buffer: the line is formatted only when it will be written.
  if (g_log_level > level) return n;
  char message[128];
  std::snprintf(message, sizeof message, "fread(%zu,%zu), return %zu, time(ms): %zu", size, count,
                items, static_cast<size_t>(elapsed_ms));
  LOG(level, message);
  return n;
}

// Answer building belongs to the session's log unit.
#define VANTA_LOG_UNIT "session.cpp"

#include "reply.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "log.h"
#include "response.h"
#include "send_throttle.h"

namespace {

// File bytes of one sendfile piece when no throttle applies.
constexpr uint32_t kLargePiece = 16u * 1024 * 1024;

Piece fail() { return Piece{Piece::Kind::fail, BufferHolder()}; }

Piece last(BufferHolder buffer) { return Piece{Piece::Kind::last, std::move(buffer)}; }

Piece write(BufferHolder buffer, Continuation next) {
  return Piece{Piece::Kind::write, std::move(buffer), next};
}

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

// With both counters at 0, a further async_sendfile announces no file bytes and ends with
// Continuation::finish.
void Reply::file_ended() {
  piece_file_ = 0;
  left_ = 0;
}

void Reply::close_file() {
  file_.reset();
  send_file_.reset();
}

BufferHolder Reply::build_response(const char* status_line, const char* type, const char* body,
                                   const char* extra_line, bool header_only) {
  BufferHolder buffer = take_buffer(pool_, __func__);
  if (!buffer) return buffer;
  // The header-only form gets the length of the body without its bytes. The leading :: is needed
  // because the method of the same name hides the free function.
  const bool built =
      header_only
          ? build_response_header(*buffer, status_line, type, std::strlen(body), extra_line)
          : ::build_response(*buffer, status_line, type, body, extra_line);
  if (!built) {
    LOG(LOG_WARN, "buffer full, impossible");
    buffer.reset();
  }
  return buffer;
}

// file_size_ and ranges_ must be set before this call. content_type_ is kept because each
// multipart part header repeats it.
BufferHolder Reply::build_get_file_response_header(const std::string& path) {
  BufferHolder buffer = take_buffer(pool_, __func__);
  if (!buffer) return buffer;
  content_type_ = content_type_for(path);
  if (!::build_get_file_response_header(*buffer, content_type_, file_size_, ranges_)) {
    LOG(LOG_WARN, "buffer full, impossible");
    buffer.reset();
  }
  return buffer;
}

Piece Reply::page(const char* status_line, const char* page, bool head,
                  const char* extra_line) {
  return last(build_response(status_line, content_type::text_html, page, extra_line, head));
}

Piece Reply::file_header(const std::string& path) {
  return last(build_get_file_response_header(path));
}

Piece Reply::file(const std::string& path, int fd, bool pooled) {
  return handle_get_file_request(path, fd, pooled);
}

// Takes ownership of fd: every path closes it or hands it to send_file_ or file_. At most one
// range of an unpooled file goes out by sendfile; pooled files and multipart answers are read into
// the buffer through file_.
Piece Reply::handle_get_file_request(const std::string& path, int fd, bool pooled) {
  BufferHolder buffer = build_get_file_response_header(path);
  if (!buffer) {
    ::close(fd);
    return fail();
  }
  // An empty file has no last byte, so the whole-file range below could not be formed; the header
  // alone is the answer.
  if (file_size_ == 0) {
    ::close(fd);
    return last(std::move(buffer));
  }
  // Ranges include both ends: without a requested range, a file of 1000 bytes gives 0 to 999.
  const ByteRange range = ranges_.size() == 1 ? ranges_.front() : ByteRange{0, file_size_ - 1};
  if (!pooled && ranges_.size() <= 1) {
    send_file_.reset(fd);
    file_offset_ = static_cast<off_t>(range.first);
    left_ = range_length(range);
    return async_sendfile(std::move(buffer));
  }
  file_.reset(::fdopen(fd, "rb"));
  // When fdopen fails, the descriptor still belongs to this method and must be closed here.
  if (!file_) {
    ::close(fd);
    LOG(LOG_WARN, "file not found: ", path);
    return page(http_status::not_found, error_page::not_found, false);
  }
  if (ranges_.size() >= 2) {
    // The next part is always the last element; each sent part is removed from the end.
    std::reverse(ranges_.begin(), ranges_.end());
    return async_send_multipart_head(std::move(buffer));
  }
  if (range.first != 0 && std::fseek(file_.get(), static_cast<long>(range.first), SEEK_SET) != 0) {
    LOG(LOG_WARN, "fseek failed");
    return fail();
  }
  return async_send_part_file(std::move(buffer), range_length(range));
}

// Announces the next file bytes in piece_file_ and takes them off left_ at once. Without
// throttling, 40 MiB go out as 16, 16 and 8 MiB, the last with Continuation::finish. When
// throttled, a piece is no larger than the free space of the buffer, which is smaller in the first
// piece because the response header is already in it.
Piece Reply::async_sendfile(BufferHolder buffer) {
  const uint32_t limit = throttled_ ? buffer->free_space() : kLargePiece;
  piece_file_ = std::min(left_, limit);
  left_ -= piece_file_;
  return write(std::move(buffer), left_ == 0 ? Continuation::finish : Continuation::sendfile);
}

// Appends file bytes behind what the buffer already holds, so a header and the first bytes share
// one piece. With 10000 bytes left and 4096 free each time, the chunks are 4096, 4096 and 1808,
// the third marked last. No value means that nothing was left to read or the read failed.
std::optional<Reply::Chunk> Reply::fill_from_file(Buffer& buffer, uint32_t left,
                                                  const char* sender) {
  if (left == 0) {
    LOG_AS(LOG_WARN, sender, "oops, left_read_length: ", left);
    return std::nullopt;
  }
  std::FILE* file = file_.get();
  const uint32_t want = std::min(buffer.free_space(), left);
  const uint32_t n = static_cast<uint32_t>(fread_log(buffer.data_ + buffer.length_, 1, want, file));
  if (std::ferror(file)) {
    LOG_AS(LOG_WARN, sender, "fread failed");
    return std::nullopt;
  }
  buffer.length_ += n;
  // A short read ends the part as the end of the file does: the file became shorter.
  return Chunk{n, std::feof(file) || n == left || n < want};
}

Piece Reply::async_send_part_file(BufferHolder buffer, uint32_t left) {
  const std::optional<Chunk> chunk = fill_from_file(*buffer, left, __func__);
  if (!chunk) return fail();
  if (chunk->last) return last(std::move(buffer));
  // next passes left_ back in once this piece is done, so it must be stored before returning.
  left_ = left - chunk->bytes;
  return write(std::move(buffer), Continuation::part_file);
}

// Adds the header of the next part, or the closing boundary once ranges_ is empty. On the first
// call the buffer already holds the response header.
Piece Reply::async_send_multipart_head(BufferHolder buffer) {
  if (ranges_.empty()) {
    if (!build_multipart_end(*buffer)) {
      LOG(LOG_WARN, "buffer full, impossible");
      return fail();
    }
    return last(std::move(buffer));
  }
  const ByteRange range = ranges_.back();
  if (!build_multipart_part_header(*buffer, content_type_, range, file_size_)) {
    LOG(LOG_WARN, "buffer full, impossible");
    return fail();
  }
  // The range is remembered because the seek and the first read of the part happen only in next,
  // after its header has been sent.
  part_ = range;
  return write(std::move(buffer), Continuation::multipart_head);
}

Piece Reply::async_send_multipart_body(BufferHolder buffer, uint32_t left) {
  const std::optional<Chunk> chunk = fill_from_file(*buffer, left, __func__);
  if (!chunk) return fail();
  // The end of a part is not the end of the answer: another part or the closing boundary follows,
  // so this is a write and not a last piece.
  if (chunk->last) return write(std::move(buffer), Continuation::multipart_next);
  left_ = left - chunk->bytes;
  return write(std::move(buffer), Continuation::multipart_body);
}

// Continues after a sent piece, reusing its buffer; done is the continuation that piece carried.
// Two ranges run through multipart_head, multipart_body as often as needed and multipart_next,
// then the same again, and end with the closing boundary.
Piece Reply::next(BufferHolder buffer, Continuation done) {
  buffer->clear();
  switch (done) {
    case Continuation::finish:
      break;
    case Continuation::part_file:
      return async_send_part_file(std::move(buffer), left_);
    case Continuation::multipart_head:
      // Each part is positioned on its own, since the ranges need not adjoin one another.
      if (std::fseek(file_.get(), static_cast<long>(part_.first), SEEK_SET) != 0) {
        // Logged in the name of the continuation that the step once was.
        LOG_AS(LOG_WARN, "operator()", "fseek failed");
        return fail();
      }
      return async_send_multipart_body(std::move(buffer), range_length(part_));
    case Continuation::multipart_body:
      return async_send_multipart_body(std::move(buffer), left_);
    case Continuation::multipart_next:
      // The part is removed only now that it is sent, so ranges_.back() is the following one, or
      // ranges_ is empty and the closing boundary is due.
      ranges_.pop_back();
      return async_send_multipart_head(std::move(buffer));
    case Continuation::sendfile:
      return async_sendfile(std::move(buffer));
  }
  return fail();
}

// fill_from_file passes a size of 1, so the returned item count is a number of bytes.
size_t Reply::fread_log(void* destination, size_t size, size_t count, std::FILE* file) {
  const int64_t start = steady_now_ns();
  const size_t items = std::fread(destination, size, count, file);
  const int64_t elapsed_ms = (steady_now_ns() - start) / 1000000;
  // Any short count is logged as a warning, including one caused by the end of the file.
  const int level = items == count ? LOG_DEBUG : LOG_WARN;
  // Called once per chunk: the line is formatted only when it will be written.
  if (g_log_level > level) return items;
  // Four numbers of up to 20 digits and 29 fixed characters make at most 109, so the text fits.
  char message[128];
  std::snprintf(message, sizeof message, "fread(%zu,%zu), return %zu, time(ms): %zu", size,
                count, items, static_cast<size_t>(elapsed_ms));
  LOG(level, message);
  return items;
}

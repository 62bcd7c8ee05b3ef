#include "session.h"

#include <asio/system_error.hpp>
#include <asio/write.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "config.h"
#include "log.h"
#include "mp4_thumb.h"
#include "response.h"
#include "server.h"

namespace {

constexpr std::chrono::seconds kRequestDeadline(30);

// Largest size the 32-bit data model serves; a bigger file is refused as a 32-bit file-status
// query refuses it.
constexpr off_t kMaxServedSize = 0x7FFFFFFF;

}  // namespace

Session::Session(Server* server)
    : server_(server),
      io_service_(server->io_service()),
      socket_(io_service_),
      read_timer_(io_service_),
      send_timer_(io_service_),
      max_speed_(config()->max_speed_) {}

Session::~Session() { LOG(LOG_DEBUG, ""); }

Config* Session::config() const { return server_->config(); }

void Session::start() {
  closed_ = false;
  const asio::ip::tcp::endpoint peer = socket_.remote_endpoint(error_);
  const asio::ip::tcp::endpoint local = socket_.local_endpoint(error_);
  local_connection_ = peer.address().is_loopback() && local.address().is_loopback();
  LOG(LOG_DEBUG, "new session: ", peer.address().to_string(), ":",
      static_cast<unsigned>(peer.port()));
  read_request();
}

void Session::stop() {
  if (closed_) return;
  closed_ = true;
  read_timer_.cancel();
  send_timer_.cancel();
  asio::error_code error;
  socket_.close(error);
  if (error) throw asio::system_error(error, "close");
}

void Session::on_error() {
  if (closed_) return;
  LOG(LOG_INFO, "close connection");
  closed_ = true;
  asio::error_code error;
  socket_.close(error);
  if (error) throw asio::system_error(error, "close");
  read_timer_.cancel();
  send_timer_.cancel();
  server_->remove_session(shared_from_this());
}

void Session::on_finished() {
  LOG(LOG_INFO, "response finished");
  on_error();
}

void Session::read_request() {
  std::shared_ptr<Session> self = shared_from_this();
  read_timer_.expires_after(kRequestDeadline);
  read_timer_.async_wait([self](const asio::error_code& error) {
    if (error) return;
    LOG(LOG_WARN, "too long time to recv a full request data");
    self->on_error();
  });
  BufferHolder buffer = take_buffer(__func__);
  if (!buffer) {
    on_error();
    return;
  }
  do_read(std::move(buffer));
}

void Session::do_read(BufferHolder buffer) {
  if (closed_) return;
  std::shared_ptr<Session> self = shared_from_this();
  // A shared holder keeps the handler copyable; the Buffer returns to the pool when the
  // handler is destroyed, run or not.
  auto holder = std::make_shared<BufferHolder>(std::move(buffer));
  const asio::mutable_buffer space = (*holder)->writable();
  socket_.async_read_some(space, [self, holder](const asio::error_code& error, std::size_t n) {
    if (self->closed_) return;
    BufferHolder buffer = std::move(*holder);
    if (n > 0 && !error) {
      buffer->length_ += static_cast<uint32_t>(n);
      self->handle_request(std::move(buffer), false);
    } else if (n == 0 && error == asio::error::eof) {
      self->handle_request(std::move(buffer), true);
    } else {
      LOG(LOG_WARN, "async_read: ", error.message());
      self->on_error();
    }
  });
}

void Session::handle_request(BufferHolder buffer, bool eof) {
  if (buffer->length_ == 0) {
    LOG(LOG_WARN, "parse request failed: request->length_ is 0");
    on_error();
    return;
  }
  ParseRequestResult result;
  if (!parse_request(*buffer, eof, result)) {
    LOG(LOG_WARN, "parse request failed");
    on_error();
    return;
  }
  if (!result.message_complete) {
    LOG(LOG_INFO, "request not complete, keep recv");
    do_read(std::move(buffer));
    return;
  }
  LOG(LOG_INFO, "http request info:");
  LOG(LOG_INFO, "url: ", result.url.view());
  for (uint32_t i = 0; i < result.header_count; ++i) {
    const HeaderSpan& header = result.headers[i];
    LOG(LOG_INFO, "header: ", header.field.view(), ":", header.value.view());
  }
  handle_full_request(std::move(buffer), result);
}

bool Session::parse_request(const Buffer& buffer, bool eof, ParseRequestResult& result) {
  const http::ParseError error =
      http::parse_request(buffer.data_, buffer.length_, buffer.is_full(), eof, result);
  if (error == http::ParseError::none) return true;
  if (error == http::ParseError::too_many_headers) {
    // The line of the header callback, followed by the parser's error for that callback.
    LOG_AS(LOG_WARN, "operator()", http::parse_error_message(error, result));
    LOG(LOG_WARN, "invalid http request: ", result.parser_error_number);
    return false;
  }
  LOG(LOG_WARN, http::parse_error_message(error, result));
  // An unparseable target ends the session here, before the caller's own line.
  if (error == http::ParseError::bad_url) on_error();
  return false;
}

// request is held until the handler returns: the spans of result point into it.
void Session::handle_full_request([[maybe_unused]] BufferHolder request,
                                  const ParseRequestResult& result) {
  LOG(LOG_DEBUG, "");
  read_timer_.cancel();
  switch (result.method) {
    case RequestMethod::get:
      handle_get_request(result);
      break;
    case RequestMethod::head:
      handle_head_request(result);
      break;
    case RequestMethod::post:
      handle_post_request();
      break;
    default:
      LOG(LOG_FATAL, "never happen");
      throw std::logic_error("never happen");
  }
}

std::string Session::map_request_path(const ParseRequestResult& result) const {
  if (result.path.equals("/__command__")) {
    if (result.query.equals("log")) return current_log_path();
    return std::string();
  }
  return config()->root_dir + std::string(result.path.view());
}

void Session::handle_get_request(const ParseRequestResult& result) {
  std::string path = map_request_path(result);
  if (path.empty()) {
    LOG(LOG_WARN, "not support the request command", result.url.view());
    answer_page(http_status::not_implemented, error_page::not_implemented, false);
    return;
  }
  serve_path(result, std::move(path), __func__, false);
}

void Session::handle_head_request(const ParseRequestResult& result) {
  serve_path(result, config()->root_dir + std::string(result.path.view()), __func__, true);
}

void Session::handle_post_request() {
  answer_page(http_status::not_implemented, error_page::not_implemented, false);
}

void Session::serve_path(const ParseRequestResult& result, std::string path,
                         const char* handler, bool head) {
  path = apply_thumbnail_rules(config()->root_dir, path, result.query);

  struct stat status;
  int status_error = ::stat(path.c_str(), &status) == 0 ? 0 : errno;
  if (status_error == 0 && status.st_size > kMaxServedSize) status_error = EOVERFLOW;
  if (status_error != 0) {
    LOG_AS(LOG_WARN, handler, "can not find: ", path, ", error", std::strerror(status_error));
    answer_page(http_status::not_found, error_page::not_found, head);
    return;
  }
  if (S_ISDIR(status.st_mode)) {
    LOG_AS(LOG_WARN, handler, "do not support dir list");
    answer_page(http_status::not_implemented, error_page::not_implemented, head);
    return;
  }
  file_size_ = static_cast<uint32_t>(status.st_size);

  if (!find_range_header(result)) {
    LOG_AS(LOG_WARN, handler, "range header invalid");
    answer_page(http_status::bad_request, error_page::bad_request, head);
    return;
  }
  if (!ranges_satisfiable(ranges_, file_size_)) {
    const std::string content_range =
        std::string("Content-Range: ") + " bytes */" + decimal_text(file_size_).text;
    LOG_AS(LOG_WARN, handler, "range not satisfiable: ", content_range);
    answer_page(http_status::range_not_satisfiable, error_page::range_not_satisfiable, head,
                (content_range + "\r\n").c_str());
    return;
  }
  if (head) {
    response(build_get_file_response_header(path));
  } else {
    handle_get_file_request(path);
  }
}

bool Session::find_range_header(const ParseRequestResult& result) {
  for (uint32_t i = 0; i < result.header_count; ++i) {
    if (result.headers[i].field.iequals("range")) {
      return parse_range_header(result.headers[i].value, ranges_);
    }
  }
  return true;
}

BufferHolder Session::take_buffer(const char* taker) {
  BufferHolder buffer = server_->buffer_pool()->get();
  if (!buffer) LOG_AS(LOG_WARN, taker, "out of memory");
  return buffer;
}

BufferHolder Session::build_response(const char* status_line, const char* type,
                                     const char* body, const char* extra_line,
                                     bool header_only) {
  BufferHolder buffer = take_buffer(__func__);
  if (!buffer) return buffer;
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

BufferHolder Session::build_get_file_response_header(const std::string& path) {
  BufferHolder buffer = take_buffer(__func__);
  if (!buffer) return buffer;
  content_type_ = content_type_for(path);
  if (!::build_get_file_response_header(*buffer, content_type_, file_size_, ranges_)) {
    LOG(LOG_WARN, "buffer full, impossible");
    buffer.reset();
  }
  return buffer;
}

void Session::answer_page(const char* status_line, const char* page, bool head,
                          const char* extra_line) {
  response(build_response(status_line, content_type::text_html, page, extra_line, head));
}

void Session::handle_get_file_request(const std::string& path) {
  BufferHolder buffer = build_get_file_response_header(path);
  if (!buffer) {
    on_error();
    return;
  }
  if (file_size_ == 0) {
    response(std::move(buffer));
    return;
  }
  File file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    LOG(LOG_WARN, "file not found: ", path);
    answer_page(http_status::not_found, error_page::not_found, false);
    return;
  }
  if (ranges_.empty()) {
    async_send_part_file(std::move(file), std::move(buffer), file_size_);
  } else if (ranges_.size() == 1) {
    const ByteRange range = ranges_.front();
    if (range.first != 0 && std::fseek(file.get(), static_cast<long>(range.first), SEEK_SET) != 0) {
      LOG(LOG_WARN, "fseek failed");
      on_error();
      return;
    }
    async_send_part_file(std::move(file), std::move(buffer), range_length(range));
  } else {
    // The next part is always the last element; each sent part is removed from the end.
    std::reverse(ranges_.begin(), ranges_.end());
    async_send_multipart_head(std::move(file), std::move(buffer));
  }
}

std::optional<Session::Chunk> Session::fill_from_file(std::FILE* file, Buffer& buffer,
                                                      uint32_t left, const char* sender) {
  if (left == 0) {
    LOG_AS(LOG_WARN, sender, "oops, left_read_length: ", left);
    on_error();
    return std::nullopt;
  }
  const uint32_t want = std::min(buffer.free_space(), left);
  const uint32_t n = static_cast<uint32_t>(fread_log(buffer.data_ + buffer.length_, 1, want, file));
  if (std::ferror(file)) {
    LOG_AS(LOG_WARN, sender, "fread failed");
    on_error();
    return std::nullopt;
  }
  buffer.length_ += n;
  // A short read ends the part as the end of the file does: the file became shorter.
  return Chunk{n, std::feof(file) || n == left || n < want};
}

void Session::async_send_part_file(File file, BufferHolder buffer, uint32_t left) {
  const std::optional<Chunk> chunk = fill_from_file(file.get(), *buffer, left, __func__);
  if (!chunk) return;
  if (chunk->last) {
    response(std::move(buffer));
    return;
  }
  response(std::move(buffer), [this, file, left = left - chunk->bytes](BufferHolder buffer) {
    buffer->clear();
    async_send_part_file(file, std::move(buffer), left);
  });
}

void Session::async_send_multipart_head(File file, BufferHolder buffer) {
  if (ranges_.empty()) {
    if (!build_multipart_end(*buffer)) {
      LOG(LOG_WARN, "buffer full, impossible");
      on_error();
      return;
    }
    response(std::move(buffer));
    return;
  }
  const ByteRange range = ranges_.back();
  if (!build_multipart_part_header(*buffer, content_type_, range, file_size_)) {
    LOG(LOG_WARN, "buffer full, impossible");
    on_error();
    return;
  }
  response(std::move(buffer), [this, file, range](BufferHolder buffer) {
    buffer->clear();
    if (std::fseek(file.get(), static_cast<long>(range.first), SEEK_SET) != 0) {
      LOG(LOG_WARN, "fseek failed");
      on_error();
      return;
    }
    async_send_multipart_body(file, std::move(buffer), range_length(range));
  });
}

void Session::async_send_multipart_body(File file, BufferHolder buffer, uint32_t left) {
  const std::optional<Chunk> chunk = fill_from_file(file.get(), *buffer, left, __func__);
  if (!chunk) return;
  if (chunk->last) {
    response(std::move(buffer), [this, file](BufferHolder buffer) {
      ranges_.pop_back();
      buffer->clear();
      async_send_multipart_head(file, std::move(buffer));
    });
    return;
  }
  response(std::move(buffer), [this, file, left = left - chunk->bytes](BufferHolder buffer) {
    buffer->clear();
    async_send_multipart_body(file, std::move(buffer), left);
  });
}

size_t Session::fread_log(void* destination, size_t size, size_t count, std::FILE* file) {
  const int64_t start = steady_now_ns();
  const size_t items = std::fread(destination, size, count, file);
  const int64_t elapsed_ms = (steady_now_ns() - start) / 1000000;
  const int level = items == count ? LOG_DEBUG : LOG_WARN;
  // Called once per chunk: the line is formatted only when it will be written.
  if (g_log_level > level) return items;
  char message[128];
  std::snprintf(message, sizeof message, "fread(%zu,%zu), return %zu, time(ms): %zu", size,
                count, items, static_cast<size_t>(elapsed_ms));
  LOG(level, message);
  return items;
}

// Continuations capture the Session by plain pointer: the write or the delay that will call
// them holds a shared reference to it.
void Session::response(BufferHolder buffer, Continuation next) {
  if (closed_) return;
  if (!buffer) {
    on_error();
    return;
  }
  if (traffic_control()) {
    do_write(std::move(buffer), std::move(next));
    return;
  }
  send_timer_.expires_after(std::chrono::nanoseconds(kSendDelayNs));
  LOG(LOG_INFO, "delay send");
  std::shared_ptr<Session> self = shared_from_this();
  send_timer_.async_wait([self, buffer = std::move(buffer),
                          next = std::move(next)](const asio::error_code& error) mutable {
    if (error) return;
    self->response(std::move(buffer), std::move(next));
  });
}

void Session::response(BufferHolder buffer) {
  if (!buffer) {
    on_error();
    return;
  }
  if (buffer->length_ == 0) {
    LOG(LOG_WARN, "close connection directly");
    on_error();
    return;
  }
  response(std::move(buffer), [this](BufferHolder) { on_finished(); });
}

void Session::do_write(BufferHolder buffer, Continuation next) {
  std::shared_ptr<Session> self = shared_from_this();
  const asio::const_buffer data = buffer->readable();
  asio::async_write(socket_, data,
                    [self, buffer = std::move(buffer), next = std::move(next)](
                        const asio::error_code& error, std::size_t written) mutable {
                      if (error) {
                        self->on_error();
                        return;
                      }
                      self->add_send_tick(static_cast<uint32_t>(written));
                      next(std::move(buffer));
                    });
}

void Session::add_send_tick(uint32_t bytes) {
  LOG(LOG_INFO, "send ", bytes, " bytes");
  if (!throttling_enabled(max_speed_)) return;
  send_ticks_.push_back({steady_now_ns(), bytes});
  LOG(LOG_DEBUG, "send_ticks_.size(): ", send_ticks_.size());
}

bool Session::traffic_control() {
  if (!throttling_enabled(max_speed_)) return true;
  const uint64_t sent = bytes_sent_in_window(send_ticks_, steady_now_ns());
  LOG(LOG_DEBUG, "current speed: ", sent);
  return sent < static_cast<uint32_t>(max_speed_);
}

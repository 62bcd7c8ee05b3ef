#include "session.h"

#include <asio/post.hpp>
#include <asio/system_error.hpp>

#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "config.h"
#include "log.h"
#include "server.h"

namespace {

constexpr int64_t kDeadlineNs = 30LL * 1000 * 1000 * 1000;

// One socket call writes at most this many bytes of a Buffer.
constexpr uint32_t kMaxWriteCall = 65536;

// Work of one answer in one turn of the event loop before it lets the others run.
constexpr unsigned kPiecesPerTurn = 64;
constexpr uint64_t kBytesPerTurn = 1024 * 1024;

// The drain before a graceful close: at most this many bytes, for at most this long.
constexpr uint32_t kDrainBytes = 1024 * 1024;
constexpr std::chrono::seconds kDrainTime(2);
// Bytes read by a drain are dropped; every drain of the one event-loop thread reads here.
char g_drain_scratch[16384];

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

std::chrono::steady_clock::time_point steady_time(int64_t ns) {
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

asio::error_code system_error_code(int error) {
  return asio::error_code(error, asio::system_category());
}

}  // namespace

Session::Session(Server* server)
    : server_(server),
      io_context_(server->io_context()),
      socket_(io_context_),
      read_timer_(io_context_),
      send_timer_(io_context_),
      max_speed_(config()->max_speed_),
      reply_(*server->buffer_pool(), throttling_enabled(max_speed_)),
      handler_(*config(), reply_),
      parser_(request_) {}

Session::~Session() {
  LOG(LOG_DEBUG, "");
  // A descriptor the event loop never watched is closed here; socket_ closes its own.
  if (fd_ >= 0 && !socket_.is_open()) ::close(fd_);
}

void Session::adopt(int socket, const sockaddr_in& peer) {
  fd_ = socket;
  peer_ = peer;
}

bool Session::watch(asio::error_code& error) {
  if (!socket_.is_open()) socket_.assign(asio::ip::tcp::v4(), fd_, error);
  return !error;
}

void Session::close_descriptor() {
  if (fd_ < 0) return;
  asio::error_code error;
  if (socket_.is_open()) {
    socket_.close(error);
  } else if (::close(fd_) != 0 && errno != EINTR) {
    error = system_error_code(errno);
  }
  fd_ = -1;
  if (error) throw asio::system_error(error, "close");
}

Config* Session::config() const { return server_->config(); }

void Session::start() {
  closed_ = false;
  start_ns_ = steady_now_ns();
  // The addresses serve the start line only; they are looked up when it will be written.
  if (g_log_level <= LOG_DEBUG) {
    const asio::ip::tcp::endpoint peer(asio::ip::address_v4(ntohl(peer_.sin_addr.s_addr)),
                                       ntohs(peer_.sin_port));
    sockaddr_in local{};
    socklen_t local_length = sizeof local;
    error_ = ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &local_length) == 0
                 ? asio::error_code()
                 : system_error_code(errno);
    local_connection_ = peer.address().is_loopback() &&
                        asio::ip::address_v4(ntohl(local.sin_addr.s_addr)).is_loopback();
    LOG(LOG_DEBUG, "new session: ", peer.address().to_string(), ":",
        static_cast<unsigned>(peer.port()));
  }
  read_request();
}

void Session::stop() {
  if (closed_) {
    // A draining Session still holds its connection: shutdown ends the drain.
    if (draining_) {
      draining_ = false;
      read_timer_.cancel();
      close_descriptor();
    }
    return;
  }
  closed_ = true;
  read_timer_.cancel();
  send_timer_.cancel();
  close_descriptor();
}

void Session::on_error() {
  if (closed_) return;
  LOG(LOG_INFO, "close connection");
  closed_ = true;
  reply_.close_file();
  read_timer_.cancel();
  deadline_armed_ = false;
  send_timer_.cancel();
  close_connection();
}

void Session::on_finished() {
  LOG(LOG_INFO, "response finished");
  if (closed_) return;
  on_error();
}

// The Session keeps its place in the Server's count until its socket is closed, so draining
// connections count against the limit too.
void Session::close_socket() {
  draining_ = false;
  close_descriptor();
  server_->remove_session(shared_from_this());
}

void Session::close_connection() {
  if (!linger_) {
    close_socket();
    return;
  }
  ::shutdown(fd_, SHUT_WR);
  drain_left_ = kDrainBytes;
  draining_ = true;
  std::shared_ptr<Session> self = shared_from_this();
  read_timer_.expires_after(kDrainTime);
  read_timer_.async_wait([self](const asio::error_code& error) {
    if (!error && self->fd_ >= 0) self->close_socket();
  });
  drain();
}

void Session::drain() {
  while (drain_left_ > 0) {
    const ssize_t n =
        ::recv(fd_, g_drain_scratch, std::min<size_t>(sizeof g_drain_scratch, drain_left_), 0);
    if (n > 0) {
      drain_left_ -= static_cast<uint32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    asio::error_code error;
    if (n < 0 && would_block(errno) && watch(error)) {
      std::shared_ptr<Session> self = shared_from_this();
      socket_.async_wait(asio::socket_base::wait_read, [self](const asio::error_code& failed) {
        if (!failed && self->fd_ >= 0) self->drain();
      });
      return;
    }
    break;  // the peer has closed, or the connection failed
  }
  read_timer_.cancel();
  close_socket();
}

void Session::arm_deadline() {
  if (deadline_armed_ || closed_) return;
  const int64_t since = dispatched_ ? peer_wait_since_ns_ : start_ns_;
  if (since == 0) return;
  deadline_armed_ = true;
  std::shared_ptr<Session> self = shared_from_this();
  read_timer_.expires_at(steady_time(since + kDeadlineNs));
  read_timer_.async_wait([self](const asio::error_code& error) {
    if (error) return;
    self->deadline_armed_ = false;
    self->on_deadline();
  });
}

void Session::on_deadline() {
  if (closed_) return;
  const int64_t since = dispatched_ ? peer_wait_since_ns_ : start_ns_;
  if (since == 0) return;  // the peer took bytes meanwhile; the next wait arms it again
  if (steady_now_ns() - since < kDeadlineNs) {
    arm_deadline();
    return;
  }
  if (dispatched_) {
    LOG_AS(LOG_WARN, "operator()", "too long time to send response data");
  } else {
    LOG_AS(LOG_WARN, "operator()", "too long time to recv a full request data");
  }
  on_error();
}

void Session::read_request() {
  BufferHolder buffer = take_buffer(*server_->buffer_pool(), __func__);
  if (!buffer) {
    on_error();
    return;
  }
  do_read(std::move(buffer));
}

// The socket is non-blocking: a read is tried at once, and only when it leaves the request
// incomplete does the Session wait for the socket (and arm the deadline). One read per
// wake-up is enough: a read that fills the Buffer completes or refuses the request, and one
// that does not has emptied the socket.
void Session::do_read(BufferHolder buffer) {
  while (!closed_) {
    const ssize_t n = ::recv(fd_, buffer->data_ + buffer->length_, buffer->free_space(), 0);
    if (n > 0) {
      buffer->length_ += static_cast<uint32_t>(n);
      if (handle_request(buffer, false)) wait_readable(std::move(buffer));
      return;
    }
    if (n == 0) {
      handle_request(buffer, true);
      return;
    }
    if (errno == EINTR) continue;
    if (would_block(errno)) {
      wait_readable(std::move(buffer));
      return;
    }
    LOG_AS(LOG_WARN, "operator()", "async_read: ", system_error_code(errno).message());
    on_error();
    return;
  }
}

// The pending wait holds the Buffer; it returns to the pool when the handler is destroyed,
// run or not. A failed wait ends the Session and logs as a failed read.
void Session::wait_readable(BufferHolder buffer) {
  asio::error_code unwatched;
  if (!watch(unwatched)) {
    LOG_AS(LOG_WARN, "operator()", "async_read: ", unwatched.message());
    on_error();
    return;
  }
  arm_deadline();
  std::shared_ptr<Session> self = shared_from_this();
  socket_.async_wait(asio::socket_base::wait_read,
                     [self, buffer = std::move(buffer)](const asio::error_code& error) mutable {
                       if (self->closed_) return;
                       if (error) {
                         LOG_AS(LOG_WARN, "operator()", "async_read: ", error.message());
                         self->on_error();
                         return;
                       }
                       self->do_read(std::move(buffer));
                     });
}

void Session::wait_writable() {
  asio::error_code unwatched;
  if (!watch(unwatched)) {
    on_error();
    return;
  }
  arm_deadline();
  std::shared_ptr<Session> self = shared_from_this();
  socket_.async_wait(asio::socket_base::wait_write, [self](const asio::error_code& error) {
    if (self->closed_) return;
    if (error) {
      self->on_error();
      return;
    }
    self->write_answer();
  });
}

bool Session::handle_request(BufferHolder& buffer, bool eof) {
  if (buffer->length_ == 0) {
    LOG(LOG_WARN, "parse request failed: request->length_ is 0");
    on_error();
    return false;
  }
  if (!parse_request(*buffer, eof)) {
    LOG(LOG_WARN, "parse request failed");
    on_error();
    return false;
  }
  if (!request_.message_complete) {
    LOG(LOG_INFO, "request not complete, keep recv");
    return true;
  }
  LOG(LOG_INFO, "http request info:");
  LOG(LOG_INFO, "url: ", request_.url.view());
  for (uint32_t i = 0; i < request_.header_count; ++i) {
    const HeaderSpan& header = request_.headers[i];
    LOG(LOG_INFO, "header: ", header.field.view(), ":", header.value.view());
  }
  // Bytes behind the request, or a full Buffer, may mean more input waits unread.
  linger_ = request_.nparsed < buffer->length_ || buffer->is_full();
  handle_full_request(std::move(buffer));
  return false;
}

bool Session::parse_request(const Buffer& buffer, bool eof) {
  const http::ParseError error = parser_.parse(buffer.data_, buffer.length_, buffer.is_full(), eof);
  if (error == http::ParseError::none) return true;
  if (error == http::ParseError::too_many_headers) {
    // The line of the header callback, followed by the parser's error for that callback.
    LOG_AS(LOG_WARN, "operator()", http::parse_error_message(error, request_));
    LOG(LOG_WARN, "invalid http request: ", request_.parser_error_number);
    return false;
  }
  LOG(LOG_WARN, http::parse_error_message(error, request_));
  // An unparseable target ends the session here, before the caller's own line.
  if (error == http::ParseError::bad_url) on_error();
  return false;
}

// request is held until the handler returns: the spans of request_ point into it.
void Session::handle_full_request([[maybe_unused]] BufferHolder request) {
  LOG(LOG_DEBUG, "");
  read_timer_.cancel();
  deadline_armed_ = false;
  dispatched_ = true;
  switch (request_.method) {
    case RequestMethod::get:
      send(handler_.handle_get_request(request_));
      break;
    case RequestMethod::head:
      send(handler_.handle_head_request(request_));
      break;
    case RequestMethod::post:
      send(handler_.handle_post_request());
      break;
    default:
      LOG(LOG_FATAL, "never happen");
      throw std::logic_error("never happen");
  }
}

void Session::send(Piece piece) {
  if (closed_) return;
  if (piece.kind == Piece::Kind::fail || !piece.buffer) {
    on_error();
    return;
  }
  if (piece.kind == Piece::Kind::last && piece.buffer->length_ == 0 && piece.count == 0) {
    LOG(LOG_WARN, "close connection directly");
    on_error();
    return;
  }
  piece_ = std::move(piece);
  piece_started_ = false;
  write_answer();
}

void Session::write_answer() {
  uint64_t turn_bytes = 0;
  for (unsigned pieces = 0; !closed_; ++pieces) {
    if (pieces == kPiecesPerTurn || turn_bytes >= kBytesPerTurn) {
      std::shared_ptr<Session> self = shared_from_this();
      asio::post(io_context_, [self] { self->write_answer(); });
      return;
    }
    if (!piece_started_) {
      if (!traffic_control()) {
        send_timer_.expires_after(std::chrono::nanoseconds(kSendDelayNs));
        LOG(LOG_INFO, "delay send");
        std::shared_ptr<Session> self = shared_from_this();
        send_timer_.async_wait([self](const asio::error_code& error) {
          if (!error && !self->closed_) self->write_answer();
        });
        return;
      }
      piece_started_ = true;
      piece_sent_ = 0;
      piece_file_sent_ = 0;
    }
    const Progress progress = write_piece(turn_bytes);
    switch (progress) {
      case Progress::blocked:
        wait_writable();
        return;
      case Progress::yield:
        continue;
      case Progress::failed:
        on_error();
        return;
      case Progress::done:
      case Progress::ended:
        break;
    }
    add_send_tick(piece_sent_ + piece_file_sent_);
    if (progress == Progress::ended || piece_.kind == Piece::Kind::last) {
      on_finished();
      return;
    }
    piece_ = reply_.next(std::move(piece_.buffer));
    piece_started_ = false;
    if (piece_.kind == Piece::Kind::fail) {
      on_error();
      return;
    }
  }
}

// The socket is non-blocking: each call writes what the peer takes now.
Session::Progress Session::write_piece(uint64_t& turn_bytes) {
  const int socket = fd_;
  const Buffer& buffer = *piece_.buffer;
  while (turn_bytes < kBytesPerTurn) {
    ssize_t n;
    size_t count;
    if (piece_sent_ < buffer.length_) {
      count = std::min(buffer.length_ - piece_sent_, kMaxWriteCall);
      // With file bytes to follow, the header block waits for them to fill the segment.
      const int flags = MSG_NOSIGNAL | (piece_.count > piece_file_sent_ ? MSG_MORE : 0);
      n = ::send(socket, buffer.data_ + piece_sent_, count, flags);
      if (n > 0) piece_sent_ += static_cast<uint32_t>(n);
    } else if (piece_file_sent_ < piece_.count) {
      off_t offset = piece_.offset + piece_file_sent_;
      count = std::min<uint64_t>(piece_.count - piece_file_sent_, kBytesPerTurn);
      n = ::sendfile(socket, piece_.file, &offset, count);
      if (n > 0) piece_file_sent_ += static_cast<uint32_t>(n);
      // The file became shorter than its size.
      if (n == 0) return Progress::ended;
    } else {
      return Progress::done;
    }
    if (n > 0) {
      turn_bytes += static_cast<uint64_t>(n);
      peer_wait_since_ns_ = 0;
      // Fewer bytes than offered: the peer's window is full, and a write would only say so.
      if (static_cast<size_t>(n) == count) continue;
      peer_wait_since_ns_ = steady_now_ns();
      return Progress::blocked;
    }
    if (errno == EINTR) continue;
    if (would_block(errno)) {
      if (peer_wait_since_ns_ == 0) peer_wait_since_ns_ = steady_now_ns();
      return Progress::blocked;
    }
    return Progress::failed;
  }
  return Progress::yield;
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

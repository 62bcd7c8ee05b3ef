// One accepted connection from its admission to its end: it reads one request, answers it and
// closes the connection. A Session is always held in shared ownership; every pending
// asynchronous operation holds a reference, so it lives until the last of them has run.
#pragma once

#include <asio/io_service.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "buffer_pool.h"
#include "byte_range.h"

class Config;
class Server;

// One completed write, for the send-rate limit.
struct SendTick {
  int64_t time;    // steady clock in nanoseconds when the write completed
  uint32_t bytes;  // bytes written
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  explicit Session(Server* server);
  ~Session();

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Target of the Server's asynchronous accept.
  asio::ip::tcp::socket& socket() { return socket_; }
  Config* config() const;

  // Called once the Session is admitted: notes the addresses, logs, and reads the request.
  void start();
  // The Server's end of a Session (refusal, shutdown): no log line, the Server is not told.
  // Throws asio::system_error "close" when the socket cannot be closed.
  void stop();
  // The Session's own end (failure, timeout, end of answer): logs "close connection" and
  // leaves the Server's list. Throws asio::system_error "close" when the socket cannot be
  // closed.
  void on_error();
  // An answer has been written completely.
  void on_finished();

 private:
  void read_request();
  void do_read(BufferHolder buffer);

  Server* server_;
  asio::io_service& io_service_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer read_timer_;  // deadline for the whole request
  asio::steady_timer send_timer_;  // delay between throttled writes
  asio::error_code error_;         // outcome of the address queries in start
  std::atomic<bool> closed_{true};
  bool local_connection_ = false;  // peer and local address are both loopback
  const char* content_type_ = "*/*";
  uint32_t file_size_ = 0;
  std::vector<ByteRange> ranges_;
  std::deque<SendTick> send_ticks_;
  int32_t max_speed_;
};

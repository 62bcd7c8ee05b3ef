// One accepted connection from its admission to its end: it reads one request, answers it and
// closes the connection. A Session is always held in shared ownership; every pending
// asynchronous operation holds a reference, so it lives until the last of them has run.
#pragma once

#include <asio/io_service.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "buffer_pool.h"
#include "byte_range.h"
#include "request_parser.h"
#include "send_throttle.h"

class Config;
class Server;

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
  // An open file of an answer. It travels inside continuations, which must be copyable, and
  // is closed when the last of them goes.
  using File = std::shared_ptr<std::FILE>;
  // The step after a completed write; it receives the written Buffer back.
  using Continuation = std::function<void(BufferHolder)>;

  // Reading the request: one Buffer, read into until it holds a whole request, within 30 s.
  void read_request();
  void do_read(BufferHolder buffer);
  void handle_request(BufferHolder buffer, bool eof);
  // Parses the whole Buffer afresh; false (logged) when the request is refused.
  bool parse_request(const Buffer& buffer, bool eof, ParseRequestResult& result);

  // Dispatch. The request Buffer, into which result points, is held until the handler returns.
  void handle_full_request(BufferHolder request, const ParseRequestResult& result);
  void handle_get_request(const ParseRequestResult& result);
  void handle_head_request(const ParseRequestResult& result);
  void handle_post_request();
  // The file a GET names: the root plus the path, or the log file for "/__command__?log";
  // empty for any other command.
  std::string map_request_path(const ParseRequestResult& result) const;
  // The steps that GET and HEAD share, from the thumbnail rules to the answer; log lines
  // carry the handler's name.
  void serve_path(const ParseRequestResult& result, std::string path, const char* handler,
                  bool head);
  // False when the request has an invalid Range header; fills ranges_ from a valid one.
  bool find_range_header(const ParseRequestResult& result);

  // A Buffer from the pool; none (logged "out of memory" in the taker's name) when it is empty.
  BufferHolder take_buffer(const char* taker);
  // Answers built in a pooled Buffer; no Buffer when the pool is empty or the answer does not
  // fit (both logged).
  BufferHolder build_response(const char* status_line, const char* type, const char* body,
                              const char* extra_line, bool header_only);
  BufferHolder build_get_file_response_header(const std::string& path);
  // Sends an HTML error page; a HEAD answer stops after the header block.
  void answer_page(const char* status_line, const char* page, bool head,
                   const char* extra_line = nullptr);

  // Sending a file: the whole file, one range, or several ranges as a multipart body.
  void handle_get_file_request(const std::string& path);
  void async_send_part_file(File file, BufferHolder buffer, uint32_t left);
  void async_send_multipart_head(File file, BufferHolder buffer);
  void async_send_multipart_body(File file, BufferHolder buffer, uint32_t left);
  // What one read of a file put into the Buffer.
  struct Chunk {
    uint32_t bytes;
    bool last;  // the end of the range, or of the file, was reached
  };
  // Reads up to left bytes of file behind the Buffer's used bytes. Nothing when the session
  // has ended on a failure. Its log lines carry the name of the sender that it serves.
  std::optional<Chunk> fill_from_file(std::FILE* file, Buffer& buffer, uint32_t left,
                                      const char* sender);
  // fread, logged with the time it took.
  size_t fread_log(void* destination, size_t size, size_t count, std::FILE* file);

  // Writes the Buffer, when the send-rate limit allows, then calls next with it.
  void response(BufferHolder buffer, Continuation next);
  // Writes the last Buffer of an answer, then ends the session. No Buffer: the answer could
  // not be built, and the connection closes unanswered.
  void response(BufferHolder buffer);
  void do_write(BufferHolder buffer, Continuation next);

  // The send-rate limit: records a completed write, and tells whether a write may start.
  void add_send_tick(uint32_t bytes);
  bool traffic_control();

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

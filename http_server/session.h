// One accepted connection from its admission to its end: it reads one request, hands it to its
// RequestHandler, writes the pieces of the answer its Reply builds, and closes the connection.
// The Session does the connection's work (reading, writing, the deadline, the send-rate limit,
// the close); request handling and answer building live in request_handler and reply. A
// Session is always held in shared ownership; every pending asynchronous operation holds a
// reference, so it lives until the last of them has run.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <netinet/in.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "buffer_pool.h"
#include "reply.h"
#include "request_handler.h"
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

  // Takes the accepted connection, already non-blocking and close-on-exec, with the peer's
  // address that the accept gave.
  void adopt(int socket, const sockaddr_in& peer);
  Config* config() const;

  // Called once the Session is admitted: notes the addresses, logs, and reads the request.
  void start();
  // The Server's end of a Session (refusal, shutdown): no log line, the Server is not told.
  // Throws asio::system_error "close" when the socket cannot be closed.
  void stop();
  // The Session's own end (failure, timeout, end of answer): logs "close connection" and
  // leaves the Server's list once its socket is closed, after the drain when there is one.
  // Throws asio::system_error "close" when the socket cannot be closed.
  void on_error();
  // An answer has been written completely.
  void on_finished();

 private:
  // What one call of write_piece achieved.
  enum class Progress {
    done,     // the piece is written
    ended,    // the file ended before the piece did: the answer ends here
    blocked,  // the peer takes no more for now
    yield,    // this turn's share of bytes is written
    failed,   // the connection failed
  };

  // Reading the request: one Buffer, read into until it holds a whole request, within 30 s.
  // do_read reads what the socket has, then waits for more or hands the request over.
  void read_request();
  void do_read(BufferHolder buffer);
  // Parses the bytes that arrived since the last call; true while more bytes are wanted.
  // Once the request is complete, buffer moves on to handle_full_request.
  bool handle_request(BufferHolder& buffer, bool eof);
  // false (logged) when the request is refused.
  bool parse_request(const Buffer& buffer, bool eof);

  // Dispatch. The request Buffer, into which request_ points, is held until the handler
  // returns.
  void handle_full_request(BufferHolder request);

  // Starts the answer with its first piece. No Buffer: the answer could not be built, and
  // the connection closes unanswered.
  void send(Piece piece);
  // The answer's loop: writes the current piece when the send-rate limit allows, takes the
  // next one from the Reply, and gives the event loop back when the socket is full, when the
  // limit says wait, or after a bounded amount of work in one turn.
  void write_answer();
  // Writes what the socket takes of the current piece: the Buffer's bytes, then its file
  // bytes. turn_bytes counts the bytes written in this turn.
  Progress write_piece(uint64_t& turn_bytes);
  // Comes back to do_read or write_answer later in the event loop.
  void wait_readable(BufferHolder buffer);
  void wait_writable();

  // The deadline: 30 s for the whole request from the start; once the answer is being sent,
  // 30 s in which the peer accepts no byte (the throttle's own waits do not count). The timer
  // is armed only when the Session has to wait for the peer.
  void arm_deadline();
  void on_deadline();

  // Closes the connection; after an answer while the peer's bytes wait unread, first shuts
  // the sending side and reads what the peer still sends (bounded in bytes and time), so the
  // answer is not reset by unread input.
  void close_connection();
  void drain();
  // Closes the socket and leaves the Server's list.
  void close_socket();
  // The connection is registered with the event loop only when the Session first waits for
  // it, so an exchange that never waits costs no registration. False (error set) when the
  // registration fails.
  bool watch(asio::error_code& error);
  // Closes the connection's descriptor, watched or not. Throws asio::system_error "close".
  void close_descriptor();

  // The send-rate limit: records a completed write, and tells whether a write may start.
  void add_send_tick(uint32_t bytes);
  bool traffic_control();

  Server* server_;
  asio::io_context& io_context_;
  int fd_ = -1;                    // the connection; -1 once closed
  asio::ip::tcp::socket socket_;   // fd_ once the event loop watches it
  asio::steady_timer read_timer_;  // the deadline (request, then send); the drain's limit
  asio::steady_timer send_timer_;  // delay between throttled writes
  asio::error_code error_;         // outcome of the address queries in start
  std::atomic<bool> closed_{true};
  bool local_connection_ = false;  // peer and local address are both loopback
  std::deque<SendTick> send_ticks_;
  int32_t max_speed_;
  Reply reply_;                 // the answer: its header block, its file and its ranges
  RequestHandler handler_;      // turns the request into the answer's first piece
  ParseRequestResult request_;  // the request parsed so far; spans into its Buffer
  http::RequestParser parser_;  // parses each received byte once

  sockaddr_in peer_{};              // the peer's address, from the accept
  int64_t start_ns_ = 0;            // steady clock at start
  bool dispatched_ = false;         // the request is complete and being answered
  bool deadline_armed_ = false;     // a wait on read_timer_ is pending
  int64_t peer_wait_since_ns_ = 0;  // since when a write waits for the peer; 0 when none
  bool linger_ = false;             // close_connection drains before closing: input waits
  uint32_t drain_left_ = 0;         // bytes the drain still reads
  bool draining_ = false;           // closed, but the socket is open for the drain

  // The answer in progress: the piece being written, and how much of it is written.
  Piece piece_{Piece::Kind::fail, BufferHolder()};
  bool piece_started_ = false;    // the send-rate limit let the piece start
  uint32_t piece_sent_ = 0;       // bytes of the Buffer already written
  uint32_t piece_file_sent_ = 0;  // file bytes already written
};

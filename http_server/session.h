// One accepted connection from its admission to its end: it reads one request, answers it and
// closes the connection. A Session is always held in shared ownership; every pending
// asynchronous operation holds a reference, so it lives until the last of them has run.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <netinet/in.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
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

  // The accepted connection is assigned to it, already non-blocking; the Server also hands
  // over the peer's address that the accept gave.
  asio::ip::tcp::socket& socket() { return socket_; }
  void set_peer(const sockaddr_in& peer) { peer_ = peer; }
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
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  // The open file of an answer; closed when the answer ends or the Session ends.
  using File = std::unique_ptr<std::FILE, FileCloser>;
  // The same for a file that goes out with sendfile, which needs no stream.
  class FileDescriptor {
   public:
    FileDescriptor() = default;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    void reset(int fd = -1);
    int get() const { return fd_; }

   private:
    int fd_ = -1;
  };
  // The step after a completed write; it receives the written Buffer back. What it needs
  // (the file, the bytes still to send, the current part) is kept in the Session, so a step
  // allocates nothing.
  enum class Continuation {
    finish,          // the answer is complete
    part_file,       // more of the whole file or of the single range, through the Buffer
    multipart_head,  // a part header went out: the part's bytes follow
    multipart_body,  // more of the current part
    multipart_next,  // the current part is complete: the next part header, or the end
    sendfile,        // more of the whole file or of the single range, straight from the file
  };

  // Reading the request: one Buffer, read into until it holds a whole request, within 30 s.
  void read_request();
  void do_read(BufferHolder buffer);
  // Waits until the socket can be read (or written) and then calls do_read (or write_piece).
  void wait_for_socket(asio::socket_base::wait_type what, BufferHolder buffer);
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

  // Sending a file: the whole file, one range, or several ranges as a multipart body. The
  // whole file and a single range go out with sendfile, unless pooled is set (the log and
  // thumbnails, which are sent through the Buffer).
  void handle_get_file_request(const std::string& path, int fd, bool pooled);
  void async_send_part_file(BufferHolder buffer, uint32_t left);
  void async_send_multipart_head(BufferHolder buffer);
  void async_send_multipart_body(BufferHolder buffer, uint32_t left);
  // The next piece of a sendfile answer: behind the bytes in the Buffer (the header block,
  // first), up to one Buffer's length of file bytes under a throttle, else a large piece.
  void async_sendfile(BufferHolder buffer);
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

  // Writes the Buffer (and the file bytes of a sendfile piece), when the send-rate limit
  // allows, then goes on with next.
  void response(BufferHolder buffer, Continuation next);
  // Writes the last Buffer of an answer, then ends the session. No Buffer: the answer could
  // not be built, and the connection closes unanswered.
  void response(BufferHolder buffer);
  void do_write(BufferHolder buffer);
  // Sends what is left of the current piece; waits when the peer takes no more for now.
  void write_piece(BufferHolder buffer);
  // The step named by next_, once a piece has been written.
  void continue_answer(BufferHolder buffer);

  // The deadline: 30 s for the whole request from the start; once the answer is being sent,
  // 30 s in which the peer accepts no byte (the throttle's own waits do not count). The timer
  // is armed only when the Session has to wait for the peer.
  void arm_deadline();
  void on_deadline();

  // Closes the connection; after an answer with unread request bytes behind it, first shuts
  // the sending side and reads what the peer still sends (bounded in bytes and time), so the
  // answer is not reset by unread input.
  void close_connection();
  void drain();
  void close_socket();
  // The send-rate limit: records a completed write, and tells whether a write may start.
  void add_send_tick(uint32_t bytes);
  bool traffic_control();

  Server* server_;
  asio::io_context& io_context_;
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

  sockaddr_in peer_{};               // the peer's address, from the accept
  int64_t start_ns_ = 0;             // steady clock at start
  bool dispatched_ = false;          // the request is complete and being answered
  bool deadline_armed_ = false;      // a wait on read_timer_ is pending
  int64_t peer_wait_since_ns_ = 0;   // since when a write waits for the peer; 0 when none
  bool surplus_input_ = false;       // bytes arrived behind the request, or may be waiting
  bool linger_ = false;              // close_connection drains before closing
  uint32_t drain_left_ = 0;          // bytes the drain still reads

  // The answer in progress.
  File file_;
  FileDescriptor send_file_;
  Continuation next_ = Continuation::finish;
  uint32_t left_ = 0;           // bytes still to send of the range, part or file
  ByteRange part_{0, 0};        // the multipart part being sent
  off_t file_offset_ = 0;       // sendfile: position of the next file byte
  uint32_t piece_sent_ = 0;     // bytes of the Buffer already written in this piece
  uint32_t piece_file_ = 0;     // sendfile: file bytes of this piece still to write
  uint32_t piece_file_sent_ = 0;  // sendfile: file bytes of this piece written
};

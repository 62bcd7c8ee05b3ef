// The answer to one request, built piece by piece: error pages, the header block of a file
// answer, and the file's bytes (the whole file or one range through sendfile, or through the
// Buffer; several ranges as a multipart body through the Buffer). A Reply does no network
// I/O: each step hands the connection the next Piece to write, and the connection calls
// next once it has been written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "buffer_pool.h"
#include "byte_range.h"

// The step after a completed write. What it needs (the file, the bytes still to send, the
// current part) is kept in the Reply, so a step allocates nothing.
enum class Continuation {
  finish,          // the answer is complete
  part_file,       // more of the whole file or of the single range, through the Buffer
  multipart_head,  // a part header went out: the part's bytes follow
  multipart_body,  // more of the current part
  multipart_next,  // the current part is complete: the next part header, or the end
  sendfile,        // more of the whole file or of the single range, straight from the file
};

// What the connection does next.
struct Piece {
  enum class Kind {
    write,  // write buffer (and, for sendfile, the file bytes of the piece), then next
    last,   // the last Buffer of the answer; none: the answer could not be built
    fail,   // a step failed (logged): the session ends without more
  };
  Kind kind;
  BufferHolder buffer;
  Continuation next = Continuation::finish;
};

// A Buffer from the pool; none (logged "out of memory" in the taker's name) when it is empty.
BufferHolder take_buffer(BufferPool& pool, const char* taker);

class Reply {
 public:
  // throttled: the send-rate limit applies, so sendfile pieces are one Buffer long.
  Reply(BufferPool& pool, bool throttled);

  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  // An HTML error page; a HEAD answer stops after the header block.
  Piece page(const char* status_line, const char* page, bool head,
             const char* extra_line = nullptr);
  // The header block of a file answer alone (HEAD).
  Piece file_header(const std::string& path);
  // The first piece of a file answer for the open file fd (owned from here on). pooled: sent
  // through the Buffer even when one range or none is asked for.
  Piece file(const std::string& path, int fd, bool pooled);
  // The piece after one that ended with done, other than Continuation::finish, has been
  // written; buffer is the written Buffer.
  Piece next(BufferHolder buffer, Continuation done);

  // The file bytes of the current sendfile piece: the descriptor, the position of the next
  // byte, and how many of the piece are still to go; file_ended when the file is shorter.
  int send_file() const { return send_file_.get(); }
  off_t& send_offset() { return file_offset_; }
  uint32_t& piece_file_left() { return piece_file_; }
  void file_ended();

  // Closes the file of the answer.
  void close_file();

  // The served file, set by the request handler before a file answer.
  const char* content_type_ = "*/*";
  uint32_t file_size_ = 0;
  std::vector<ByteRange> ranges_;

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, FileCloser>;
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

  // Answers built in a pooled Buffer; no Buffer when the pool is empty or the answer does not
  // fit (both logged).
  BufferHolder build_response(const char* status_line, const char* type, const char* body,
                              const char* extra_line, bool header_only);
  BufferHolder build_get_file_response_header(const std::string& path);

  Piece handle_get_file_request(const std::string& path, int fd, bool pooled);
  Piece async_send_part_file(BufferHolder buffer, uint32_t left);
  Piece async_send_multipart_head(BufferHolder buffer);
  Piece async_send_multipart_body(BufferHolder buffer, uint32_t left);
  Piece async_sendfile(BufferHolder buffer);

  // What one read of a file put into the Buffer.
  struct Chunk {
    uint32_t bytes;
    bool last;  // the end of the range, or of the file, was reached
  };
  // Reads up to left bytes of the file behind the Buffer's used bytes. Nothing (logged) when
  // the read failed. Its log lines carry the name of the sender that it serves.
  std::optional<Chunk> fill_from_file(Buffer& buffer, uint32_t left, const char* sender);
  // fread, logged with the time it took.
  size_t fread_log(void* destination, size_t size, size_t count, std::FILE* file);

  BufferPool& pool_;
  bool throttled_;
  File file_;
  FileDescriptor send_file_;
  uint32_t left_ = 0;         // bytes still to send of the range, part or file
  ByteRange part_{0, 0};      // the multipart part being sent
  off_t file_offset_ = 0;     // sendfile: position of the next file byte
  uint32_t piece_file_ = 0;   // sendfile: file bytes of this piece still to write
};

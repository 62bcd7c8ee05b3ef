// The answer to one request, built piece by piece: error pages, the header block of a file
// answer, and the file's bytes (the whole file, one range, or several ranges as a multipart
// body), named as descriptor, offset and count for the connection to send straight from the
// file, or read into the Buffer. A Reply does no network I/O: each step hands the connection
// the next Piece to write, and the connection calls next once it has been written.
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

// What the request handler knows of a file answer.
struct FileAnswer {
  uint32_t size = 0;              // the file's size in bytes
  std::vector<ByteRange> ranges;  // accepted and normalised; empty for the whole file
  const char* type = "*/*";       // content type of the file
  bool through_buffer = false;    // read into the Buffer even for the whole file or one range
};

// What the connection writes next: the Buffer's bytes, then count bytes of the descriptor
// file from offset (none when count is 0). The descriptor stays the Reply's; the piece names
// it only.
struct Piece {
  enum class Kind {
    write,  // write it, then ask the Reply for the next piece
    last,   // the last piece of the answer; no Buffer: the answer could not be built
    fail,   // a step failed (logged): the session ends without more
  };
  Kind kind;
  BufferHolder buffer;
  int file = -1;
  off_t offset = 0;
  uint32_t count = 0;
};

// A Buffer from the pool; none (logged "out of memory" in the taker's name) when it is empty.
BufferHolder take_buffer(BufferPool& pool, const char* taker);

class Reply {
 public:
  // throttled: the send-rate limit applies, so file pieces are one Buffer long.
  Reply(BufferPool& pool, bool throttled);

  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  // An HTML error page; a HEAD answer stops after the header block.
  Piece page(const char* status_line, const char* page, bool head,
             const char* extra_line = nullptr);
  // The header block of a file answer alone (HEAD).
  Piece file_header(const FileAnswer& answer);
  // The first piece of a file answer for the open file fd, owned from here on.
  Piece file(FileAnswer answer, int fd);
  // The piece after a write piece has been written; buffer is its Buffer, refilled here.
  Piece next(BufferHolder buffer);

  // Closes the file of the answer.
  void close_file();

 private:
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
  BufferHolder build_get_file_response_header(const FileAnswer& answer);

  // Puts the next bytes of the answer behind those in the Buffer: file bytes of the current
  // range, then, for several ranges, the next part header or the closing boundary.
  Piece fill(BufferHolder buffer);
  // Appends the header of the next part, or the closing boundary after the last part, and
  // starts that part. False, with the Buffer unchanged, when it does not fit.
  bool append_next_part(Buffer& buffer);
  // Reads up to want bytes of the file at offset_ behind the Buffer's used bytes; the bytes
  // read, or nothing (logged) when the read failed.
  std::optional<uint32_t> read_file(Buffer& buffer, uint32_t want);
  // A read of the file, logged with the time it took.
  ssize_t fread_log(void* destination, size_t size, size_t count, off_t offset);

  BufferPool& pool_;
  bool throttled_;
  FileDescriptor file_;
  FileAnswer answer_;
  off_t offset_ = 0;      // the next file byte of the current range
  uint32_t left_ = 0;     // bytes of the current range not yet handed out
  size_t next_part_ = 0;  // several ranges: the part whose header comes next
  bool ended_ = false;    // several ranges: the closing boundary is out
};

// Fixed-size buffers, all allocated when the pool is built and lent to one holder at a time.
// A lent Buffer is held by a BufferHolder, whose deleter puts it back into its pool.
#pragma once

#include <asio/buffer.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class BufferPool;

class Buffer {
 public:
  explicit Buffer(BufferPool* pool);
  ~Buffer();

  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  // The free part behind the used bytes; reads receive into it.
  asio::mutable_buffer writable();
  // The used bytes; writes send them.
  asio::const_buffer readable() const;

  bool is_full() const { return length_ == capacity(); }
  void clear() { length_ = 0; }
  uint32_t free_space() const { return capacity() - length_; }

  // Appends all n bytes, or nothing (returning false) when they do not fit.
  bool append(const void* data, uint32_t n);
  // Appends a zero-terminated text without its terminating zero.
  bool append(const char* text);

  BufferPool* pool_;  // the owning pool; it gives the capacity and takes the Buffer back
  char* data_;        // storage of the pool's buffer_size_ bytes
  uint32_t length_;   // bytes in use from the start of data_; a reader adds what it received

 private:
  uint32_t capacity() const;
};

struct BufferDeleter {
  void operator()(Buffer* buffer) const;
};

using BufferHolder = std::unique_ptr<Buffer, BufferDeleter>;

class BufferPool {
 public:
  // Creates count buffers of buffer_size bytes each. Throws std::length_error or
  // std::bad_alloc when they cannot be had.
  BufferPool(uint32_t buffer_size, uint32_t count);
  ~BufferPool();

  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  // Lends a free Buffer, emptied; an empty holder when every Buffer is lent. The Buffer
  // returned last is lent first.
  BufferHolder get();

  uint32_t buffer_size() const { return buffer_size_; }

 private:
  friend struct BufferDeleter;
  // Takes a Buffer back; only BufferDeleter calls it. Never allocates.
  void put(Buffer* buffer);

  uint32_t buffer_size_;
  uint32_t count_;
  std::vector<Buffer*> free_;                 // not lent; a stack
  std::vector<std::unique_ptr<Buffer>> all_;  // every Buffer, lent or not
};

#include "buffer_pool.h"

#include <cstring>

Buffer::Buffer(BufferPool* pool) : pool_(pool), data_(new char[pool->buffer_size()]), length_(0) {}

Buffer::~Buffer() { delete[] data_; }

uint32_t Buffer::capacity() const { return pool_->buffer_size(); }

asio::mutable_buffer Buffer::writable() { return asio::buffer(data_ + length_, free_space()); }

asio::const_buffer Buffer::readable() const { return asio::buffer(data_, length_); }

bool Buffer::append(const void* data, uint32_t n) {
  if (free_space() < n) return false;
  // Skipping the copy for n == 0 lets data be null in that case.
  if (n != 0) std::memcpy(data_ + length_, data, n);
  length_ += n;
  return true;
}

bool Buffer::append(const char* text) {
  return append(text, static_cast<uint32_t>(std::strlen(text)));
}

void BufferDeleter::operator()(Buffer* buffer) const { buffer->pool_->put(buffer); }

BufferPool::BufferPool(uint32_t buffer_size, uint32_t count)
    : buffer_size_(buffer_size), count_(count) {
  // free_ holds at most count_ pointers, so with this room reserved put cannot reallocate, and so
  // cannot throw, inside a deleter.
  free_.reserve(count_);
  all_.reserve(count_);
  for (uint32_t i = 0; i < count_; ++i) {
    all_.push_back(std::make_unique<Buffer>(this));
    free_.push_back(all_.back().get());
  }
}

BufferPool::~BufferPool() {
  for (std::unique_ptr<Buffer>& buffer : all_) buffer.reset();
}

BufferHolder BufferPool::get() {
  if (free_.empty()) return BufferHolder();
  Buffer* buffer = free_.back();
  free_.pop_back();
  buffer->length_ = 0;
  return BufferHolder(buffer);
}

void BufferPool::put(Buffer* buffer) { free_.push_back(buffer); }

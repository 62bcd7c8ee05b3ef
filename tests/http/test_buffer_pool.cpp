/*
 * Checks that a pool lends each Buffer to one holder at a time and gets it back however the holder
 * ends: by reset, after a move, or together with the asio handler that captured it. Several tests
 * take Buffers with get(), let them go and count what drain can still take, so a lost Buffer or
 * one returned twice would show as a wrong number. The last two tests look at a single Buffer,
 * whose length_ divides its bytes into a used front part and a free rest.
 */
#include "buffer_pool.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Takes every free Buffer of the pool and tells how many there were.
size_t drain(BufferPool& pool, std::vector<BufferHolder>& taken) {
  size_t count = 0;
  // An empty holder converts to false and ends the loop. The holders moved into taken keep the
  // pool exhausted until the vector is destroyed or they are reset.
  while (BufferHolder buffer = pool.get()) {
    taken.push_back(std::move(buffer));
    ++count;
  }
  return count;
}

TEST(BufferPool, LendsEachBufferOnceAndTheLastReturnedFirst) {
  BufferPool pool(64, 3);
  std::vector<BufferHolder> taken;
  EXPECT_EQ(drain(pool, taken), 3u);
  EXPECT_FALSE(pool.get());

  Buffer* first = taken[0].get();
  Buffer* second = taken[1].get();
  // The order matters: second goes back after first, so it has to be lent first.
  taken[0].reset();
  taken[1].reset();
  BufferHolder again = pool.get();
  EXPECT_EQ(again.get(), second);
  EXPECT_EQ(pool.get().get(), first);
}

TEST(BufferPool, ReturnedBufferIsLentAgainEmpty) {
  BufferPool pool(64, 1);
  {
    BufferHolder buffer = pool.get();
    ASSERT_TRUE(buffer->append("some data"));
    EXPECT_EQ(buffer->length_, 9u);
  }
  BufferHolder buffer = pool.get();
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer->length_, 0u);
  EXPECT_EQ(buffer->free_space(), 64u);
}

TEST(BufferPool, MovedHolderReturnsTheBufferOnce) {
  BufferPool pool(16, 2);
  BufferHolder a = pool.get();
  BufferHolder b = std::move(a);
  EXPECT_FALSE(a);
  b.reset();
  std::vector<BufferHolder> taken;
  EXPECT_EQ(drain(pool, taken), 2u);
}

TEST(BufferPool, HandlerDestroyedWithoutRunningReturnsItsBuffer) {
  BufferPool pool(16, 2);
  {
    asio::io_context loop;
    auto shared = std::make_shared<BufferHolder>(pool.get());
    asio::post(loop, [shared] { FAIL() << "the handler must not run"; });
    asio::post(loop, [buffer = std::make_shared<BufferHolder>(pool.get())] {});
    // Now only the pending handler owns this holder, so destroying the loop without running it is
    // what has to return the Buffer.
    shared.reset();
    std::vector<BufferHolder> taken;
    EXPECT_EQ(drain(pool, taken), 0u);  // both are held by pending handlers
  }
  std::vector<BufferHolder> taken;
  EXPECT_EQ(drain(pool, taken), 2u);
}

TEST(BufferPool, BufferGoesBackWhenTheLastCopyOfItsHandlerIsGone) {
  BufferPool pool(16, 1);
  asio::io_context loop;
  auto handler = [buffer = std::make_shared<BufferHolder>(pool.get())] {};
  auto copy = handler;
  asio::post(loop, std::move(handler));
  loop.run();
  EXPECT_FALSE(pool.get());  // the copy still holds it
  { auto gone = std::move(copy); }
  EXPECT_TRUE(pool.get());
}

TEST(Buffer, AppendStoresAllBytesOrNone) {
  BufferPool pool(16, 1);
  BufferHolder buffer = pool.get();
  ASSERT_TRUE(buffer->append("1234567"));
  EXPECT_FALSE(buffer->append("0123456789", 10));  // 9 bytes free
  EXPECT_EQ(buffer->length_, 7u);
  EXPECT_TRUE(buffer->append("", 0u));
  EXPECT_TRUE(buffer->append(""));
  // 7 + 9 = 16 fills the Buffer exactly, which works only if the refused 10 bytes above left
  // nothing behind.
  EXPECT_TRUE(buffer->append("abcdefghi", 9));
  EXPECT_TRUE(buffer->is_full());
  EXPECT_FALSE(buffer->append("z", 1));
  EXPECT_EQ(buffer->length_, 16u);
  EXPECT_EQ(std::memcmp(buffer->data_, "1234567abcdefghi", 16), 0);
}

TEST(Buffer, WritableIsTheFreePartAndReadableTheUsedPart) {
  BufferPool pool(32, 1);
  BufferHolder buffer = pool.get();
  EXPECT_EQ(buffer->writable().size(), 32u);
  EXPECT_EQ(buffer->readable().size(), 0u);
  ASSERT_TRUE(buffer->append("abc"));
  EXPECT_EQ(buffer->writable().data(), buffer->data_ + 3);
  EXPECT_EQ(buffer->writable().size(), 29u);
  EXPECT_EQ(buffer->readable().data(), buffer->data_);
  EXPECT_EQ(buffer->readable().size(), 3u);
  buffer->clear();
  EXPECT_EQ(buffer->free_space(), 32u);
  EXPECT_EQ(buffer->data_[0], 'a');  // clear keeps the bytes
}

}  // namespace

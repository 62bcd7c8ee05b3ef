// The pieces of a file answer, played as the connection plays them: each piece's Buffer bytes,
// then the file bytes it names, until the last piece. Whatever the Buffer size and the sending
// mode, the bytes are the header block and the body, and no Buffer is handed out over-full.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "buffer_pool.h"
#include "reply.h"
#include "response.h"

namespace {

struct Text {
  std::string text;
  bool append(const char* piece) {
    text += piece;
    return true;
  }
};

class ReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/http_reply_XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    path_ = pattern;
    for (int i = 0; i < 5000; ++i) data_ += static_cast<char>('a' + i % 26 + (i / 26) % 3);
    ASSERT_EQ(::write(fd, data_.data(), data_.size()), static_cast<ssize_t>(data_.size()));
    ::close(fd);
  }
  void TearDown() override { ::unlink(path_.c_str()); }

  // The whole answer and the number of pieces; "FAIL" when a step fails.
  std::string play(uint32_t buffer_size, const std::vector<ByteRange>& ranges, bool through_buffer,
                   uint32_t size_told = 0, int* pieces = nullptr) {
    BufferPool pool(buffer_size, 2);
    Reply reply(pool, false);
    FileAnswer answer;
    answer.size = size_told ? size_told : static_cast<uint32_t>(data_.size());
    answer.ranges = ranges;
    answer.type = "video/mp4";
    answer.through_buffer = through_buffer;
    Piece piece = reply.file(answer, ::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    std::string out;
    int count = 0;
    for (;; ++count) {
      if (piece.kind == Piece::Kind::fail || !piece.buffer) return "FAIL";
      EXPECT_LE(piece.buffer->length_, buffer_size);
      out.append(piece.buffer->data_, piece.buffer->length_);
      if (piece.count > 0) {
        std::string bytes(piece.count, '\0');
        const ssize_t n = ::pread(piece.file, bytes.data(), bytes.size(), piece.offset);
        out.append(bytes.data(), n > 0 ? static_cast<size_t>(n) : 0);
      }
      if (piece.kind == Piece::Kind::last) break;
      piece = reply.next(std::move(piece.buffer));
    }
    if (pieces) *pieces = count + 1;
    return out;
  }

  std::string expected(const std::vector<ByteRange>& ranges) const {
    Text out;
    const auto size = static_cast<uint32_t>(data_.size());
    build_get_file_response_header(out, "video/mp4", size, ranges);
    if (ranges.size() == 1)
      return out.text + data_.substr(ranges[0].first, range_length(ranges[0]));
    if (ranges.empty()) return out.text + data_;
    for (const ByteRange& range : ranges) {
      build_multipart_part_header(out, "video/mp4", range, size);
      out.text += data_.substr(range.first, range_length(range));
    }
    build_multipart_end(out);
    return out.text;
  }

  std::string path_;
  std::string data_;
};

TEST_F(ReplyTest, EveryModeAndBufferSizeGivesTheHeaderBlockAndTheBody) {
  const std::vector<std::vector<ByteRange>> cases = {
      {}, {{100, 4099}}, {{0, 0}, {2, 4999}}, {{4990, 4999}, {0, 9}, {20, 29}}};
  for (const uint32_t buffer_size : {200u, 512u, 16384u}) {
    for (const bool through_buffer : {false, true}) {
      for (const std::vector<ByteRange>& ranges : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << buffer_size << ", through buffer "
                                        << through_buffer << ", ranges " << ranges.size());
        EXPECT_EQ(play(buffer_size, ranges, through_buffer), expected(ranges));
      }
    }
  }
}

// Straight from the file, an answer is a few pieces however small the Buffer; through the
// Buffer, it takes about one piece per Buffer-full.
TEST_F(ReplyTest, FileBytesAreNamedNotCopiedUnlessAsked) {
  int pieces = 0;
  play(512, {}, false, 0, &pieces);
  EXPECT_EQ(pieces, 1);
  play(512, {}, true, 0, &pieces);
  EXPECT_GE(pieces, 10);
}

// A file shorter than the size its header announced ends the answer at its end.
TEST_F(ReplyTest, FileShorterThanToldEndsTheAnswerEarly) {
  const uint32_t told = static_cast<uint32_t>(data_.size()) + 3000;
  const std::string out = play(512, {}, true, told);
  ASSERT_NE(out, "FAIL");
  EXPECT_EQ(out.substr(out.size() - data_.size()), data_);
}

}  // namespace

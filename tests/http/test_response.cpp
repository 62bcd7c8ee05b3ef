/*
 * Checks the text of HTTP answers byte for byte: status lines, error pages, header blocks for
 * whole files and ranges, and the framing of multipart bodies. The builders write through the
 * append method of whatever sink they are given, so most tests use FixedSink, which is limited in
 * size and easy to compare, and one repeats a page with a pooled Buffer. A builder returns false
 * when its text does not fit. The multipart tests build the parts and add up their sizes to check
 * the Content-Length that is computed ahead of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "buffer_pool.h"
#include "response.h"

namespace {

// A buffer of fixed capacity that, like the pooled Buffer, stores nothing of a piece that
// does not fit.
struct FixedSink {
  // The default room is the size of the larger pooled buffer used below, enough for any answer
  // built here without an explicit limit.
  explicit FixedSink(size_t room = 16384) : capacity(room) {}
  bool append(const char* piece) {
    size_t n = std::strlen(piece);
    // A piece that fills the sink exactly is accepted. A refused piece leaves the earlier text in
    // place, and a shorter one could still be added later, so a builder has to stop at the first
    // false to avoid an answer with a hole in it.
    if (text.size() + n > capacity) return false;
    text += piece;
    return true;
  }
  size_t capacity;
  std::string text;
};

// The line end is part of each constant, so a builder can append the next header line directly.
TEST(StatusLines, ExactText) {
  EXPECT_STREQ(http_status::ok, "HTTP/1.1 200 OK\r\n");
  EXPECT_STREQ(http_status::partial_content, "HTTP/1.1 206 Partial content\r\n");
  EXPECT_STREQ(http_status::bad_request, "HTTP/1.1 400 Bad Request\r\n");
  EXPECT_STREQ(http_status::not_found, "HTTP/1.1 404 Not Found\r\n");
  EXPECT_STREQ(http_status::range_not_satisfiable,
               "HTTP/1.1 416 Requested Range Not Satisfiable\r\n");
  EXPECT_STREQ(http_status::not_implemented, "HTTP/1.1 501 Not Implemented\r\n");
}

// The lengths are written out by hand because they return as Content-Length values in the tests
// below, such as 85 for the 404 page and 129 for the 416 page.
TEST(ErrorPages, ExactTextAndLength) {
  struct Page {
    const char* body;
    const char* text;
    size_t length;
  };
  const Page pages[] = {
      {error_page::bad_request,
       "<html><head><title>Bad Request</title></head><body><h1>400 Bad Request</h1></body></html>",
       89},
      {error_page::not_found,
       "<html><head><title>Not Found</title></head><body><h1>404 Not Found</h1></body></html>", 85},
      {error_page::range_not_satisfiable,
       "<html><head><title>Requested Range Not Satisfiable</title></head><body><h1>416 Requested"
       " Range Not Satisfiable</h1></body></html>",
       129},
      {error_page::not_implemented,
       "<html><head><title>Not Implemented</title></head><body><h1>501 Not Implemented</h1>"
       "</body></html>",
       97},
  };
  for (const Page& page : pages) {
    EXPECT_STREQ(page.body, page.text);
    EXPECT_EQ(std::strlen(page.body), page.length);
  }
}

TEST(PageAnswer, NotFoundByteForByte) {
  FixedSink out;
  ASSERT_TRUE(
      build_response(out, http_status::not_found, content_type::text_html, error_page::not_found));
  EXPECT_EQ(out.text, std::string("HTTP/1.1 404 Not Found\r\n"
                                  "Connection: close\r\n"
                                  "Content-Type: text/html\r\n"
                                  "Content-Length: 85\r\n"
                                  "\r\n") +
                          error_page::not_found);
  // 90 bytes of header block and 85 of page. The capacity test below relies on this total.
  EXPECT_EQ(out.text.size(), 175u);
}

// The extra line is passed complete with its line end and is placed after Content-Length, before
// the empty line that closes the block.
TEST(PageAnswer, RangeNotSatisfiableCarriesItsContentRangeLine) {
  FixedSink out;
  ASSERT_TRUE(build_response(out, http_status::range_not_satisfiable, content_type::text_html,
                             error_page::range_not_satisfiable,
                             "Content-Range:  bytes */1000\r\n"));
  EXPECT_EQ(out.text, std::string("HTTP/1.1 416 Requested Range Not Satisfiable\r\n"
                                  "Connection: close\r\n"
                                  "Content-Type: text/html\r\n"
                                  "Content-Length: 129\r\n"
                                  "Content-Range:  bytes */1000\r\n"
                                  "\r\n") +
                          error_page::range_not_satisfiable);
}

// The length of the page is announced although the page is not sent, as an answer to HEAD
// requires.
TEST(PageAnswer, HeadAnswerStopsAtTheEmptyLine) {
  FixedSink out;
  ASSERT_TRUE(build_response_header(out, http_status::not_implemented, content_type::text_html,
                                    std::strlen(error_page::not_implemented)));
  EXPECT_EQ(out.text,
            "HTTP/1.1 501 Not Implemented\r\n"
            "Connection: close\r\n"
            "Content-Type: text/html\r\n"
            "Content-Length: 97\r\n"
            "\r\n");
}

// 175 is an exact fit and 174 is one byte short. 100 has room for the 90 header bytes but not for
// the page, and 10 cannot even take the status line.
TEST(PageAnswer, FailsWhenItDoesNotFitTheBuffer) {
  FixedSink exact(175);
  EXPECT_TRUE(build_response(exact, http_status::not_found, content_type::text_html,
                             error_page::not_found));
  for (size_t capacity : {174u, 100u, 10u}) {
    FixedSink small(capacity);
    EXPECT_FALSE(build_response(small, http_status::not_found, content_type::text_html,
                                error_page::not_found))
        << capacity;
  }
}

TEST(PageAnswer, BuiltIntoAPooledBuffer) {
  BufferPool small_pool(100, 1);
  // The holder is declared after its pool and so is destroyed before it; the same order is kept
  // for the larger pair.
  BufferHolder small = small_pool.get();
  EXPECT_FALSE(build_response(*small, http_status::not_found, content_type::text_html,
                              error_page::not_found));

  BufferPool pool(16384, 1);
  BufferHolder buffer = pool.get();
  ASSERT_TRUE(build_response(*buffer, http_status::not_found, content_type::text_html,
                             error_page::not_found));
  FixedSink expected;
  ASSERT_TRUE(build_response(expected, http_status::not_found, content_type::text_html,
                             error_page::not_found));
  // The string is built from length_, so the comparison does not depend on a terminating zero in
  // data_.
  EXPECT_EQ(std::string(buffer->data_, buffer->length_), expected.text);
}

// The dot counts among the four characters: /r/mp4 ends in "/mp4" and gets the general type, while
// .mp4 alone is enough. Paths shorter than four characters, the empty one included, also get the
// general type.
TEST(ContentTypes, ByLastFourCharactersInAnyCase) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case table[] = {
      {"/r/20240101AA.MP4", "video/mp4"},
      {"/r/a.mp4", "video/mp4"},
      {"/r/p.Jpg", "image/*"},
      {"/r/p.JPG", "image/*"},
      {"/log/httpd.log", "text/plain"},
      {"/x.LOG", "text/plain"},
      {"/r/p.jpeg", "*/*"},
      {"/r/a.mp3", "*/*"},
      {"/r/mp4", "*/*"},
      {"abc", "*/*"},
      {"", "*/*"},
      {".mp4", "video/mp4"},
  };
  for (const Case& c : table) EXPECT_STREQ(content_type_for(c.path), c.type) << c.path;
}

// An empty list of ranges means the whole file, which gives status 200 and no Content-Range line.
TEST(FileAnswerHeader, WholeFile) {
  FixedSink out;
  ASSERT_TRUE(build_get_file_response_header(out, content_type::video_mp4, 1000, {}));
  EXPECT_EQ(out.text,
            "HTTP/1.1 200 OK\r\n"
            "Connection: close\r\n"
            "Content-Type: video/mp4\r\n"
            "Content-Length: 1000\r\n"
            "\r\n");
}

TEST(FileAnswerHeader, EmptyFile) {
  FixedSink out;
  ASSERT_TRUE(build_get_file_response_header(out, content_type::image_any, 0, {}));
  EXPECT_EQ(out.text,
            "HTTP/1.1 200 OK\r\n"
            "Connection: close\r\n"
            "Content-Type: image/*\r\n"
            "Content-Length: 0\r\n"
            "\r\n");
}

// Both ends of a range are inclusive, so 0-99 is 100 bytes. Content-Length counts the range, while
// the file size appears only after the slash.
TEST(FileAnswerHeader, SingleRange) {
  FixedSink out;
  ASSERT_TRUE(build_get_file_response_header(out, content_type::video_mp4, 1000, {{0, 99}}));
  EXPECT_EQ(out.text,
            "HTTP/1.1 206 Partial content\r\n"
            "Connection: close\r\n"
            "Content-Type: video/mp4\r\n"
            "Content-Length: 100\r\n"
            "Content-Range:  bytes 0-99/1000\r\n"
            "\r\n");
}

// With two ranges the file's own type and the Content-Range lines move into the part headers. The
// 200 bytes are not just the 20 file bytes: the parts take 88 and 90 with their headers, and the
// closing boundary takes 22.
TEST(FileAnswerHeader, Multipart) {
  FixedSink out;
  ASSERT_TRUE(
      build_get_file_response_header(out, content_type::video_mp4, 1000, {{0, 9}, {20, 29}}));
  EXPECT_EQ(out.text,
            "HTTP/1.1 206 Partial content\r\n"
            "Connection: close\r\n"
            "Content-Type: multipart/byteranges;boundary=kvw_1234567890\r\n"
            "Content-Length: 200\r\n"
            "\r\n");
}

// The status line alone is 30 bytes and fits in 40; the whole block does not, and that must be
// reported.
TEST(FileAnswerHeader, FailsWhenItDoesNotFit) {
  FixedSink out(40);
  EXPECT_FALSE(build_get_file_response_header(out, content_type::video_mp4, 1000, {{0, 99}}));
}

// The line end before the boundary separates it from the bytes of the part before, and it is there
// for the first part too, so it counts in the length. The closing boundary differs by the two
// dashes after it.
TEST(Multipart, PartHeaderAndClosingBoundary) {
  FixedSink out;
  ASSERT_TRUE(build_multipart_part_header(out, content_type::video_mp4, {20, 29}, 1000));
  EXPECT_EQ(out.text,
            "\r\n--kvw_1234567890\r\n"
            "Content-Type: video/mp4\r\n"
            "Content-Range: bytes 20-29/1000\r\n"
            "\r\n");
  FixedSink end;
  ASSERT_TRUE(build_multipart_end(end));
  EXPECT_EQ(end.text, "\r\n--kvw_1234567890--\r\n");

  FixedSink small(30);
  EXPECT_FALSE(build_multipart_part_header(small, content_type::video_mp4, {20, 29}, 1000));
}

// The body as it goes out: every part header with its bytes, then the closing boundary.
uint64_t sent_body_length(const char* type, uint32_t file_size,
                          const std::vector<ByteRange>& ranges) {
  // 64 bits, because the ranges together can exceed what a 32-bit file size can hold.
  uint64_t length = 0;
  for (const ByteRange& range : ranges) {
    FixedSink part;
    EXPECT_TRUE(build_multipart_part_header(part, type, range, file_size));
    length += part.text.size() + range_length(range);
  }
  FixedSink end;
  EXPECT_TRUE(build_multipart_end(end));
  return length + end.text.size();
}

// The size of a part header depends on how many digits its offsets and the file size have, so the
// rows vary these from one digit to ten. They also cover ranges out of file order and ranges of a
// single byte.
TEST(Multipart, ContentLengthEqualsTheBody) {
  struct Case {
    const char* type;
    uint32_t file_size;
    std::vector<ByteRange> ranges;
  };
  const Case table[] = {
      {content_type::video_mp4, 1000, {{0, 9}, {20, 29}}},
      {content_type::video_mp4, 1000, {{20, 29}, {0, 9}}},
      {content_type::image_any, 7, {{0, 0}, {6, 6}}},
      {content_type::any, 123456789, {{0, 99999}, {100000, 123456788}, {5, 5}}},
      {content_type::text_plain, 4000000000u, {{0, 0}, {3999999999u, 3999999999u}}},
  };
  for (const Case& c : table) {
    EXPECT_EQ(multipart_content_length(c.type, c.file_size, c.ranges),
              sent_body_length(c.type, c.file_size, c.ranges));
  }
  // The helper uses the same builders as the answer, so a fixed sum is needed as well: headers of
  // 78 and 80 bytes with 10 file bytes each, then 22 for the end.
  EXPECT_EQ(multipart_content_length(content_type::video_mp4, 1000, {{0, 9}, {20, 29}}),
            88u + 90u + 22u);
}

// The ranges hold 0x80000000 and 0x7FFFFFFF bytes, together exactly 0xFFFFFFFF, the largest 32-bit
// value. The part headers push the total over it, so a 32-bit sum would wrap round to a small
// number.
TEST(Multipart, ContentLengthPastFourGigabytesIsNotCut) {
  const uint32_t size = 0xFFFFFFFF;
  const std::vector<ByteRange> ranges = {{0, 0x7FFFFFFF}, {0x80000000, 0xFFFFFFFE}};
  uint64_t length = multipart_content_length(content_type::video_mp4, size, ranges);
  EXPECT_EQ(length, sent_body_length(content_type::video_mp4, size, ranges));
  EXPECT_GT(length, 0xFFFFFFFFull);

  FixedSink out;
  ASSERT_TRUE(build_get_file_response_header(out, content_type::video_mp4, size, ranges));
  // The header line must print the full 64-bit value too, not just compute it.
  EXPECT_NE(out.text.find("Content-Length: " + std::to_string(length) + "\r\n"), std::string::npos);
}

}  // namespace

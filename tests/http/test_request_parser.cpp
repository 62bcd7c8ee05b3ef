/*
 * Checks the request parser on fixed request texts: which bytes it accepts or refuses, with which
 * error, and what the filled result then holds. Parsed runs one parse over a text it owns, and
 * most of the tests read the outcome from it. The table of Case rows feeds two parameterised
 * tests, one parsing the text in a single call and one feeding it to a RequestParser byte by byte,
 * and both must agree with the row. The later tests look at single fields, at refusal messages and
 * at the StringSpan comparisons. Spans in a result point into the parsed text, so that text has to
 * outlive them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <utility>

#include "request_parser.h"

using http::ParseError;

namespace {

// A request buffer holding text, parsed once; the spans of result point into text, so it is
// neither copied nor moved.
struct Parsed {
  // The text is moved into its final place before the parse runs in the constructor body, so the
  // spans are taken from the member and not from the argument. buffer_full says that no more bytes
  // can fit, eof that no more will come; both matter only for a message that is still incomplete.
  explicit Parsed(std::string bytes, bool buffer_full = false, bool eof = false)
      : text(std::move(bytes)) {
    error = http::parse_request(text.data(), static_cast<uint32_t>(text.size()), buffer_full, eof,
                                result);
  }
  // A short std::string keeps its characters inside the object, so even a move could leave the
  // spans pointing at the old one. Deleting the copy operations also keeps the compiler from
  // adding move operations.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  // Needs the result as well as the error, since some messages carry a number or an address taken
  // from it.
  std::string message() const { return http::parse_error_message(error, result); }

  const std::string text;
  ParseRequestResult result;
  ParseError error;
};

// Header names run from X-0 to X-(count - 1), and the empty line at the end completes the request.
// So with_headers(100) ends with X-99, and with_headers(101) differs from it by one line only.
std::string with_headers(int count) {
  std::string text = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < count; ++i) text += "X-" + std::to_string(i) + ": v\r\n";
  return text + "\r\n";
}

// One row of the table: the bytes, the two flags given with them and the expected outcome.
// complete is compared only when error is none; in a refusal row it is just false.
struct Case {
  const char* name;
  std::string text;
  bool buffer_full;
  bool eof;
  ParseError error;
  bool complete;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// With it a failing row is shown by its name, not by a dump of its members.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RequestChecks : public testing::TestWithParam<Case> {};

TEST_P(RequestChecks, RefusesOrAccepts) {
  const Case& c = GetParam();
  Parsed p(c.text, c.buffer_full, c.eof);
  EXPECT_EQ(p.error, c.error) << p.message();
  // After a refusal nothing is asserted about the result, so the parser is free to leave it partly
  // filled.
  if (c.error == ParseError::none) {
    EXPECT_EQ(p.result.message_complete, c.complete);
  }
}

// The same bytes arriving one at a time: each call parses only the new byte, and the
// outcome is that of the single parse, and so are the spans of an accepted request.
TEST_P(RequestChecks, ByteByByteGivesTheSameOutcome) {
  const Case& c = GetParam();
  Parsed whole(c.text, c.buffer_full, c.eof);
  ParseRequestResult result;
  // The parser is bound to one result and keeps its place between calls, so the same parser and
  // result must serve the whole loop.
  http::RequestParser parser(result);
  ParseError error = ParseError::none;
  const auto size = static_cast<uint32_t>(whole.text.size());
  // length is the count of bytes received so far, not the size of the new piece, and the data
  // pointer stays the same. The loop ends at the first error, which may come well before the last
  // byte.
  for (uint32_t length = 1; length <= size && error == ParseError::none; ++length) {
    // The flags hold only once the last byte is in. Given earlier, they would turn an unfinished
    // prefix into too_large or not_complete: BodyIncompleteFull would be refused at its first
    // byte, and so would CompleteFillingBuffer, which has to be accepted.
    const bool last = length == size;
    error = parser.parse(whole.text.data(), length, last && c.buffer_full, last && c.eof);
  }
  // With an empty text the loop makes no call at all, so the flags are passed here with zero
  // bytes.
  if (size == 0) error = parser.parse(whole.text.data(), 0, c.buffer_full, c.eof);
  EXPECT_EQ(error, c.error);
  if (c.error != ParseError::none) return;
  // In the Pipelined rows the loop goes on calling parse after the first message is complete.
  // These comparisons therefore also show that the later bytes change neither the fields nor
  // nparsed.
  EXPECT_EQ(result.message_complete, whole.result.message_complete);
  EXPECT_EQ(result.header_count, whole.result.header_count);
  for (uint32_t i = 0; i < result.header_count; ++i) {
    EXPECT_EQ(result.headers[i].field.view(), whole.result.headers[i].field.view());
    EXPECT_EQ(result.headers[i].value.view(), whole.result.headers[i].value.view());
  }
  EXPECT_EQ(result.path.view(), whole.result.path.view());
  EXPECT_EQ(result.query.view(), whole.result.query.view());
  EXPECT_EQ(result.nparsed, whole.result.nparsed);
}

const std::string kGet = "GET /a HTTP/1.1\r\nHost: x\r\n\r\n";

// The lambda at the end makes the row's name part of the test name, so names must be unique and
// use only letters, digits and underscores. The dot rows pin the rule that a path segment must be
// exactly two dots to be refused: /a.. and /.../b pass, although the latter contains the
// characters ../, and /..%2f passes because the check does not decode it. In the completeness rows
// the same bytes give none, too_large or not_complete depending only on the flags.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestChecks,
    testing::Values(
        Case{"Get11", kGet, false, false, ParseError::none, true},
        Case{"Get10", "GET /a HTTP/1.0\r\n\r\n", false, false, ParseError::none, true},
        Case{"Head", "HEAD /a HTTP/1.1\r\n\r\n", false, false, ParseError::none, true},
        Case{"Post", "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", false, false,
             ParseError::none, true},
        Case{"CompleteThenEof", kGet, false, true, ParseError::none, true},
        Case{"CompleteFillingBuffer", kGet, true, false, ParseError::none, true},
        // malformed bytes
        Case{"Garbage", "GARBAGE\r\n\r\n", false, false, ParseError::parser_error, false},
        Case{"BadHeaderLine", "GET / HTTP/1.1\r\nNo colon\r\n\r\n", false, false,
             ParseError::parser_error, false},
        Case{"FoldedHeader", "GET / HTTP/1.1\r\nFoo: a\r\n b\r\n\r\n", false, false,
             ParseError::folded_header, false},
        Case{"FoldedWithTab", "GET / HTTP/1.1\r\nFoo: a\r\n\tb\r\n\r\n", false, false,
             ParseError::folded_header, false},
        // header count
        Case{"Headers100", with_headers(100), false, false, ParseError::none, true},
        Case{"Headers101", with_headers(101), false, false, ParseError::too_many_headers, false},
        // upgrade
        Case{"Upgrade", "GET / HTTP/1.1\r\nConnection: upgrade\r\nUpgrade: ws\r\n\r\n", false,
             false, ParseError::upgrade, false},
        Case{"Connect", "CONNECT a:80 HTTP/1.1\r\n\r\n", false, false, ParseError::upgrade, false},
        // version
        Case{"Version12", "GET / HTTP/1.2\r\n\r\n", false, false, ParseError::bad_version, false},
        Case{"Version20", "GET / HTTP/2.0\r\n\r\n", false, false, ParseError::bad_version, false},
        Case{"Version09", "GET / HTTP/0.9\r\n\r\n", false, false, ParseError::bad_version, false},
        // target
        Case{"BadPort", "GET http://h:99999/ HTTP/1.1\r\n\r\n", false, false, ParseError::bad_url,
             false},
        // method
        Case{"Put", "PUT / HTTP/1.1\r\n\r\n", false, false, ParseError::bad_method, false},
        Case{"Delete", "DELETE / HTTP/1.1\r\n\r\n", false, false, ParseError::bad_method, false},
        Case{"Options", "OPTIONS / HTTP/1.1\r\n\r\n", false, false, ParseError::bad_method, false},
        // path
        Case{"DotDotInside", "GET /x/../y HTTP/1.1\r\n\r\n", false, false,
             ParseError::path_has_dot_segment, false},
        Case{"DotDotAtEnd", "GET /a/.. HTTP/1.1\r\n\r\n", false, false,
             ParseError::path_has_dot_segment, false},
        Case{"DotDotOnly", "GET /.. HTTP/1.1\r\n\r\n", false, false,
             ParseError::path_has_dot_segment, false},
        Case{"DotDotFirst", "GET /../etc HTTP/1.1\r\n\r\n", false, false,
             ParseError::path_has_dot_segment, false},
        Case{"DotDotAbsoluteForm", "GET http://h/a/../b HTTP/1.1\r\n\r\n", false, false,
             ParseError::path_has_dot_segment, false},
        Case{"DotDotBeforeQuery", "GET /a/..?x HTTP/1.1\r\n\r\n", false, false,
             ParseError::path_has_dot_segment, false},
        Case{"Asterisk", "GET * HTTP/1.1\r\n\r\n", false, false, ParseError::path_not_absolute,
             false},
        Case{"NoPath", "GET http://host HTTP/1.1\r\n\r\n", false, false,
             ParseError::path_not_absolute, false},
        Case{"EncodedDotsAreNames", "GET /..%2f HTTP/1.1\r\n\r\n", false, false, ParseError::none,
             true},
        Case{"TrailingDotsInName", "GET /a.. HTTP/1.1\r\n\r\n", false, false, ParseError::none,
             true},
        Case{"ThreeDots", "GET /.../b HTTP/1.1\r\n\r\n", false, false, ParseError::none, true},
        Case{"DotDotInQuery", "GET /a?p=../b HTTP/1.1\r\n\r\n", false, false, ParseError::none,
             true},
        // completeness
        Case{"HeadersIncomplete", "GET /abc HTTP/1.1\r\nHo", false, false, ParseError::none, false},
        Case{"HeadersIncompleteFull", "GET /abc HTTP/1.1\r\nHo", true, false, ParseError::too_large,
             false},
        Case{"HeadersIncompleteEof", "GET /abc HTTP/1.1\r\nHo", false, true,
             ParseError::not_complete, false},
        Case{"BodyIncomplete", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", false, false,
             ParseError::none, false},
        Case{"BodyIncompleteFull", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", true, false,
             ParseError::too_large, false},
        Case{"BodyIncompleteEof", "GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nabc", false, true,
             ParseError::not_complete, false},
        // checks of the request line wait for the end of the header block
        Case{"BadVersionNotYetComplete", "GET / HTTP/1.2\r\nHost: x\r\n", false, false,
             ParseError::none, false},
        Case{"BadPathNotYetComplete", "GET /../x HTTP/1.1\r\nHost: x\r\n", false, false,
             ParseError::none, false},
        // a pipelined second request is left alone, even when it is malformed
        Case{"Pipelined", kGet + "GET /b HTTP/1.1\r\n\r\n", false, false, ParseError::none, true},
        Case{"PipelinedGarbage", kGet + "\x01\x02 garbage", false, false, ParseError::none, true}),
    [](const testing::TestParamInfo<Case>& test) { return test.param.name; });

// url keeps the whole target, while path and query leave out the question mark between them. A
// target without one gives an empty query.
TEST(RequestParse, SplitsTargetIntoPathAndQuery) {
  Parsed get("GET /a/b?fmt=thumb HTTP/1.1\r\n\r\n");
  ASSERT_EQ(get.error, ParseError::none);
  EXPECT_EQ(get.result.url.view(), "/a/b?fmt=thumb");
  EXPECT_EQ(get.result.path.view(), "/a/b");
  EXPECT_EQ(get.result.query.view(), "fmt=thumb");
  EXPECT_EQ(get.result.method, RequestMethod::get);

  Parsed head("HEAD /a/b HTTP/1.0\r\n\r\n");
  ASSERT_EQ(head.error, ParseError::none);
  EXPECT_EQ(head.result.path.view(), "/a/b");
  EXPECT_TRUE(head.result.query.empty());
  EXPECT_EQ(head.result.method, RequestMethod::head);
  EXPECT_EQ(head.result.http_minor, 0u);
}

// Scheme, host and port are dropped, so code that maps the path to a file sees the same path as
// with the short form of the target.
TEST(RequestParse, AbsoluteFormYieldsOnlyThePath) {
  Parsed p("GET http://camera:8080/DCIM/x.mp4?fmt=thumb HTTP/1.1\r\n\r\n");
  ASSERT_EQ(p.error, ParseError::none);
  EXPECT_EQ(p.result.path.view(), "/DCIM/x.mp4");
  EXPECT_EQ(p.result.query.view(), "fmt=thumb");
}

// Names keep the case they were sent in, as RANGE shows, so a lookup has to ignore case itself. A
// header with nothing after the colon still takes an entry, with an empty value.
TEST(RequestParse, KeepsHeaderLinesInOrder) {
  Parsed p("GET / HTTP/1.1\r\nHost: cam\r\nEmpty:\r\nRANGE: bytes=0-9\r\n\r\n");
  ASSERT_EQ(p.error, ParseError::none);
  // A fatal assertion, because the lines below index entries that are filled only up to
  // header_count.
  ASSERT_EQ(p.result.header_count, 3u);
  EXPECT_EQ(p.result.headers[0].field.view(), "Host");
  EXPECT_EQ(p.result.headers[0].value.view(), "cam");
  EXPECT_EQ(p.result.headers[1].field.view(), "Empty");
  EXPECT_TRUE(p.result.headers[1].value.empty());
  EXPECT_EQ(p.result.headers[2].field.view(), "RANGE");
  EXPECT_EQ(p.result.headers[2].value.view(), "bytes=0-9");
}

// The second request differs in path, has no query and brings another header. Had it reached the
// result, url would read /b or header_count would be 2.
TEST(RequestParse, PipelinedRequestDoesNotReachTheFirstOne) {
  Parsed p("GET /a?x HTTP/1.1\r\nHost: x\r\n\r\nGET /b HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n");
  ASSERT_EQ(p.error, ParseError::none);
  EXPECT_EQ(p.result.url.view(), "/a?x");
  EXPECT_EQ(p.result.path.view(), "/a");
  EXPECT_EQ(p.result.query.view(), "x");
  ASSERT_EQ(p.result.header_count, 1u);
  EXPECT_EQ(p.result.headers[0].field.view(), "Host");
}

// How far a message has come: begun as soon as its first byte is parsed, complete with its
// body; the body span covers the body bytes received so far.
TEST(RequestParse, MessageBegunCompleteAndBody) {
  // body is what the span must cover at that point, not what Content-Length announces: after "hel"
  // it has 3 of the 5 bytes and the message is not complete.
  struct Stage {
    std::string text;
    bool begun;
    bool complete;
    std::string body;
  };
  // Content-Length is 5, so the last two stages differ just by the bytes that finish the body. The
  // empty stage shows that zero bytes without eof are no error.
  const std::string post = "POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  const Stage stages[] = {
      {"", false, false, ""},
      {"G", true, false, ""},
      {post + "hel", true, false, "hel"},
      {post + "hello", true, true, "hello"},
  };
  for (const Stage& stage : stages) {
    SCOPED_TRACE(stage.text);
    Parsed p(stage.text);
    ASSERT_EQ(p.error, ParseError::none) << p.message();
    EXPECT_EQ(p.result.message_begun, stage.begun);
    EXPECT_EQ(p.result.message_complete, stage.complete);
    EXPECT_EQ(p.result.body.view(), stage.body);
  }
}

// The entry at index 99 is the last one the limit allows; reading it back shows that it is stored
// and not merely counted.
TEST(RequestParse, HundredHeadersAllStored) {
  Parsed p(with_headers(100));
  ASSERT_EQ(p.error, ParseError::none);
  ASSERT_EQ(p.result.header_count, 100u);
  EXPECT_EQ(p.result.headers[99].field.view(), "X-99");
}

// Methods are reported by number, so the expected texts depend on the numbering in the parser's
// method enum. CONNECT gets the upgrade message and not the method one, which fixes the order of
// those two checks.
TEST(RequestParse, RefusalMessages) {
  struct Expect {
    std::string text;
    std::string message;
  };
  const Expect table[] = {
      {"GET / HTTP/1.2\r\n\r\n", "invalid http version: 1.2"},
      {"GET / HTTP/2.0\r\n\r\n", "invalid http version: 2.0"},
      {"PUT / HTTP/1.1\r\n\r\n", "not support method: 4"},
      {"DELETE / HTTP/1.1\r\n\r\n", "not support method: 0"},
      {"OPTIONS / HTTP/1.1\r\n\r\n", "not support method: 6"},
      {"GET /x/../y HTTP/1.1\r\n\r\n", "http path can not have ../"},
      {"GET * HTTP/1.1\r\n\r\n", "http path must begin with /"},
      {"CONNECT a:80 HTTP/1.1\r\n\r\n", "not support http upgrade"},
      {with_headers(101), "too many headers"},
      {"GET / HTTP/1.1\r\nFoo: a\r\n b\r\n\r\n", "folded header line"},
  };
  for (const Expect& e : table) {
    // The temporary Parsed lives until the end of the full expression, long enough for message()
    // to read its result.
    EXPECT_EQ(Parsed(e.text).message(), e.message) << e.text;
  }
  // This message contains the address of the result, so the object needs a name here and the
  // expected text is built at run time with the same pointer format.
  Parsed bad_url("GET http://h:99999/ HTTP/1.1\r\n\r\n");
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&bad_url.result));
  EXPECT_EQ(bad_url.message(), std::string("url invalid: ") + address);
  Parsed garbage("GARBAGE\r\n\r\n");
  // The number is taken from the result instead of being written out, so first it must be shown to
  // be non-zero, or a missing error number would pass.
  EXPECT_NE(garbage.result.parser_error_number, 0u);
  EXPECT_EQ(garbage.message(),
            "invalid http request: " + std::to_string(garbage.result.parser_error_number));
  // Identical bytes, with only the flag changed: the third argument is eof, the second
  // buffer_full.
  EXPECT_EQ(Parsed("GET / HTTP/1.1\r\nHo", false, true).message(), "request not complete");
  EXPECT_EQ(Parsed("GET / HTTP/1.1\r\nHo", true, false).message(), "request too large");
}

// find returns a pointer into the text, here offset 3, and an empty needle matches at the start.
// "y/" begins at the last byte and the longer needle exceeds the span by one, so both would need a
// byte beyond the end and must give nullptr. equals compares the full length: a prefix is not
// enough.
TEST(StringSpanOps, FindEqualsIequals) {
  const std::string text = "/x/../y";
  StringSpan s{text.data(), static_cast<uint32_t>(text.size())};
  EXPECT_EQ(s.find("../"), text.data() + 3);
  EXPECT_EQ(s.find(""), text.data());
  EXPECT_EQ(s.find("y/"), nullptr);
  EXPECT_EQ(s.find("/x/../y/"), nullptr);
  EXPECT_TRUE(s.equals("/x/../y"));
  EXPECT_FALSE(s.equals("/x/../"));

  const std::string query = "FMT=Thumb";
  StringSpan q{query.data(), static_cast<uint32_t>(query.size())};
  // Only the span's side is folded to lower case.
  EXPECT_TRUE(q.iequals("fmt=thumb"));
  EXPECT_FALSE(q.iequals("FMT=THUMB"));  // the literal must be lower case
  EXPECT_FALSE(q.iequals("fmt=thumbs"));
  EXPECT_TRUE(StringSpan{}.equals(""));
  EXPECT_TRUE(StringSpan{}.iequals(""));
}

}  // namespace

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "byte_range.h"
#include "misc.h"

// Needed by EXPECT_EQ on whole vectors. It stands outside the unnamed namespace because
// std::vector's comparison finds it through the namespace of ByteRange.
static bool operator==(const ByteRange& a, const ByteRange& b) {
  return a.first == b.first && a.last == b.last;
}

// GoogleTest finds this by argument type and prints the bounds of a failed comparison instead of
// raw bytes.
static void PrintTo(const ByteRange& r, std::ostream* os) {
  *os << "{" << r.first << ", " << r.last << "}";
}

namespace {

// Short form for the tables: {500, U} is a range without an end, {U, 100} a suffix of 100 bytes.
constexpr uint32_t U = kRangeUnset;

// The result only points into text, which must outlive it. A call such as span(c.value) makes a
// temporary string that lives to the end of the full expression, long enough for the parser call
// around it.
StringSpan span(const std::string& text) {
  return {text.data(), static_cast<uint32_t>(text.size())};
}

// For a refused value the ranges are not compared, so their {} in the table says nothing about
// what the parser leaves in the vector.
struct ParseCase {
  const char* value;
  bool accepted;
  std::vector<ByteRange> ranges;  // as parsed, before normalisation
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class RangeParse : public testing::TestWithParam<ParseCase> {};

TEST_P(RangeParse, ParsesItemsInOrder) {
  const ParseCase& c = GetParam();
  std::vector<ByteRange> ranges;
  // ASSERT rather than EXPECT: after a wrong verdict a comparison of the ranges would only add
  // noise.
  ASSERT_EQ(parse_range_header(span(c.value), ranges), c.accepted) << c.value;
  if (c.accepted) {
    EXPECT_EQ(ranges, c.ranges) << c.value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RangeParse,
    testing::Values(
        // single, open-ended, suffix
        ParseCase{"bytes=0-99", true, {{0, 99}}}, ParseCase{"bytes=500-", true, {{500, U}}},
        ParseCase{"bytes=7", true, {{7, U}}}, ParseCase{"bytes=-100", true, {{U, 100}}},
        ParseCase{"bytes=-0", true, {{U, 0}}},
        // multiple, order kept, trailing comma
        ParseCase{"bytes=0-9,20-29", true, {{0, 9}, {20, 29}}},
        ParseCase{"bytes=20-29,0-9", true, {{20, 29}, {0, 9}}},
        ParseCase{"bytes=0-1,", true, {{0, 1}}},
        // unit in any case, spaces dropped, characters behind the numbers ignored
        ParseCase{"BYTES = 0-1", true, {{0, 1}}},
        ParseCase{"Bytes=0 - 1 , 3 - 4", true, {{0, 1}, {3, 4}}},
        ParseCase{"bytes=0-1x", true, {{0, 1}}}, ParseCase{"bytes=5-3", true, {{5, 3}}},
        // malformed
        ParseCase{"", false, {}}, ParseCase{"   ", false, {}}, ParseCase{"bytes", false, {}},
        ParseCase{"bytes=", false, {}}, ParseCase{"bytes=0-1,,5-6", false, {}},
        ParseCase{"bytes=-", false, {}}, ParseCase{"bytes=abc", false, {}},
        ParseCase{"items=0-1", false, {}}, ParseCase{"bytes=\t0-1", false, {}},
        // signs are not part of a number
        ParseCase{"bytes=+5-9", false, {}}, ParseCase{"bytes=--5", false, {}},
        ParseCase{"bytes=-+5", false, {}}, ParseCase{"bytes=5-+9", true, {{5, U}}},
        ParseCase{"bytes=0--1", true, {{0, U}}},
        // numbers past 32 bits are held just below the unset mark
        ParseCase{"bytes=4294967295-", true, {{0xFFFFFFFE, U}}},
        ParseCase{"bytes=4294967296-", true, {{0xFFFFFFFE, U}}},
        ParseCase{"bytes=99999999999999999999999-", true, {{0xFFFFFFFE, U}}},
        ParseCase{"bytes=18446744073709551616-", true, {{0xFFFFFFFE, U}}},  // 2^64
        ParseCase{"bytes=0-18446744073709551617", true, {{0, 0xFFFFFFFE}}},
        ParseCase{"bytes=0-99999999999999999999999", true, {{0, 0xFFFFFFFE}}},
        ParseCase{"bytes=-99999999999999999999999", true, {{U, 0xFFFFFFFE}}}));

TEST(RangeParse, StartsWithIcase) {
  struct Case {
    const char* text;
    const char* prefix;
    bool expected;
  };
  const Case cases[] = {
      {"bytes=0-1", "bytes=", true},
      {"BYTES=0-1", "bytes=", true},
      {"bytes=", "BYTES=", true},
      {"byte", "bytes=", false},
      {"bytes:0", "bytes=", false},
      {"", "", true},
      {"abc", "", true},
      {"", "a", false},
      {"b\xe9", "B\xe9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.prefix);
    EXPECT_EQ(starts_with_icase(c.text, c.prefix), c.expected);
  }
}

TEST(RangeParse, ValueOfAtMost126Bytes) {
  std::string value = "bytes=0-";
  // "bytes=0-" has 8 bytes, so 118 nines bring the value to 126. The huge number is no reason for
  // refusal, as it is clamped; the one byte added below is.
  value += std::string(126 - value.size(), '9');
  std::vector<ByteRange> ranges;
  EXPECT_TRUE(parse_range_header(span(value), ranges));
  value += "9";
  EXPECT_FALSE(parse_range_header(span(value), ranges));
}

struct CheckCase {
  const char* value;
  uint32_t file_size;
  bool satisfiable;
  std::vector<ByteRange> ranges;  // after normalisation; empty means the whole file
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << '"' << c.value << "\" of " << c.file_size << " bytes";
}

class RangeCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(RangeCheck, NormalisesAgainstTheFileSize) {
  const CheckCase& c = GetParam();
  std::vector<ByteRange> ranges;
  // Each value in this table must parse, so that a refusal can come only from the check against
  // the size.
  ASSERT_TRUE(parse_range_header(span(c.value), ranges)) << c.value;
  ASSERT_EQ(ranges_satisfiable(ranges, c.file_size), c.satisfiable) << c.value;
  if (c.satisfiable) {
    EXPECT_EQ(ranges, c.ranges) << c.value;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RangeCheck,
    testing::Values(CheckCase{"bytes=0-99", 1000, true, {{0, 99}}},
                    CheckCase{"bytes=0-0", 1000, true, {{0, 0}}},
                    CheckCase{"bytes=999-999", 1000, true, {{999, 999}}},
                    // clamp
                    CheckCase{"bytes=990-5000", 1000, true, {{990, 999}}},
                    CheckCase{"bytes=500-", 1000, true, {{500, 999}}},
                    CheckCase{"bytes=7", 1000, true, {{7, 999}}},
                    CheckCase{"bytes=-100", 1000, true, {{900, 999}}},
                    CheckCase{"bytes=-1000", 1000, true, {{0, 999}}},
                    CheckCase{"bytes=-2000", 1000, true, {{0, 999}}},
                    CheckCase{"bytes=0-99999999999999999999", 1000, true, {{0, 999}}},
                    CheckCase{"bytes=-99999999999999999999", 1000, true, {{0, 999}}},
                    // unsatisfiable
                    CheckCase{"bytes=1000-", 1000, false, {}},
                    CheckCase{"bytes=1000-1000", 1000, false, {}},
                    CheckCase{"bytes=-0", 1000, false, {}}, CheckCase{"bytes=5-3", 1000, false, {}},
                    CheckCase{"bytes=0-9,5000-6000", 1000, false, {}},
                    CheckCase{"bytes=4294967296-", 1000, false, {}},
                    CheckCase{"bytes=4294967296-", 0x7FFFFFFF, false, {}},
                    CheckCase{"bytes=0-", 0, false, {}}, CheckCase{"bytes=-5", 0, false, {}},
                    // disjoint ranges stay as given, adjacent ones included
                    CheckCase{"bytes=0-9,20-29", 1000, true, {{0, 9}, {20, 29}}},
                    CheckCase{"bytes=20-29,0-9", 1000, true, {{20, 29}, {0, 9}}},
                    CheckCase{"bytes=0-9,10-19", 1000, true, {{0, 9}, {10, 19}}},
                    CheckCase{"bytes=-10,0-9", 1000, true, {{990, 999}, {0, 9}}},
                    // overlapping ranges give the whole file
                    CheckCase{"bytes=0-99,50-149", 1000, true, {}},
                    CheckCase{"bytes=0-9,0-9", 1000, true, {}},
                    CheckCase{"bytes=0-,-1", 1000, true, {}},
                    CheckCase{"bytes=100-199,0-9,150-", 1000, true, {}},
                    CheckCase{"bytes=0-9,990-5000,995-", 1000, true, {}}));

TEST(RangeCheck, RepeatedRangesCannotMultiplyTheFile) {
  // From 8 bytes, 39 additions of 3 bytes reach 125, which gives 40 ranges that each cover the
  // whole file.
  std::string value = "bytes=0-";
  while (value.size() + 3 <= 126) value += ",0-";
  std::vector<ByteRange> ranges;
  ASSERT_TRUE(parse_range_header(span(value), ranges));
  ASSERT_GT(ranges.size(), 30u);
  ASSERT_TRUE(ranges_satisfiable(ranges, 1000));
  // Empty stands for the file sent once, not 40 times.
  EXPECT_TRUE(ranges.empty());
}

TEST(RangeCheck, NoRangesAreSatisfiable) {
  std::vector<ByteRange> ranges;
  // A request without ranges is fine even for an empty file, whereas "bytes=0-" of 0 bytes is
  // refused in the table above.
  EXPECT_TRUE(ranges_satisfiable(ranges, 0));
  EXPECT_TRUE(ranges_satisfiable(ranges, 1000));
}

TEST(RangeLength, CountsBothBounds) {
  EXPECT_EQ(range_length({0, 0}), 1u);
  EXPECT_EQ(range_length({0, 999}), 1000u);
  EXPECT_EQ(range_length({990, 999}), 10u);
  // The largest bound the parser yields still gives a length that fits 32 bits: 0xFFFFFFFE + 1 =
  // 0xFFFFFFFF.
  EXPECT_EQ(range_length({0, 0xFFFFFFFE}), 0xFFFFFFFFu);
}

}  // namespace

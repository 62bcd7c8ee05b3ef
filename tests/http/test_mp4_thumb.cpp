#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include "mp4_thumb.h"
#include "temp_files.h"

namespace fs = std::filesystem;

namespace {

// Big-endian, as MP4 box sizes are, and only the low 32 bits are kept: 500 becomes 00 00 01 F4.
// The wide parameter lets callers pass a size_t or half of a 64-bit value without a cast.
std::string be32(uint64_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string be64(uint64_t v) { return be32(v >> 32) + be32(v & 0xFFFFFFFF); }

// The size field counts its own 8 header bytes as well as the payload, so box("ftyp", "isom")
// announces 12. The type has to be four characters long, or the payload would not start where a
// reader expects it.
std::string box(const std::string& type, const std::string& payload) {
  return be32(8 + payload.size()) + type + payload;
}

// A box in the 64-bit size form: size field 1, then the size behind the type.
std::string large_box(const std::string& type, const std::string& payload) {
  // The header takes 16 bytes here, 4 for the marker, 4 for the type and 8 for the real size,
  // which again includes the header.
  return be32(1) + type + be64(16 + payload.size()) + payload;
}

// A box header announcing size while carrying payload of another length.
std::string raw_box(uint32_t size, const std::string& type, const std::string& payload = {}) {
  return be32(size) + type + payload;
}

// CUST payload: 32 bytes of box data holding the stored JPEG length, then the picture.
std::string cust_payload(const std::string& jpeg, uint16_t stored_length) {
  std::string data(kCustJpegOffset, '\0');
  // The length is stored low byte first, unlike the big-endian box sizes around it: 500 is 0x01F4
  // and is written as F4 01 at offsets 2 and 3.
  data[2] = static_cast<char>(stored_length & 0xFF);
  data[3] = static_cast<char>(stored_length >> 8);
  return data + jpeg;
}

// The size must be at least 2, because the first two bytes are overwritten with the JPEG start
// marker without a check. A different fill lets a test tell two pictures apart.
std::string jpeg(size_t size, char fill = 'J') {
  std::string picture(size, fill);
  picture[0] = '\xFF';
  picture[1] = '\xD8';
  return picture;
}

std::string cust(const std::string& picture) {
  // The stored length matches the picture only up to 65535 bytes, where the cast starts to wrap.
  // Tests that need a length differing from the picture call cust_payload themselves.
  return box("CUST", cust_payload(picture, static_cast<uint16_t>(picture.size())));
}

// A complete recording in which moov comes last, so the search has to step over the 3008-byte mdat
// box, and over mvhd inside moov, before it reaches the picture.
std::string recording(const std::string& picture) {
  return box("ftyp", "isom0000") + box("mdat", std::string(3000, 'm')) +
         box("moov", box("mvhd", std::string(100, 'h')) + box("udta", cust(picture)));
}

// A served root directory with tmp/thumb and its placeholder picture.
class Mp4Root : public testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir("mp4_thumb");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root + "/tmp/thumb");
    write_file(placeholder(), "placeholder");
    thumb_seq = 0;
  }
  void TearDown() override { fs::remove_all(root); }

  std::string placeholder() const { return root + "/tmp/thumb/corrupted_file.jpg"; }
  std::string slot(const char* number) const { return root + "/tmp/thumb/" + number + ".jpg"; }
  std::string file(const std::string& name, const std::string& bytes) const {
    write_file(root + "/" + name, bytes);
    return root + "/" + name;
  }

  std::string root;
};

// One file content and its expected outcome. bytes_read counts from behind the CUST header, so a
// 500-byte picture gives 32 + 500 = 532. When found is false, payload_start and bytes_read are not
// looked at.
struct BoxCase {
  const char* name;
  std::string bytes;
  bool found;
  std::string payload_start;  // the first bytes expected in the area
  size_t bytes_read;
};

// GoogleTest picks this overload up for failure output; the case name is shown instead of a dump
// of the file bytes.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class CustBoxWalk : public Mp4Root, public testing::WithParamInterface<BoxCase> {};

TEST_P(CustBoxWalk, FindsMoovUdtaCust) {
  const BoxCase& c = GetParam();
  CustArea area;
  // The non-zero start shows that a successful call sets the count instead of adding to it or
  // leaving it alone.
  size_t bytes_read = 12345;
  int result = read_cust_box(file("clip.mp4", c.bytes), area, bytes_read);
  // A failed search is judged by its return value alone; what it leaves in area and bytes_read is
  // not part of the expectation.
  if (!c.found) {
    EXPECT_EQ(result, -1);
    return;
  }
  ASSERT_EQ(result, 0);
  EXPECT_EQ(bytes_read, c.bytes_read);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(area.data()), c.payload_start.size()),
            c.payload_start);
}

// These constants are initialised from top to bottom within the file, so kPicture has to stay
// above kPayload, which is built from it.
const std::string kPicture = jpeg(500);
const std::string kPayload = cust_payload(kPicture, 500);
const std::string kMvhd = box("mvhd", std::string(100, 'h'));

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CustBoxWalk,
    testing::Values(
        BoxCase{"Nested", box("moov", box("udta", cust(kPicture))), true, kPayload, 532},
        BoxCase{"AfterLargeMediaData", recording(kPicture), true, kPayload, 532},
        BoxCase{
            "SiblingsSkippedBySize",
            box("ftyp", "isom") + box("moov", kMvhd + box("trak", box("udta", "wrong")) +
                                                  box("udta", box("free", "xx") + cust(kPicture))),
            true, kPayload, 532},
        BoxCase{"MoreBytesBehindCust",
                box("moov", box("udta", cust(kPicture))) + box("free", std::string(40000, 'f')),
                true, kPayload, kCustAreaSize},
        BoxCase{"TruncatedCust", box("moov", box("udta", raw_box(40000, "CUST", kPayload))), true,
                kPayload, 532},
        BoxCase{"LargeSizeMediaData",
                box("ftyp", "isom") + large_box("mdat", std::string(5000, 'm')) +
                    box("moov", box("udta", cust(kPicture))),
                true, kPayload, 532},
        BoxCase{"LargeSizeMoov", large_box("moov", kMvhd + box("udta", cust(kPicture))), true,
                kPayload, 532},
        BoxCase{"Empty", "", false, {}, 0},
        BoxCase{"NoMoov", box("ftyp", "isom") + box("mdat", "data"), false, {}, 0},
        BoxCase{"NoUdta", box("moov", kMvhd + box("trak", cust(kPicture))), false, {}, 0},
        BoxCase{"NoCust", box("moov", box("udta", box("free", "nothing"))), false, {}, 0},
        BoxCase{"CustOutsideUdta", box("moov", box("udta", "") + cust(kPicture)), false, {}, 0},
        BoxCase{"FirstBoxSizeZero",
                raw_box(0, "ftyp", "isom") + box("moov", box("udta", cust(kPicture))),
                false,
                {},
                0},
        BoxCase{"SizeBelowHeader",
                raw_box(4, "ftyp", "isom") + box("moov", box("udta", cust(kPicture))),
                false,
                {},
                0},
        BoxCase{"SizePastEndOfFile",
                raw_box(0x7FFFFFFF, "free", "x") + box("moov", box("udta", cust(kPicture))),
                false,
                {},
                0},
        BoxCase{"SizeWrapsBack",
                box("ftyp", "isom") + raw_box(0xFFFFFFF0, "free") +
                    box("moov", box("udta", cust(kPicture))),
                false,
                {},
                0},
        BoxCase{"HeaderOnlyCustEndsUdta",
                box("moov", box("udta", box("free", "1234") + raw_box(8, "CUST"))) +
                    std::string(100, 'z'),
                false,
                {},
                0},
        BoxCase{"ChildReachingPastParent",
                raw_box(24, "moov", raw_box(600, "udta") + raw_box(8, "free")) + cust(kPicture),
                false,
                {},
                0},
        BoxCase{"TruncatedLargeSizeHeader", be32(1) + "moov" + "1234", false, {}, 0}),
    [](const testing::TestParamInfo<BoxCase>& test) { return test.param.name; });

// Only a regular file is read: a link to a recording and a FIFO (which must not block) are
// refused like a missing file.
TEST_F(Mp4Root, OnlyARegularFileIsRead) {
  fs::create_symlink(file("clipAA.MP4", recording(kPicture)), root + "/linkAA.MP4");
  ASSERT_EQ(mkfifo((root + "/fifoAA.MP4").c_str(), 0644), 0);
  for (const char* name : {"/none.mp4", "", "/linkAA.MP4", "/fifoAA.MP4"}) {
    CustArea area;
    size_t bytes_read = 0;
    EXPECT_EQ(read_cust_box(root + name, area, bytes_read), -1) << name;
    EXPECT_EQ(make_thumbnail(root, root + name), placeholder()) << name;
  }
  EXPECT_EQ(thumb_seq, 0);
}

// The walk reads at most kMaxBoxesVisited box headers over all levels (moov, udta and CUST
// count): a thumbnail found within the bound is served, one more box before it is not.
TEST_F(Mp4Root, BoxWalkEndsAtItsBound) {
  const auto behind_boxes = [](int count) {
    std::string fillers;
    for (int i = 0; i < count; ++i) fillers += box("free", "");
    return fillers + box("moov", box("udta", cust(kPicture)));
  };
  CustArea area;
  size_t bytes_read = 0;
  EXPECT_EQ(read_cust_box(file("aAA.MP4", behind_boxes(kMaxBoxesVisited - 3)), area, bytes_read),
            0);
  EXPECT_EQ(read_cust_box(file("bAA.MP4", behind_boxes(kMaxBoxesVisited - 2)), area, bytes_read),
            -1);
  EXPECT_EQ(make_thumbnail(root, file("cAA.MP4", behind_boxes(100000))), placeholder());
}

TEST_F(Mp4Root, ThumbnailGoesToTheNextSlot) {
  const std::string clip = file("20240101AA.MP4", recording(kPicture));
  EXPECT_EQ(make_thumbnail(root, clip), slot("01"));
  EXPECT_EQ(read_file(slot("01")), kPicture);
  // The picture is first written under the slot's name plus ".tmp"; after success that name must
  // be gone.
  EXPECT_FALSE(fs::exists(slot("01") + ".tmp"));
}

TEST_F(Mp4Root, SlotsRotateThroughFifty) {
  const std::string clip = file("clipAA.MP4", recording(kPicture));
  // The n-th thumbnail since start goes to slot n mod 50: 01 to 49, 00, then 01 again.
  for (int n = 1; n <= 51; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%02d", n % 50);
    EXPECT_EQ(make_thumbnail(root, clip), slot(number)) << n;
  }
}

TEST_F(Mp4Root, CounterOutOfRangeRestartsAtSlotZero) {
  const std::string clip = file("clipAA.MP4", recording(kPicture));
  // 49 is the last valid value and wraps to 0 in the ordinary way, while the others lie outside
  // the range. 2147483647 is the largest 32-bit int, where adding one before checking the range
  // would overflow.
  for (int start : {-7, 49, 50, 2147483647}) {
    thumb_seq = start;
    EXPECT_EQ(make_thumbnail(root, clip), slot("00")) << start;
    EXPECT_EQ(thumb_seq, 0);
  }
}

TEST_F(Mp4Root, JpegLengthLimitedToTheBytesRead) {
  struct Case {
    std::string bytes;
    size_t written;
  };
  // The written size is the smallest of the stored length, the room behind the 32 bytes in the
  // area, and what the file supplied. With 300 picture bytes and a stored length of 1000, 332
  // bytes are read and 332 - 32 = 300 are written. With only 5 bytes behind the header there is no
  // picture at all, and the slot becomes an empty file.
  const Case table[] = {
      // stored length 0: an empty picture
      {box("moov", box("udta", box("CUST", cust_payload(kPicture, 0)))), 0},
      // stored length larger than the area
      {box("moov", box("udta", box("CUST", cust_payload(jpeg(40000), 65535)))),
       kCustAreaSize - kCustJpegOffset},
      // stored length larger than what the file still holds
      {box("moov", box("udta", box("CUST", cust_payload(jpeg(300), 1000)))), 300},
      // fewer than 32 bytes behind the CUST header
      {box("moov", box("udta", raw_box(100, "CUST", "short"))), 0},
  };
  for (const Case& c : table) {
    // Each case writes slot 01 again, so a longer picture from the case before must not leave a
    // tail behind.
    thumb_seq = 0;
    ASSERT_EQ(make_thumbnail(root, file("clipAA.MP4", c.bytes)), slot("01"));
    EXPECT_EQ(fs::file_size(slot("01")), c.written);
  }
}

TEST_F(Mp4Root, RecordingWithoutThumbnailGivesThePlaceholder) {
  const std::string clip = file("brokenAA.MP4", box("ftyp", "isom") + box("mdat", "x"));
  EXPECT_EQ(make_thumbnail(root, clip), placeholder());
  // A recording without a picture does not use up a slot.
  EXPECT_EQ(thumb_seq, 0);
}

TEST_F(Mp4Root, UnwritableSlotGivesThePlaceholder) {
  const std::string clip = file("clipAA.MP4", recording(kPicture));
  fs::create_directory(slot("01"));  // a directory cannot be replaced by the picture
  EXPECT_EQ(make_thumbnail(root, clip), placeholder());
  // The temporary file could be written here and only the final replacement failed, so this checks
  // that it is cleaned up on that path too.
  EXPECT_FALSE(fs::exists(slot("01") + ".tmp"));

  // Now even the temporary file cannot be created. The placeholder's path is still returned
  // although the placeholder has been deleted with the directory, so the caller gets a path and no
  // promise that the file exists.
  fs::remove_all(root + "/tmp/thumb");
  EXPECT_EQ(make_thumbnail(root, clip), root + "/tmp/thumb/corrupted_file.jpg");
}

TEST_F(Mp4Root, ReaderOfAnOldThumbnailKeepsItWhole) {
  const std::string first = jpeg(20000, 'A');
  const std::string second = jpeg(100, 'B');
  ASSERT_EQ(make_thumbnail(root, file("aAA.MP4", recording(first))), slot("01"));
  // The reader opens the slot before the second thumbnail is made but reads only afterwards. It
  // gets all 20000 bytes of the first picture only if the slot's name is moved to a new file;
  // rewriting the old file in place would show it the second picture.
  std::ifstream reader(slot("01"), std::ios::binary);
  ASSERT_TRUE(reader.is_open());

  thumb_seq = 0;
  ASSERT_EQ(make_thumbnail(root, file("bAA.MP4", recording(second))), slot("01"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), first);
  EXPECT_EQ(read_file(slot("01")), second);
}

TEST_F(Mp4Root, SaveFileReportsFailure) {
  // Missing parent directories are not created; the save fails instead.
  EXPECT_EQ(save_file(root + "/missing/dir/x.jpg", "abc", 3), -1);
  EXPECT_EQ(save_file(root + "/x.jpg", "abc", 3), 0);
  EXPECT_EQ(read_file(root + "/x.jpg"), "abc");
}

// Links placed at the temporary name or at the slot itself never make the write land
// elsewhere: the file they point to keeps its bytes, and the slot holds the new thumbnail.
TEST_F(Mp4Root, ThumbnailIsNeverWrittenThroughALink) {
  const std::string clip = file("clipAA.MP4", recording(kPicture));
  const std::string victim = file("victim.txt", "keep me");
  struct Case {
    const char* link;  // placed in the slot's directory, pointing at the victim
  };
  const Case cases[] = {{"01.jpg.tmp"}, {"01.jpg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The first case leaves a finished 01.jpg behind, and create_symlink throws when the name is
    // already taken.
    fs::remove(slot("01"));
    fs::create_symlink(victim, root + "/tmp/thumb/" + c.link);
    thumb_seq = 0;
    EXPECT_EQ(make_thumbnail(root, clip), slot("01"));
    EXPECT_EQ(read_file(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(slot("01")));
    EXPECT_EQ(read_file(slot("01")), kPicture);
    // symlink_status looks at the link itself, so even a link whose target is gone would count as
    // a leftover here.
    EXPECT_FALSE(fs::exists(fs::symlink_status(slot("01") + ".tmp")));
  }
  // A stale temporary file left by an interrupted write is replaced as well.
  std::ofstream(slot("01") + ".tmp") << "stale";
  thumb_seq = 0;
  EXPECT_EQ(make_thumbnail(root, clip), slot("01"));
  EXPECT_EQ(read_file(slot("01")), kPicture);
}

// The span only points into text, so text has to outlive it; the caller keeps the query in a named
// string for that reason.
StringSpan span(const std::string& text) {
  return {text.data(), static_cast<uint32_t>(text.size())};
}

TEST_F(Mp4Root, ThumbnailRules) {
  file("clipAA.MP4", recording(kPicture));
  file("clipAB.MP4", recording(kPicture));
  file("lowerab.mp4", recording(kPicture));
  file("brokenAA.MP4", box("mdat", "x"));
  file("photo.jpg", "jpeg");
  file("keptAT.JPG", "jpeg");
  fs::create_symlink(root + "/clipAA.MP4", root + "/linkAA.MP4");
  ASSERT_EQ(mkfifo((root + "/fifoAA.MP4").c_str(), 0644), 0);
  const std::string thumbnail = slot("01");

  struct Case {
    const char* path;
    const char* query;
    std::string served;
  };
  const Case table[] = {
      // "fmt=thumb" in any case on an existing recording
      {"/clipAA.MP4", "fmt=thumb", thumbnail},
      {"/clipAB.MP4", "FMT=THUMB", thumbnail},
      {"/lowerab.mp4", "Fmt=Thumb", thumbnail},
      {"/brokenAA.MP4", "fmt=thumb", placeholder()},
      // the query on anything else serves that file; rule B is not tried
      {"/photo.jpg", "fmt=thumb", root + "/photo.jpg"},
      {"/missingAA.MP4", "fmt=thumb", root + "/missingAA.MP4"},
      {"/clipAT.JPG", "fmt=thumb", root + "/clipAT.JPG"},
      {"/clipAA.MP4", "fmt=thumbnail", root + "/clipAA.MP4"},
      // a missing AT.JPG picture of an existing recording
      {"/clipAT.JPG", "", thumbnail},
      {"/clipAT.JPG", "other", thumbnail},
      {"/keptAT.JPG", "", root + "/keptAT.JPG"},
      {"/noneAT.JPG", "", root + "/noneAA.MP4"},
      {"/clipat.jpg", "", root + "/clipat.jpg"},
      {"/clipAA.MP4", "", root + "/clipAA.MP4"},
      // a recording that is a link or a FIFO counts as missing
      {"/linkAA.MP4", "fmt=thumb", root + "/linkAA.MP4"},
      {"/linkAT.JPG", "", root + "/linkAA.MP4"},
      {"/fifoAA.MP4", "fmt=thumb", root + "/fifoAA.MP4"},
      {"/fifoAT.JPG", "", root + "/fifoAA.MP4"},
  };
  for (const Case& c : table) {
    thumb_seq = 0;
    const std::string query = c.query;
    EXPECT_EQ(apply_thumbnail_rules(root, root + c.path, span(query)), c.served)
        << c.path << "?" << c.query;
  }
}

}  // namespace

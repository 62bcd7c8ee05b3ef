// Thumbnails of the camera's recordings: the JPEG stored in the MP4 box path
// moov -> udta -> CUST, written into one of 50 rotating files under the root's tmp/thumb
// directory, and the rules that turn a request path into a thumbnail.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "request_parser.h"

// Bytes read from the start of the CUST payload: 32 bytes of box data (the JPEG length is the
// little-endian 16-bit word at offset 2), then the JPEG.
inline constexpr size_t kCustAreaSize = 34592;
inline constexpr size_t kCustJpegOffset = 32;
using CustArea = std::array<unsigned char, kCustAreaSize>;

inline constexpr int kThumbSlots = 50;

// Most box headers one thumbnail read looks at, over all levels: a camera recording needs
// about a dozen; a file of many tiny boxes gets the placeholder instead of a long walk.
inline constexpr int kMaxBoxesVisited = 256;

// Slot of the latest thumbnail, 0 to 49; 0 at start, so the first one is written to slot 01.
extern int thumb_seq;

// Walks the boxes of an MP4 file to moov -> udta -> CUST, reading at most kMaxBoxesVisited
// box headers, and reads up to kCustAreaSize bytes from the start of the CUST payload into
// area (fewer when the file ends first); bytes_read tells how many. Returns 0 on success, -1
// when the file is not a regular file that opens, lacks a box, or has more boxes before it.
int read_cust_box(const std::string& path, CustArea& area, size_t& bytes_read);

// Writes len bytes as the whole file path, replacing it (a link at path included) by a
// rename; 0, or -1 when the file cannot be written (then path is left as it was).
int save_file(const std::string& path, const void* data, size_t len);

// Writes the recording's thumbnail into the next slot file root_dir/tmp/thumb/NN.jpg and
// returns its path; returns root_dir/tmp/thumb/corrupted_file.jpg when the recording has
// no readable thumbnail or the slot cannot be written.
std::string make_thumbnail(const std::string& root_dir, const std::string& recording);

// The path to serve for a mapped request path:
// - query "fmt=thumb" (any letter case) on an existing file ending in AA.MP4 or AB.MP4 (any
//   letter case): its thumbnail; with that query any other path is served as it is;
// - otherwise, a missing file whose path contains "AT.JPG": the thumbnail of the recording
//   named by the first "AT.JPG" replaced with "AA.MP4" when that exists, else that name.
std::string apply_thumbnail_rules(const std::string& root_dir, const std::string& mapped_path,
                                  StringSpan query);

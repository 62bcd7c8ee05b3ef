// Reads a raw dump of the board's NAND (4096 blocks x 64 pages, each page 2048 main bytes then
// 64 spare bytes) straight from the file and shows what the firmware left on it: the system
// and user partition tables with their CRC checks, the bad block table's two copies and its
// bad blocks, the factory marks, every partition's place and stored image (whose CRC-32 is
// checked against the table), and the device tree in the kernel partition's last block (whose
// whole block is checked against the CRC-32 that the kernel entry's ProgramStatus word records).
// The tables are checked for consistency: spans inside the device, not overlapping each other
// or the table and bad block table blocks, no unwritten (0xFFFFFFFF) block counts or image
// sizes, the user table's block inside the device.
//
//   nand_dump_reader [--json] [--image KEY=FILE]... DUMP
//
// --image gives a packed image (header and body) that the dump should hold for KEY (bst bld
// pba atf sys dsp rom lnx rfs, or dtb for the device tree): its length and CRC-32 are checked
// against what is stored, as a second reading beside the CRCs the tables record (entries
// written before the tables recorded them, with 0xFFFFFFFF, are checked this way only).
//
// Exit status: 0 when every check passes, 1 when one fails, 2 when the dump cannot be read.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- The on-flash formats --------------------------------------------------------------------
// The reader's own account of them, taken from the format and not from the firmware's headers or
// code (it links none of it), so that what it reports is a second, independent reading.

// Little-endian CRC-32 of the formats: reflected polynomial 0xEDB88320, initial value and final
// inversion 0xFFFFFFFF. Add continues a running value (start 0xFFFFFFFF, invert at the end).
uint32_t crc32_add(const uint8_t* p, size_t n, uint32_t crc)
{
    while (n-- > 0) {
        crc ^= *p++;
        for (int bit = 0; bit < 8; bit++) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc;
}

uint32_t crc32(const void* p, size_t n)
{
    return crc32_add(static_cast<const uint8_t*>(p), n, 0xffffffffu) ^ 0xffffffffu;
}

uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Partition ids.
constexpr uint32_t kSysBootstrap = 0, kSysBootloader = 1, kSysFwUpdater = 2, kSysArmTrustFw = 3;
constexpr uint32_t kNumSysPartitions = 5;
constexpr uint32_t kUserVendorData = 0, kUserSysSoftware = 1, kUserDspUcode = 2, kUserSysData = 3;
constexpr uint32_t kUserLinuxKernel = 4, kUserLinuxRootFs = 5;
constexpr uint32_t kNumUserPartitions = 17;

// A partition entry: 64 bytes.
constexpr size_t kEntryBytes = 64;
struct PartEntry {
    uint8_t PartitionName[32];
    uint32_t Attribute;  // bit 30: erased
    uint32_t ByteCount;
    uint32_t BlkCount;
    uint32_t StartBlkAddr;
    uint32_t RamLoadAddr;
    uint32_t ActualByteSize;
    uint32_t ProgramStatus;  // in the kernel's entry: the device tree block's CRC-32
    uint32_t ImageCRC32;
};
constexpr uint32_t kAttrErased = 1u << 30;

PartEntry parse_entry(const uint8_t* p)
{
    PartEntry e;
    memcpy(e.PartitionName, p, sizeof(e.PartitionName));
    uint32_t* const words[] = {&e.Attribute,   &e.ByteCount,      &e.BlkCount,      &e.StartBlkAddr,
                               &e.RamLoadAddr, &e.ActualByteSize, &e.ProgramStatus, &e.ImageCRC32};
    for (size_t i = 0; i < 8; i++) {
        *words[i] = le32(p + 32 + 4 * i);
    }
    return e;
}

// The system table: page 2 of block 0, 596 bytes, its CRC-32 over bytes 0-591 at 592.
struct SysTable {
    uint32_t BlkByteSize;
    uint32_t BlkAddrUserPTB;
    PartEntry Entry[kNumSysPartitions];
    uint32_t NAND_SignaturePrimaryBBT;
    uint32_t NAND_SignatureMirrorBBT;
    uint32_t CRC32;
    uint32_t crc;  // computed over the page
};
constexpr size_t kSysCrcBytes = 592;

SysTable parse_sys_table(const uint8_t* p)
{
    SysTable t;
    t.BlkByteSize = le32(p + 8);
    t.BlkAddrUserPTB = le32(p + 12);
    for (uint32_t i = 0; i < kNumSysPartitions; i++) {
        t.Entry[i] = parse_entry(p + 16 + kEntryBytes * i);
    }
    t.NAND_SignaturePrimaryBBT = le32(p + 584);
    t.NAND_SignatureMirrorBBT = le32(p + 588);
    t.CRC32 = le32(p + kSysCrcBytes);
    t.crc = crc32(p, kSysCrcBytes);
    return t;
}

// The user table: page 0 of its block, its CRC-32 over bytes 0-1227 at 1228.
struct UserTable {
    uint32_t PtbMagic;
    uint32_t BldMagicCode;
    int32_t NAND_BlkAddrPrimaryBBT;
    int32_t NAND_BlkAddrMirrorBBT;
    PartEntry Entry[kNumUserPartitions];
    uint32_t CRC32;
    uint32_t crc;
};
constexpr size_t kUserCrcBytes = 1228;
constexpr uint32_t kUserPtbMagic = 0x8732dfe6u;
constexpr uint32_t kUserPtbMagicShell = 0xffffffffu;  // tables laid out by the bootloader shell

UserTable parse_user_table(const uint8_t* p)
{
    UserTable t;
    t.PtbMagic = le32(p + 4);
    t.BldMagicCode = le32(p + 8);
    t.NAND_BlkAddrPrimaryBBT = static_cast<int32_t>(le32(p + 12));
    t.NAND_BlkAddrMirrorBBT = static_cast<int32_t>(le32(p + 16));
    for (uint32_t i = 0; i < kNumUserPartitions; i++) {
        t.Entry[i] = parse_entry(p + 20 + kEntryBytes * i);
    }
    t.CRC32 = le32(p + kUserCrcBytes);
    t.crc = crc32(p, kUserCrcBytes);
    return t;
}

// The bad block table: 2053 bytes in page 0 of each copy; block b's mark is 2 bits at bit
// 2 x (b + 20); the copy's spare byte 1 holds the low byte of its signature word.
constexpr size_t kBbtBytes = 2053;
constexpr uint32_t kBbtFirstMark = 20;
constexpr uint8_t kBbtSignaturePrimary = 0x42;  // of 0x32746242
constexpr uint8_t kBbtSignatureMirror = 0x33;   // of 0x42627433
constexpr int kMarkGood = 3;

// A packed image's 256-byte header: CRC-32 of the body at 0, its length at 12, the magic at 24.
constexpr uint32_t kImgMagic = 0xa324eb90u;
constexpr size_t kImgHeaderBytes = 256;

// A flattened device tree: big-endian magic, total size at 4, version at 0x14 (17 or later).
constexpr uint32_t kFdtMagic = 0xd00dfeedu;
constexpr uint32_t kFdtMinVersion = 17;

// The board device and the places the firmware derives from it.
constexpr uint32_t kNumBlocks = 4096;
constexpr uint32_t kPagesPerBlock = 64;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kSpareBytes = 64;
constexpr uint32_t kPageBytes = kMainBytes + kSpareBytes;
// 553648128 bytes, the exact size that Dump::open demands.
constexpr uint64_t kDumpBytes = static_cast<uint64_t>(kNumBlocks) * kPagesPerBlock * kPageBytes;
constexpr uint32_t kBadBlkMarkOffset = 0;
constexpr uint32_t kBbtSignatureOffset = 1;
constexpr uint32_t kBbtVersionOffset = 18;
constexpr uint32_t kSysTablePage = 2;  // after the two bootstrap pages of block 0
constexpr uint32_t kBlockBytes = kPagesPerBlock * kMainBytes;
// What a 32-bit field of erased flash reads as, so it marks a field that was never programmed.
constexpr uint32_t kUnset = 0xffffffffu;
constexpr uint32_t kFdtHeaderBytes = 40;  // a flattened device tree's header

// Owns the file descriptor and reads by absolute position, so reads may come in any order. Pass it
// by reference: the destructor closes the descriptor.
class Dump {
public:
    bool open(const char* path)
    {
        fd_ = ::open(path, O_RDONLY);
        if (fd_ < 0) {
            fprintf(stderr, "nand_dump_reader: cannot open %s: %s\n", path, strerror(errno));
            return false;
        }
        struct stat st {};
        // The size must match exactly, so each block and page of the device has its place in the
        // file and the readers only have to keep block numbers in range.
        if (fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_size) != kDumpBytes) {
            fprintf(stderr, "nand_dump_reader: %s is not a dump of %llu bytes\n", path,
                    static_cast<unsigned long long>(kDumpBytes));
            return false;
        }
        return true;
    }
    ~Dump()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // Main area (Spare false) or spare area of one page.
    void read(uint32_t block, uint32_t page, bool spare, uint8_t* out) const
    {
        // Main and spare areas lie interleaved, page by page. Page 0 of block 1 starts at 64 *
        // 2112 = 135168, and its spare area at 137216.
        uint64_t at = (static_cast<uint64_t>(block) * kPagesPerBlock + page) * kPageBytes + (spare ? kMainBytes : 0);
        size_t want = spare ? kSpareBytes : kMainBytes;
        if (pread(fd_, out, want, static_cast<off_t>(at)) != static_cast<ssize_t>(want)) {
            // The caller gets no error: a failed or short read looks like erased flash.
            memset(out, 0xff, want);
        }
    }

private:
    int fd_ = -1;
};

// Indexed by the two-bit value that mark_of returns, so the order matters.
const char* kMarkNames[4] = {"factory-bad", "runtime-bad", "reserved", "good"};

struct BbtCopy {
    int32_t block = -1;
    bool exists = false;  // the user table names a block that can hold a copy
    bool signature_ok = false;
    uint8_t signature = 0xff;
    uint8_t version = 0xff;
    std::vector<uint8_t> table;  // the DRAM image the copy loads into
};

// What a packed image given with --image says the dump should hold.
struct Expected {
    // While false, crc and length carry no meaning.
    bool given = false;
    uint32_t crc = 0;
    uint32_t length = 0;
};

struct EntryView {
    const char* table;
    uint32_t id;
    PartEntry entry;
    // Check of the stored image: "ok", "mismatch", "short", "no-crc" (an image size but no CRC
    // to compare with) or "-" (no image).
    std::string data;
    uint32_t data_crc = 0;
};

// The device tree in the last block of a kernel partition that holds an image.
struct DeviceTree {
    bool present = false;  // the kernel entry holds an image, so a device tree belongs to it
    uint32_t block = 0;
    // "ok", "outside" (the block is not in the device), "bad-block", "kernel-data" (the kernel
    // reaches the block), "missing" (no FDT magic), "old-version", "bad-size", "torn" (the
    // block differs from the CRC the kernel entry records) or "mismatch".
    std::string state;
    uint32_t version = 0;
    uint32_t size = 0;
    uint32_t crc = 0;                // CRC-32 of the device tree's size bytes (of the --image length if given)
    uint32_t recorded_crc = kUnset;  // the kernel entry's record of the block; kUnset: none
    uint32_t block_crc = 0;          // CRC-32 of the block's main bytes
};

struct Report {
    SysTable sys;
    bool sys_crc_ok = false;
    uint32_t sys_crc = 0;
    bool user_read = false;
    UserTable user;
    bool user_crc_ok = false;
    bool user_magic_ok = false;
    uint32_t user_crc = 0;
    BbtCopy primary;
    BbtCopy mirror;
    const BbtCopy* in_use = nullptr;  // the copy the firmware would load
    std::vector<uint32_t> factory_marked;
    std::vector<EntryView> entries;
    DeviceTree dtb;
    std::vector<std::string> problems;  // inconsistencies of the tables
};

// Expected images by key, and the partition each key names.
struct ImageKey {
    const char* key;
    const char* table;
    uint32_t id;
};
constexpr ImageKey kImageKeys[] = {
    {"bst", "system", kSysBootstrap},  {"bld", "system", kSysBootloader},
    {"pba", "system", kSysFwUpdater},  {"atf", "system", kSysArmTrustFw},
    {"sys", "user", kUserSysSoftware}, {"dsp", "user", kUserDspUcode},
    {"rom", "user", kUserSysData},     {"lnx", "user", kUserLinuxKernel},
    {"rfs", "user", kUserLinuxRootFs}, {"dtb", "dtb", 0},
};
constexpr size_t kNumImageKeys = sizeof(kImageKeys) / sizeof(kImageKeys[0]);

// image[i] belongs to kImageKeys[i]; read_expected fills it by the same index.
struct ExpectedImages {
    Expected image[kNumImageKeys];

    const Expected& of(const char* table, uint32_t id) const
    {
        // Static because a reference to it is returned. Callers always get an object and test its
        // given flag instead of a null pointer.
        static const Expected none;
        for (size_t i = 0; i < kNumImageKeys; i++) {
            if (strcmp(kImageKeys[i].table, table) == 0 && kImageKeys[i].id == id) {
                return image[i];
            }
        }
        return none;
    }
};

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    // Longer text is cut at 255 characters.
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    return buf;
}

int mark_of(const std::vector<uint8_t>& table, uint32_t block)
{
    uint32_t index = block + kBbtFirstMark;
    return (table[index / 4] >> ((index % 4) * 2)) & 3;
}

BbtCopy read_bbt_copy(const Dump& dump, int32_t block, uint8_t signature)
{
    BbtCopy copy;
    copy.block = block;
    copy.exists = block >= 1 && block < static_cast<int32_t>(kNumBlocks);
    if (!copy.exists) {
        return copy;
    }
    uint8_t spare[kSpareBytes];
    dump.read(static_cast<uint32_t>(block), 0, true, spare);
    copy.signature = spare[kBbtSignatureOffset];
    copy.version = spare[kBbtVersionOffset];
    copy.signature_ok = copy.signature == signature;
    copy.table.assign(kBbtBytes, 0xff);
    dump.read(static_cast<uint32_t>(block), 0, false, copy.table.data());
    return copy;
}

bool is_good(const BbtCopy* bbt, uint32_t block)
{
    return bbt == nullptr || mark_of(bbt->table, block) == kMarkGood;
}

// CRC-32 of Length bytes as the readers load them: from page 0 of each good block of the
// span. False when the span's good blocks hold fewer bytes.
bool span_crc(const Dump& dump, const BbtCopy* bbt, uint32_t start, uint32_t count, uint32_t length, uint32_t* crc_out)
{
    uint32_t crc = 0xffffffffu;
    uint32_t left = length;
    uint8_t page_buf[kMainBytes];
    uint64_t end = static_cast<uint64_t>(start) + count;
    for (uint64_t b = start; b < end && b < kNumBlocks && left > 0; b++) {
        uint32_t block = static_cast<uint32_t>(b);
        if (!is_good(bbt, block)) {
            continue;
        }
        for (uint32_t p = 0; p < kPagesPerBlock && left > 0; p++) {
            dump.read(block, p, false, page_buf);
            uint32_t n = left < kMainBytes ? left : kMainBytes;
            crc = crc32_add(page_buf, n, crc);
            left -= n;
        }
    }
    *crc_out = crc ^ 0xffffffffu;
    return left == 0;
}

// The stored image against its entry's CRC, and against the expected image when one is given.
std::string check_image(const Dump& dump, const BbtCopy* bbt, const PartEntry& e, const Expected& expected,
                        uint32_t* crc_out)
{
    bool has_size = e.ActualByteSize != 0 && e.ActualByteSize != kUnset;
    if (!has_size && !expected.given) {
        return "-";
    }
    if (expected.given && e.ActualByteSize != expected.length) {
        return "mismatch";  // the entry names another image, or none
    }
    if (!span_crc(dump, bbt, e.StartBlkAddr, e.BlkCount, e.ActualByteSize, crc_out)) {
        return "short";
    }
    if (e.ImageCRC32 != kUnset && *crc_out != e.ImageCRC32) {
        return "mismatch";
    }
    if (expected.given) {
        return *crc_out == expected.crc ? "ok" : "mismatch";
    }
    return e.ImageCRC32 == kUnset ? "no-crc" : "ok";
}

// Device tree headers are big-endian. Putting the value together byte by byte gives the same
// result on any host.
uint32_t big_endian32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// The kernel's device tree: its block (the span's last) must be good, hold no kernel data and
// begin with a flattened device tree of version 17 or later that fits the block.
DeviceTree check_device_tree(const Dump& dump, const BbtCopy* bbt, const PartEntry& kernel, const Expected& expected)
{
    DeviceTree t;
    t.present = kernel.ActualByteSize != 0 && kernel.ActualByteSize != kUnset && kernel.BlkCount != 0 &&
                kernel.BlkCount != kUnset;
    if (!t.present) {
        return t;
    }
    uint64_t last = static_cast<uint64_t>(kernel.StartBlkAddr) + kernel.BlkCount - 1;
    t.block = static_cast<uint32_t>(last);
    if (last >= kNumBlocks) {
        t.state = "outside";
        return t;
    }
    if (!is_good(bbt, t.block)) {
        t.state = "bad-block";
        return t;
    }
    uint32_t good_before = 0;
    for (uint32_t b = kernel.StartBlkAddr; b < t.block; b++) {
        good_before += is_good(bbt, b) ? 1 : 0;
    }
    if (static_cast<uint64_t>(good_before) * kBlockBytes < kernel.ActualByteSize) {
        t.state = "kernel-data";
        return t;
    }
    uint8_t page[kMainBytes];
    dump.read(t.block, 0, false, page);
    t.version = big_endian32(page + 0x14);
    t.size = big_endian32(page + 4);
    if (big_endian32(page) != kFdtMagic) {
        t.state = "missing";
    } else if (t.version < kFdtMinVersion) {
        t.state = "old-version";
    } else if (t.size < kFdtHeaderBytes || t.size > kBlockBytes) {
        t.state = "bad-size";
    } else {
        t.state = "ok";
    }
    // The programmer records the CRC-32 of the tree's whole block (the tree, then zero bytes).
    t.recorded_crc = kernel.ProgramStatus;
    span_crc(dump, nullptr, t.block, 1, kBlockBytes, &t.block_crc);
    if (t.state == "ok" && t.recorded_crc != kUnset && t.block_crc != t.recorded_crc) {
        t.state = "torn";
    }
    uint32_t length = expected.given ? expected.length : (t.state == "ok" || t.state == "torn" ? t.size : 0);
    if (length > kBlockBytes || !span_crc(dump, nullptr, t.block, 1, length, &t.crc)) {
        t.state = "mismatch";
    } else if (expected.given && t.crc != expected.crc && t.state == "ok") {
        t.state = "mismatch";
    }
    return t;
}

// ---- Table consistency -----------------------------------------------------------------------

std::string entry_label(const EntryView& v);

// The blocks that hold the tables: block 0 (bootstrap and system table), the user table's
// block and the bad block table's copies; only BOOTSTRAP and VENDOR_DATA span a table block,
// each its own.
void check_spans(Report& r)
{
    std::vector<const EntryView*> spans;
    for (const EntryView& v : r.entries) {
        bool checked = strcmp(v.table, "system") == 0 ? r.sys_crc_ok : r.user_crc_ok;
        if (!checked) {
            continue;
        }
        const PartEntry& e = v.entry;
        if (e.BlkCount == kUnset) {
            r.problems.push_back(entry_label(v) + ": block count 0xffffffff");
        }
        if (e.ActualByteSize == kUnset) {
            r.problems.push_back(entry_label(v) + ": image size 0xffffffff");
        }
        if (e.BlkCount == 0 || e.BlkCount == kUnset) {
            continue;
        }
        uint64_t end = static_cast<uint64_t>(e.StartBlkAddr) + e.BlkCount;
        if (end > kNumBlocks) {
            r.problems.push_back(format("%s: blocks %u-%llu reach beyond the device's %u blocks",
                                        entry_label(v).c_str(), e.StartBlkAddr,
                                        static_cast<unsigned long long>(end - 1), kNumBlocks));
        }
        bool bootstrap = strcmp(v.table, "system") == 0 && v.id == kSysBootstrap;
        bool vendor = strcmp(v.table, "user") == 0 && v.id == kUserVendorData;
        struct {
            int64_t block;
            const char* what;
            bool own;
        } tables[] = {
            {0, "the bootstrap and the system table", bootstrap},
            {r.sys_crc_ok ? static_cast<int64_t>(r.sys.BlkAddrUserPTB) : -1, "the user table", vendor},
            {r.user_crc_ok ? r.user.NAND_BlkAddrPrimaryBBT : -1, "the primary bad block table", false},
            {r.user_crc_ok ? r.user.NAND_BlkAddrMirrorBBT : -1, "the mirror bad block table", false},
        };
        for (const auto& t : tables) {
            if (!t.own && t.block >= e.StartBlkAddr && static_cast<uint64_t>(t.block) < end) {
                r.problems.push_back(format("%s: its span covers block %lld, which holds %s", entry_label(v).c_str(),
                                            static_cast<long long>(t.block), t.what));
            }
        }
        for (const EntryView* other : spans) {
            const PartEntry& o = other->entry;
            uint64_t other_end = static_cast<uint64_t>(o.StartBlkAddr) + o.BlkCount;
            if (e.StartBlkAddr < other_end && o.StartBlkAddr < end) {
                r.problems.push_back(entry_label(v) + ": its span overlaps " + entry_label(*other));
            }
        }
        spans.push_back(&v);
    }
}

void check_tables(Report& r)
{
    if (r.sys_crc_ok && r.sys.BlkAddrUserPTB >= kNumBlocks) {
        r.problems.push_back(format("system table: the user table's block %u is beyond the device's %u blocks",
                                    r.sys.BlkAddrUserPTB, kNumBlocks));
    } else if (r.sys_crc_ok && r.sys.BlkAddrUserPTB == 0) {
        r.problems.push_back("system table: the user table's block is block 0");
    }
    if (r.user_crc_ok) {
        const struct {
            int32_t block;
            const char* what;
        } copies[] = {{r.user.NAND_BlkAddrPrimaryBBT, "primary"}, {r.user.NAND_BlkAddrMirrorBBT, "mirror"}};
        for (const auto& c : copies) {
            if (c.block >= static_cast<int32_t>(kNumBlocks) || c.block == 0) {
                r.problems.push_back(
                    format("user table: the %s bad block table's block %d is not a block of the "
                           "device after block 0",
                           c.what, c.block));
            }
        }
    }
    check_spans(r);
}

Report read_report(const Dump& dump, const ExpectedImages& expected)
{
    Report r;
    uint8_t page[kMainBytes];

    dump.read(0, kSysTablePage, false, page);
    r.sys = parse_sys_table(page);
    r.sys_crc = r.sys.crc;
    r.sys_crc_ok = r.sys_crc == r.sys.CRC32;

    if (r.sys.BlkAddrUserPTB >= 1 && r.sys.BlkAddrUserPTB < kNumBlocks) {
        dump.read(r.sys.BlkAddrUserPTB, 0, false, page);
        r.user = parse_user_table(page);
        r.user_read = true;
        r.user_crc = r.user.crc;
        r.user_crc_ok = r.user_crc == r.user.CRC32;
        r.user_magic_ok = r.user.PtbMagic == kUserPtbMagic || r.user.PtbMagic == kUserPtbMagicShell;
        r.primary = read_bbt_copy(dump, r.user.NAND_BlkAddrPrimaryBBT, kBbtSignaturePrimary);
        r.mirror = read_bbt_copy(dump, r.user.NAND_BlkAddrMirrorBBT, kBbtSignatureMirror);
        if (r.primary.signature_ok) {
            r.in_use = &r.primary;
        } else if (r.mirror.signature_ok) {
            r.in_use = &r.mirror;
        }
    }

    uint8_t spare0[kSpareBytes];
    uint8_t spare1[kSpareBytes];
    for (uint32_t b = 0; b < kNumBlocks; b++) {
        dump.read(b, 0, true, spare0);
        dump.read(b, 1, true, spare1);
        if (spare0[kBadBlkMarkOffset] != 0xff || spare1[kBadBlkMarkOffset] != 0xff) {
            r.factory_marked.push_back(b);
        }
    }

    for (uint32_t id = 0; id < kNumSysPartitions; id++) {
        EntryView v{"system", id, r.sys.Entry[id], "-"};
        if (r.sys_crc_ok) {
            v.data = check_image(dump, r.in_use, v.entry, expected.of("system", id), &v.data_crc);
        }
        r.entries.push_back(v);
    }
    if (r.user_read) {
        for (uint32_t id = 0; id < kNumUserPartitions; id++) {
            EntryView v{"user", id, r.user.Entry[id], "-"};
            if (r.user_crc_ok) {
                v.data = check_image(dump, r.in_use, v.entry, expected.of("user", id), &v.data_crc);
            }
            r.entries.push_back(v);
        }
        if (r.user_crc_ok) {
            r.dtb = check_device_tree(dump, r.in_use, r.user.Entry[kUserLinuxKernel], expected.of("dtb", 0));
        }
    }
    check_tables(r);
    return r;
}

// The one place that decides between pass and fail; the text, the JSON and the exit status all ask
// it. A new check has to be added here to have an effect on them.
bool all_checks_pass(const Report& r)
{
    bool ok = r.sys_crc_ok && r.user_crc_ok && r.user_magic_ok && r.in_use != nullptr;
    // A copy that exists needs the right signature even when the other one is in use. A copy that
    // does not exist is no failure as long as the other is usable.
    ok = ok && (!r.primary.exists || r.primary.signature_ok) && (!r.mirror.exists || r.mirror.signature_ok);
    for (const EntryView& v : r.entries) {
        // "short" and "mismatch" fail. "no-crc" passes, since there is nothing to compare with.
        ok = ok && (v.data == "-" || v.data == "ok" || v.data == "no-crc");
    }
    ok = ok && (!r.dtb.present || r.dtb.state == "ok");
    return ok && r.problems.empty();
}

std::string entry_name(const PartEntry& e)
{
    size_t n = strnlen(reinterpret_cast<const char*>(e.PartitionName), sizeof(e.PartitionName));
    return std::string(reinterpret_cast<const char*>(e.PartitionName), n);
}

std::string entry_label(const EntryView& v)
{
    return format("%s %u %s", v.table, v.id, entry_name(v.entry).c_str());
}

std::string attribute_text(uint32_t a)
{
    if (a == 0xffffffffu) {
        return "";
    }
    static const struct {
        uint32_t bit;
        const char* name;
    } kFlags[] = {{0, "RO"}, {1, "WP"}, {2, "CMP"}, {3, "EXE"}, {4, "FTL"}, {30, "ERASED"}, {31, "INVALID"}};
    std::string text;
    for (const auto& f : kFlags) {
        if ((a >> f.bit) & 1u) {
            text += text.empty() ? "" : ",";
            text += f.name;
        }
    }
    return text;
}

// ---- Text ------------------------------------------------------------------------------------

// "5" or "600-4090".
std::string range_text(uint32_t first, uint32_t last)
{
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

const char* ok_text(bool ok)
{
    return ok ? "ok" : "BAD";
}

void print_copy(const char* what, const BbtCopy& c)
{
    if (!c.exists) {
        printf("  %s copy: none (block %d)\n", what, c.block);
        return;
    }
    printf("  %s copy: block %d, signature 0x%02x %s, version %u\n", what, c.block, c.signature,
           ok_text(c.signature_ok), c.version);
}

void print_text(const char* path, const Report& r)
{
    printf("NAND dump %s: %u blocks x %u pages x %u+%u bytes\n\n", path, kNumBlocks, kPagesPerBlock, kMainBytes,
           kSpareBytes);

    printf("System partition table (block 0, page %u): CRC 0x%08x %s\n", kSysTablePage, r.sys.CRC32,
           ok_text(r.sys_crc_ok));
    printf("  block size %u, user table in block %u, BBT signatures 0x%08x / 0x%08x\n", r.sys.BlkByteSize,
           r.sys.BlkAddrUserPTB, r.sys.NAND_SignaturePrimaryBBT, r.sys.NAND_SignatureMirrorBBT);
    if (!r.user_read) {
        printf("User partition table: not read (block %u is not a user table block)\n", r.sys.BlkAddrUserPTB);
    } else {
        printf("User partition table (block %u, page 0): CRC 0x%08x %s, magic 0x%08x %s\n", r.sys.BlkAddrUserPTB,
               r.user.CRC32, ok_text(r.user_crc_ok), r.user.PtbMagic, ok_text(r.user_magic_ok));
        printf("  bootloader magic code 0x%08x, BBT primary block %d, mirror block %d\n", r.user.BldMagicCode,
               r.user.NAND_BlkAddrPrimaryBBT, r.user.NAND_BlkAddrMirrorBBT);
    }

    printf("\nBad block table\n");
    print_copy("primary", r.primary);
    print_copy("mirror", r.mirror);
    if (r.in_use == nullptr) {
        printf("  no copy is usable\n");
    } else {
        bool agree = r.primary.signature_ok && r.mirror.signature_ok && r.primary.table == r.mirror.table &&
                     r.primary.version == r.mirror.version;
        printf("  in use: %s copy%s\n", r.in_use == &r.primary ? "primary" : "mirror",
               agree ? " (the copies agree)" : "");
        unsigned count = 0;
        for (uint32_t b = 0; b < kNumBlocks;) {
            int m = mark_of(r.in_use->table, b);
            uint32_t last = b;
            while (last + 1 < kNumBlocks && mark_of(r.in_use->table, last + 1) == m) {
                last++;
            }
            if (m != kMarkGood) {
                printf("    %-11s %s\n", range_text(b, last).c_str(), kMarkNames[m]);
                count += last - b + 1;
            }
            b = last + 1;
        }
        printf("  %u blocks not good\n", count);
    }
    printf("  factory marks on flash:");
    for (size_t i = 0; i < r.factory_marked.size();) {
        size_t j = i;
        while (j + 1 < r.factory_marked.size() && r.factory_marked[j + 1] == r.factory_marked[j] + 1) {
            j++;
        }
        printf(" %s", range_text(r.factory_marked[i], r.factory_marked[j]).c_str());
        i = j + 1;
    }
    printf("%s\n", r.factory_marked.empty() ? " none" : "");

    printf("\nPartitions\n");
    printf("  %-6s %2s %-16s %5s %6s %10s %10s %-10s %-18s %-10s %-10s %s\n", "table", "id", "name", "start", "blocks",
           "bytes", "actual", "attribute", "", "image CRC", "load addr", "data");
    for (const EntryView& v : r.entries) {
        const PartEntry& e = v.entry;
        printf("  %-6s %2u %-16s %5u %6u %10u %10u 0x%08x %-18s 0x%08x 0x%08x %s\n", v.table, v.id,
               entry_name(e).c_str(), e.StartBlkAddr, e.BlkCount, e.ByteCount, e.ActualByteSize, e.Attribute,
               attribute_text(e.Attribute).c_str(), e.ImageCRC32, e.RamLoadAddr, v.data.c_str());
    }
    if (r.dtb.present && r.dtb.state == "ok") {
        printf("\nDevice tree (block %u): ok, version %u, %u bytes, CRC 0x%08x\n", r.dtb.block, r.dtb.version,
               r.dtb.size, r.dtb.crc);
    } else if (r.dtb.present) {
        printf("\nDevice tree (block %u): %s\n", r.dtb.block, r.dtb.state.c_str());
    }
    if (!r.problems.empty()) {
        printf("\nTable problems\n");
        for (const std::string& problem : r.problems) {
            printf("  %s\n", problem.c_str());
        }
    }
    printf("\n%s\n", all_checks_pass(r) ? "all checks passed" : "some checks FAILED");
}

// ---- JSON ------------------------------------------------------------------------------------

std::string json_string(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            // An escape has six characters and a terminator, which fits.
            char esc[8];
            snprintf(esc, sizeof(esc), "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* json_bool(bool b)
{
    return b ? "true" : "false";
}

void print_json_copy(const char* key, const BbtCopy& c)
{
    // Ends with a comma, so print_json must write another field after it.
    printf("  \"%s\": {\"block\": %d, \"exists\": %s, \"signature\": %u, \"signature_ok\": %s, \"version\": %u},\n",
           key, c.block, json_bool(c.exists), c.signature, json_bool(c.signature_ok), c.version);
}

void print_json(const char* path, const Report& r)
{
    printf("{\n  \"file\": %s,\n", json_string(path).c_str());
    printf("  \"checks_passed\": %s,\n", json_bool(all_checks_pass(r)));
    printf(
        "  \"system_table\": {\"crc\": %u, \"crc_ok\": %s, \"blk_byte_size\": %u, \"user_table_block\": %u, "
        "\"signature_primary_bbt\": %u, \"signature_mirror_bbt\": %u},\n",
        r.sys.CRC32, json_bool(r.sys_crc_ok), r.sys.BlkByteSize, r.sys.BlkAddrUserPTB, r.sys.NAND_SignaturePrimaryBBT,
        r.sys.NAND_SignatureMirrorBBT);
    if (r.user_read) {
        printf(
            "  \"user_table\": {\"crc\": %u, \"crc_ok\": %s, \"magic\": %u, \"magic_ok\": %s, "
            "\"bld_magic_code\": %u, \"bbt_primary_block\": %d, \"bbt_mirror_block\": %d},\n",
            r.user.CRC32, json_bool(r.user_crc_ok), r.user.PtbMagic, json_bool(r.user_magic_ok), r.user.BldMagicCode,
            r.user.NAND_BlkAddrPrimaryBBT, r.user.NAND_BlkAddrMirrorBBT);
    } else {
        printf("  \"user_table\": null,\n");
    }
    print_json_copy("bbt_primary", r.primary);
    print_json_copy("bbt_mirror", r.mirror);
    printf("  \"bbt_in_use\": %s,\n",
           r.in_use == nullptr ? "null" : (r.in_use == &r.primary ? "\"primary\"" : "\"mirror\""));
    printf("  \"bad_blocks\": [");
    if (r.in_use != nullptr) {
        const char* sep = "";
        for (uint32_t b = 0; b < kNumBlocks; b++) {
            int m = mark_of(r.in_use->table, b);
            if (m != kMarkGood) {
                printf("%s{\"block\": %u, \"mark\": \"%s\"}", sep, b, kMarkNames[m]);
                sep = ", ";
            }
        }
    }
    printf("],\n  \"factory_marked_blocks\": [");
    for (size_t i = 0; i < r.factory_marked.size(); i++) {
        printf("%s%u", i == 0 ? "" : ", ", r.factory_marked[i]);
    }
    printf("],\n  \"partitions\": [\n");
    for (size_t i = 0; i < r.entries.size(); i++) {
        const EntryView& v = r.entries[i];
        const PartEntry& e = v.entry;
        printf(
            "    {\"table\": \"%s\", \"id\": %u, \"name\": %s, \"start_block\": %u, \"block_count\": %u, "
            "\"byte_count\": %u, \"actual_size\": %u, \"attribute\": %u, \"erased\": %s, \"image_crc\": %u, "
            "\"load_address\": %u, \"program_status\": %u, \"data\": \"%s\"}%s\n",
            v.table, v.id, json_string(entry_name(e)).c_str(), e.StartBlkAddr, e.BlkCount, e.ByteCount,
            e.ActualByteSize, e.Attribute, json_bool((e.Attribute & kAttrErased) != 0), e.ImageCRC32, e.RamLoadAddr,
            e.ProgramStatus, v.data.c_str(), i + 1 == r.entries.size() ? "" : ",");
    }
    printf("  ],\n");
    if (r.dtb.present) {
        printf(
            "  \"device_tree\": {\"block\": %u, \"state\": \"%s\", \"version\": %u, \"size\": %u, \"crc\": %u, "
            "\"recorded_crc\": %u, \"block_crc\": %u},\n",
            r.dtb.block, r.dtb.state.c_str(), r.dtb.version, r.dtb.size, r.dtb.crc, r.dtb.recorded_crc,
            r.dtb.block_crc);
    } else {
        printf("  \"device_tree\": null,\n");
    }
    printf("  \"problems\": [");
    for (size_t i = 0; i < r.problems.size(); i++) {
        printf("%s%s", i == 0 ? "" : ", ", json_string(r.problems[i]).c_str());
    }
    printf("]\n}\n");
}

}  // namespace

// KEY=FILE: the header of the packed image in FILE gives the expected length and CRC-32.
bool read_expected(const char* arg, ExpectedImages* expected)
{
    const char* eq = strchr(arg, '=');
    for (size_t i = 0; eq != nullptr && i < kNumImageKeys; i++) {
        if (strlen(kImageKeys[i].key) != static_cast<size_t>(eq - arg) ||
            strncmp(kImageKeys[i].key, arg, static_cast<size_t>(eq - arg)) != 0) {
            continue;
        }
        FILE* f = fopen(eq + 1, "rb");
        uint8_t header[kImgHeaderBytes];
        bool ok = f != nullptr && fread(header, sizeof(header), 1, f) == 1 && le32(header + 24) == kImgMagic;
        if (f != nullptr) {
            fclose(f);
        }
        if (!ok) {
            fprintf(stderr, "nand_dump_reader: %s is not a packed image\n", eq + 1);
            return false;
        }
        expected->image[i].given = true;
        expected->image[i].crc = le32(header);
        expected->image[i].length = le32(header + 12);
        return true;
    }
    fprintf(stderr,
            "nand_dump_reader: --image wants KEY=FILE with KEY one of bst bld pba atf sys dsp rom lnx rfs dtb\n");
    return false;
}

int main(int argc, char** argv)
{
    bool json = false;
    const char* path = nullptr;
    ExpectedImages expected;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (strcmp(argv[i], "--image") == 0 && i + 1 < argc) {
            if (!read_expected(argv[++i], &expected)) {
                return 2;
            }
        } else if (argv[i][0] != '-' && path == nullptr) {
            path = argv[i];
        } else {
            // Clearing the path leads to the usage message even if a dump was already named. A
            // second dump name ends up here too.
            path = nullptr;
            break;
        }
    }
    if (path == nullptr) {
        fprintf(stderr, "usage: nand_dump_reader [--json] [--image KEY=FILE]... DUMP\n");
        return 2;
    }
    Dump dump;
    if (!dump.open(path)) {
        return 2;
    }
    Report r = read_report(dump, expected);
    if (json) {
        print_json(path, r);
    } else {
        print_text(path, r);
    }
    // Failed checks give 1 only after the full report is printed. Bad arguments and a dump that
    // cannot be opened have already returned 2 without one.
    return all_checks_pass(r) ? 0 : 1;
}

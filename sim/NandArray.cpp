// The NAND array: storage in a shared mapping of the dump file or in memory, the injected
// faults, the operation counters and the device time.
//
// A new dump is written out erased (0xFF) once when it is created; from then on it is a plain
// shared mapping, so every program and erase is a memory operation and the file always holds
// the device's state, a cut-off run included. In memory the array is a reserved anonymous
// mapping whose blocks are filled with 0xFF when first programmed and given back to the system
// when erased, so a test that touches a few blocks costs a few blocks.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "NandArray.h"
#include "NandModel.h"
#include "Sim.h"

namespace sim {
namespace nand {

namespace {

// Simulates a raw NAND device over one process-wide State: page reads, programs that only clear
// bits, and block erases. The raw functions check the index and touch nothing but the bytes. Those
// in namespace array use the same copy, program and erase helpers but add counters, device time,
// the op trace, injected faults and the power cut. The helpers that reach the bytes call
// ensure_storage() first, so the first access maps an in-memory array when no dump is open. A
// model reset restores faults, counters, timing and ID, while the storage and the op trace stay
// attached.
constexpr uint8_t kDefaultId[5] = {0x9a, 0xf1, 0x80, 0x15, 0x42};

// A null base means that nothing is mapped yet. With a dump attached, filled is ignored, and
// use_memory() zeroes it before it counts again.
struct Storage {
    uint8_t* base = nullptr;
    int fd = -1;                                                     // the dump, or -1 in memory
    std::vector<uint8_t> filled = std::vector<uint8_t>(kBlocks, 0);  // in memory: block holds data
};

// Erase and program faults are kept per block, read faults per page. An entry of silent is the
// byte offset itself, so 0 is a real fault on the first byte and cannot stand for none.
struct Faults {
    std::vector<bool> erase_fail = std::vector<bool>(kBlocks, false);
    std::vector<bool> program_fail = std::vector<bool>(kBlocks, false);
    std::vector<bool> ecc = std::vector<bool>(kPages, false);
    std::vector<int32_t> silent = std::vector<int32_t>(kPages, -1);  // byte flipped, or -1
    bool power_cut_armed = false;
    uint64_t ops_before_cut = 0;
};

struct State {
    // Borrowed from the caller: it is not closed here, and a model reset leaves it set.
    FILE* op_trace = nullptr;  // one line per erase or program, in the order they are issued
    Storage storage;
    Faults faults;
    Counters counters;
    Timing timing;
    uint8_t id[5] = {};
};

State& state()
{
    // Built on the first call, so code that runs during another file's static initialisation still
    // finds it complete.
    static State s;
    return s;
}

// Does not check for a null base, so callers run ensure_storage() first. Block 2 starts at 2 x
// 135168 = 270336.
uint8_t* block_at(uint32_t block)
{
    return state().storage.base + static_cast<size_t>(block) * kBlockBytes;
}

// Leaves base null and fd at -1, which ensure_storage() and in_memory() read as no array and no
// dump; a second call does nothing.
void unmap()
{
    Storage& st = state().storage;
    if (st.base != nullptr) {
        munmap(st.base, kDumpBytes);  // a shared mapping: the file already holds every change
        st.base = nullptr;
    }
    if (st.fd >= 0) {
        close(st.fd);
        st.fd = -1;
    }
}

void ensure_storage()
{
    if (state().storage.base == nullptr) {
        use_memory();
    }
}

bool in_memory()
{
    return state().storage.fd < 0;
}

// A block that has never been programmed since it was last erased reads 0xFF without memory.
bool block_unfilled(uint32_t block)
{
    return in_memory() && state().storage.filled[block] == 0;
}

// The fill has to come before the first program: fresh anonymous memory is zero, and ANDing into
// zero would lose the data. The whole block is filled at once because filled has one flag per
// block, so the other pages of the block read erased too.
uint8_t* block_for_write(uint32_t block)
{
    ensure_storage();
    if (block_unfilled(block)) {
        memset(block_at(block), 0xff, kBlockBytes);
        state().storage.filled[block] = 1;
    }
    return block_at(block);
}

// Callers go on to use the page as an index into the array and the fault tables, so the check has
// to come before any such use.
void check_page(uint32_t page)
{
    if (page >= kPages) {
        char text[80];
        snprintf(text, sizeof(text), "NAND page %u is beyond the device (%u pages)", page, kPages);
        model_error(text);
    }
}

void check_block(uint32_t block)
{
    if (block >= kBlocks) {
        char text[80];
        snprintf(text, sizeof(text), "NAND block %u is beyond the device (%u blocks)", block, kBlocks);
        model_error(text);
    }
}

// An unfilled block is answered without looking at its mapping, which holds zeros and not 0xFF.
// Otherwise page 130 is page 2 of block 2: its main bytes start 2 x 2112 = 4224 bytes into the
// block and its spare bytes at 6272.
void copy_page_out(uint32_t page, uint8_t* main, uint8_t* spare)
{
    ensure_storage();
    uint32_t block = page / kPagesPerBlock;
    if (block_unfilled(block)) {
        if (main != nullptr) {
            memset(main, 0xff, kMainBytes);
        }
        if (spare != nullptr) {
            memset(spare, 0xff, kSpareBytes);
        }
        return;
    }
    const uint8_t* p = block_at(block) + (page % kPagesPerBlock) * kPageBytes;
    if (main != nullptr) {
        memcpy(main, p, kMainBytes);
    }
    if (spare != nullptr) {
        memcpy(spare, p + kMainBytes, kSpareBytes);
    }
}

// A bit can go from 1 to 0 but not back: 0x3C programmed over 0xF0 leaves 0x30.
void and_bytes(uint8_t* dst, const uint8_t* src, uint32_t n)
{
    for (uint32_t i = 0; i < n; i++) {
        dst[i] &= src[i];
    }
}

// A null main or spare leaves that area as it was. main_bytes can be less than a full page: a cut
// program passes 1024 and no spare, so the rest of the page keeps its old contents.
void program_bytes(uint32_t page, const uint8_t* main, uint32_t main_bytes, const uint8_t* spare)
{
    uint8_t* p = block_for_write(page / kPagesPerBlock) + (page % kPagesPerBlock) * kPageBytes;
    if (main != nullptr) {
        and_bytes(p, main, main_bytes);
    }
    if (spare != nullptr) {
        and_bytes(p + kMainBytes, spare, kSpareBytes);
    }
}

// If the first byte is 0xFF and each byte equals its neighbour, all of them are 0xFF. The memcmp
// of the range against itself shifted by one checks those n - 1 pairs.
bool bytes_erased(const uint8_t* p, size_t n)
{
    return n == 0 || (p[0] == 0xff && memcmp(p, p + 1, n - 1) == 0);
}

// num_pages counts from the start of the block: a cut erase passes 32 and leaves pages 32 to 63
// alone. Only a full erase may drop the memory, since the flag in filled speaks for the whole
// block.
void erase_pages(uint32_t block, uint32_t num_pages)
{
    ensure_storage();
    if (in_memory() && num_pages == kPagesPerBlock) {
        // Blocks are whole host pages (33 x 4 KiB): hand the memory back, it reads 0xFF again.
        madvise(block_at(block), kBlockBytes, MADV_DONTNEED);
        // The dropped pages now read zero, so the flag has to go with them: it makes reads return
        // 0xFF and the next program fill the block again.
        state().storage.filled[block] = 0;
        return;
    }
    if (block_unfilled(block)) {
        return;
    }
    // Pages that already read erased are left alone: writing them would only dirty the dump.
    size_t n = static_cast<size_t>(num_pages) * kPageBytes;
    if (!bytes_erased(block_at(block), n)) {
        memset(block_at(block), 0xff, n);
    }
}

void trace_op(char kind, uint32_t where)
{
    if (state().op_trace != nullptr) {
        fprintf(state().op_trace, "%c %u\n", kind, where);
    }
}

// Counts one program or erase towards an armed power cut; true when this one is cut.
bool power_fails_now()
{
    Faults& f = state().faults;
    if (!f.power_cut_armed) {
        return false;
    }
    // Armed with 2, the first two operations count down to 1 and 0 and pass; the third finds 0,
    // disarms the cut and is the one that fails.
    if (f.ops_before_cut == 0) {
        f.power_cut_armed = false;
        return true;
    }
    f.ops_before_cut--;
    return false;
}

// Control does not come back from here, so callers apply the half-done change to the array first.
[[noreturn]] void cut_power(const char* what, uint32_t block, uint32_t page)
{
    RunEnd end;
    end.kind = "power-cut";
    end.exit_status = kExitPowerCut;
    end.addr = page;
    end.words = {{"block", block}, {"page", page}};
    char text[80];
    snprintf(text, sizeof(text), "power cut during the %s of block %u (page %u)", what, block, page);
    end.detail = text;
    end_run(std::move(end));
}

bool fill_erased(int fd)
{
    if (ftruncate(fd, static_cast<off_t>(kDumpBytes)) != 0) {
        return false;
    }
    std::vector<uint8_t> chunk(1u << 20, 0xff);
    // The dump is an exact 528 chunks of 1 MiB. A short write counts as a failure, not as
    // something to resume.
    for (uint64_t off = 0; off < kDumpBytes; off += chunk.size()) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), kDumpBytes - off));
        if (pwrite(fd, chunk.data(), n, static_cast<off_t>(off)) != static_cast<ssize_t>(n)) {
            return false;
        }
    }
    return true;
}

// Power-on: faults, counters, timing and ID back to their defaults; the array stays.
const bool g_registered = (on_reset([] {
                               State& s = state();
                               clear_faults();
                               reset_counters();
                               s.timing = Timing{};
                               memcpy(s.id, kDefaultId, sizeof(s.id));
                           }),
                           true);

}  // namespace

bool open_dump(const std::string& path)
{
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    // Covers both a file just created by O_CREAT and an empty one that was there before. If the
    // fill fails the file is cut back to zero length, so a later open tries the fill again instead
    // of refusing a wrong size.
    if (ok && st.st_size == 0) {
        ok = fill_erased(fd);
        if (!ok) {
            (void)ftruncate(fd, 0);
        }
    } else if (ok) {
        ok = static_cast<uint64_t>(st.st_size) == kDumpBytes;
    }
    void* p = ok ? mmap(nullptr, kDumpBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (p == MAP_FAILED) {
        close(fd);
        return false;
    }
    // The old array is let go only once the new mapping exists, so each failure above leaves it in
    // use. The contents of an in-memory array are lost here.
    unmap();
    Storage& storage = state().storage;
    storage.base = static_cast<uint8_t*>(p);
    storage.fd = fd;
    return true;
}

void use_memory()
{
    unmap();
    void* p = mmap(nullptr, kDumpBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        perror("sim: cannot reserve the NAND array");
        abort();
    }
    Storage& storage = state().storage;
    storage.base = static_cast<uint8_t*>(p);
    // The new mapping is all zeros, so a flag left over from an earlier in-memory array would make
    // its block read 0x00 instead of 0xFF.
    std::fill(storage.filled.begin(), storage.filled.end(), 0);
}

bool sync_dump()
{
    const Storage& storage = state().storage;
    if (storage.fd < 0 || storage.base == nullptr) {
        return true;
    }
    return msync(storage.base, kDumpBytes, MS_SYNC) == 0;
}

void read_raw(uint32_t page, uint8_t* main, uint8_t* spare)
{
    check_page(page);
    copy_page_out(page, main, spare);
}

void program_raw(uint32_t page, const uint8_t* main, const uint8_t* spare)
{
    check_page(page);
    program_bytes(page, main, kMainBytes, spare);
}

void erase_raw(uint32_t block)
{
    check_block(block);
    erase_pages(block, kPagesPerBlock);
}

bool page_blank(uint32_t page)
{
    check_page(page);
    ensure_storage();
    uint32_t block = page / kPagesPerBlock;
    if (block_unfilled(block)) {
        return true;
    }
    return bytes_erased(block_at(block) + (page % kPagesPerBlock) * kPageBytes, kPageBytes);
}

// The other spare bytes are 0xFF in the buffer, so the AND leaves them as they were, and the null
// main leaves the main area alone. Block 3 is marked in page 192, or in page 193 with second_page.
void mark_factory_bad(uint32_t block, bool second_page)
{
    check_block(block);
    uint8_t spare[kSpareBytes];
    memset(spare, 0xff, sizeof(spare));
    spare[0] = 0x00;
    program_raw(block * kPagesPerBlock + (second_page ? 1u : 0u), nullptr, spare);
}

void inject_erase_failure(uint32_t block)
{
    check_block(block);
    state().faults.erase_fail[block] = true;
}

void inject_program_failure(uint32_t block)
{
    check_block(block);
    state().faults.program_fail[block] = true;
}

void inject_ecc_error(uint32_t page)
{
    check_page(page);
    state().faults.ecc[page] = true;
}

void inject_silent_corruption(uint32_t page, uint32_t byte)
{
    check_page(page);
    // read() later uses this value as an index into the caller's main buffer, so it has to be
    // below 2048.
    if (byte >= kMainBytes) {
        char text[80];
        snprintf(text, sizeof(text), "byte %u is beyond a page's main area (%u bytes)", byte, kMainBytes);
        model_error(text);
    }
    state().faults.silent[page] = static_cast<int32_t>(byte);
}

void set_op_trace(FILE* trace)
{
    state().op_trace = trace;
}

void set_power_cut_after(uint64_t n)
{
    state().faults.power_cut_armed = true;
    state().faults.ops_before_cut = n;
}

void clear_faults()
{
    Faults& f = state().faults;
    std::fill(f.erase_fail.begin(), f.erase_fail.end(), false);
    std::fill(f.program_fail.begin(), f.program_fail.end(), false);
    std::fill(f.ecc.begin(), f.ecc.end(), false);
    std::fill(f.silent.begin(), f.silent.end(), -1);
    f.power_cut_armed = false;
    f.ops_before_cut = 0;
}

void set_id(const uint8_t id[5])
{
    memcpy(state().id, id, sizeof(state().id));
}

void set_timing(const Timing& timing)
{
    state().timing = timing;
}

// The reference shows later changes, resets included; take a copy to compare before and after.
const Counters& counters()
{
    return state().counters;
}

void reset_counters()
{
    state().counters = Counters{};
}

namespace array {

void read(uint32_t page, uint8_t* main, uint8_t* spare, bool* uncorrectable, bool* blank)
{
    State& s = state();
    check_page(page);
    copy_page_out(page, main, spare);
    *uncorrectable = s.faults.ecc[page];
    // Both read faults change only the caller's buffer: the array keeps its bytes, and *blank is
    // worked out from the array, not from the altered copy.
    if (*uncorrectable && main != nullptr) {
        main[0] = static_cast<uint8_t>(~main[0]);
    }
    // Comes after the ECC inversion, so with both faults on byte 0 a stored 0xFF turns into 0x00
    // and then 0x01.
    if (s.faults.silent[page] >= 0 && main != nullptr) {
        main[s.faults.silent[page]] ^= 1u;
    }
    *blank = page_blank(page);
    s.counters.page_reads++;
    // A whole page is charged even when main or spare is null: with the default timing, 25000 +
    // 2112 x 25 = 77800 ns.
    s.counters.bus_bytes += kPageBytes;
    s.counters.device_ns += s.timing.read_page_ns + kPageBytes * s.timing.bus_byte_ns;
}

bool program(uint32_t page, const uint8_t* main, const uint8_t* spare)
{
    State& s = state();
    check_page(page);
    uint32_t block = page / kPagesPerBlock;
    s.counters.bus_bytes += kPageBytes;
    s.counters.device_ns += kPageBytes * s.timing.bus_byte_ns + s.timing.program_page_ns;
    // Logged before the cut is tested, so the operation that gets cut has its line too.
    trace_op('P', page);
    if (power_fails_now()) {
        program_bytes(page, main, kMainBytes / 2, nullptr);
        cut_power("program", block, page);
    }
    // A cut program is charged time and bus bytes but is not counted here. A failed one counts
    // both here and in failed_programs.
    s.counters.page_programs++;
    if (s.faults.program_fail[block]) {
        s.counters.failed_programs++;
        return false;
    }
    program_bytes(page, main, kMainBytes, spare);
    return true;
}

bool erase(uint32_t block)
{
    State& s = state();
    check_block(block);
    s.counters.device_ns += s.timing.erase_block_ns;
    trace_op('E', block);
    // Tested before the injected failure, so on a block with both the cut wins and half of the
    // block is erased.
    if (power_fails_now()) {
        erase_pages(block, kPagesPerBlock / 2);
        // An erase has no page of its own, so the block's first page is reported: 320 for block 5.
        cut_power("erase", block, block * kPagesPerBlock);
    }
    s.counters.block_erases++;
    if (s.faults.erase_fail[block]) {
        s.counters.failed_erases++;
        return false;
    }
    erase_pages(block, kPagesPerBlock);
    return true;
}

// read() does not touch this counter; it moves only when the caller reports the error.
void count_ecc_error()
{
    state().counters.ecc_errors++;
}

const uint8_t* id()
{
    return state().id;
}

}  // namespace array

}  // namespace nand
}  // namespace sim

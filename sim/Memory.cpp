// Model memory: 1 GiB of DRAM reserved in the host process and filled with 0xFF page by page
// on first touch (a cold start, without touching a gigabyte up front), the DRAM window at
// 0xff700000, on-chip RAM at 0xffff0000, and 32-bit bus addresses for host buffers, which only
// DMA (host_ptr) resolves: a fixed address the code names is model memory or nothing.
#include <signal.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>

#include "Sim.h"
#include "SimInternal.h"

namespace sim {

namespace {

// Translates between model addresses and host pointers and supplies the storage behind them. DRAM
// starts inaccessible: the first access to a chunk faults into on_segv, which has populate open
// and fill it, and the access is then repeated. host_ptr and dram_load fill chunks ahead of use
// instead. Host buffers get aperture slots from host_to_addr, which addr_to_host and host_ptr look
// up again. The state sits in one Memory object, whose DRAM must be reserved by ensure_dram before
// use.
constexpr uint32_t kChunk = 0x10000;  // DRAM is filled in 64 KiB chunks
constexpr uint32_t kNumChunks = kDramSize / kChunk;
constexpr uint32_t kSlotSize = 0x200000;     // host memory behind one aperture slot
constexpr uint32_t kSlotMinRoom = 0x100000;  // a pointer must have this much of its slot ahead

struct Slot {
    uint32_t bus;
    uintptr_t host;
};

struct Memory {
    uint8_t* dram = nullptr;
    volatile uint8_t fill = 0xff;
    // Changed by the fault handler in the middle of ordinary code, hence volatile; 1 means the
    // chunk is open and holds its fill or later data.
    volatile uint8_t populated[kNumChunks] = {};
    alignas(64) uint8_t onchip[kOnChipRamSize];
    // Slots are only appended and memory_reset keeps them, so a bus address given out for a host
    // buffer keeps its meaning across resets.
    std::vector<Slot> slots;
    struct sigaction previous {};
};

Memory& mem()
{
    static Memory m;
    return m;
}

void populate(uint32_t chunk)
{
    Memory& m = mem();
    if (m.populated[chunk]) {
        return;
    }
    uint8_t* p = m.dram + static_cast<size_t>(chunk) * kChunk;
    // Access must be opened before the memset, which would otherwise fault on the same chunk; the
    // flag is set last, once the fill is complete.
    mprotect(p, kChunk, PROT_READ | PROT_WRITE);
    memset(p, m.fill, kChunk);
    m.populated[chunk] = 1;
}

void on_segv(int sig, siginfo_t* info, void* context)
{
    Memory& m = mem();
    uintptr_t a = reinterpret_cast<uintptr_t>(info->si_addr);
    uintptr_t base = reinterpret_cast<uintptr_t>(m.dram);
    // Only an unfilled chunk is handled here. Returning repeats the faulting instruction, now with
    // access; a fault in a chunk already filled would repeat for ever, so it goes to the previous
    // handler.
    if (a >= base && a < base + kDramSize && !m.populated[(a - base) / kChunk]) {
        populate(static_cast<uint32_t>((a - base) / kChunk));
        return;
    }
    // Not ours: hand over to whoever handled it before (a sanitizer, or the default).
    if (m.previous.sa_flags & SA_SIGINFO) {
        m.previous.sa_sigaction(sig, info, context);
    } else if (m.previous.sa_handler != SIG_DFL && m.previous.sa_handler != SIG_IGN) {
        m.previous.sa_handler(sig);
    } else {
        signal(sig, SIG_DFL);
        raise(sig);
    }
}

void ensure_dram()
{
    Memory& m = mem();
    if (m.dram != nullptr) {
        return;
    }
    void* p = mmap(nullptr, kDramSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
        perror("sim: cannot reserve model DRAM");
        abort();
    }
    m.dram = static_cast<uint8_t*>(p);
    struct sigaction sa {};
    sa.sa_sigaction = on_segv;
    // SA_SIGINFO delivers the faulting address that on_segv needs; SA_NODEFER leaves SIGSEGV
    // unblocked inside the handler, so a raise there is delivered at once.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &m.previous);
}

void populate_range(uint32_t addr, uint32_t len)
{
    if (len == 0) {
        return;
    }
    // Both ends are inclusive: address 0xfff0 with length 0x20 ends at 0x1000f and so fills chunks
    // 0 and 1.
    for (uint32_t c = addr / kChunk; c <= (addr + len - 1) / kChunk; c++) {
        populate(c);
    }
}

const Slot* slot_for_bus(uint32_t addr)
{
    for (const Slot& s : mem().slots) {
        if (addr >= s.bus && addr - s.bus < kSlotSize) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

void memory_reset()
{
    ensure_dram();
    Memory& m = mem();
    // Dropping the pages, closing access and clearing the flags belong together: a closed chunk
    // still flagged as populated would look like a foreign fault to on_segv. The mapping itself
    // stays, so pointers into DRAM keep their target after a reset.
    madvise(m.dram, kDramSize, MADV_DONTNEED);
    mprotect(m.dram, kDramSize, PROT_NONE);
    for (uint32_t c = 0; c < kNumChunks; c++) {
        m.populated[c] = 0;
    }
    m.fill = 0xff;
    memset(m.onchip, 0xff, sizeof(m.onchip));
}

uint8_t* dram()
{
    ensure_initialised();
    return mem().dram;
}

uint8_t* onchip_ram()
{
    ensure_initialised();
    return mem().onchip;
}

void dram_fill(uint8_t value)
{
    memory_reset();
    // Set after the reset, which puts the fill back to 0xff; chunks are filled on first touch and
    // so get the new value.
    mem().fill = value;
}

void* addr_to_host(uintptr_t addr)
{
    ensure_initialised();
    Memory& m = mem();
    if (addr < kDramSize) {
        return m.dram + addr;
    }
    if (addr >= kWindowVirt && addr < kWindowVirt + kWindowSize) {
        return m.dram + (addr - kWindowVirt);
    }
    if (addr >= kOnChipRamBase && addr - kOnChipRamBase < kOnChipRamSize) {
        return m.onchip + (addr - kOnChipRamBase);
    }
    char text[96];
    snprintf(text, sizeof(text), "address 0x%llx is outside the memory map", static_cast<unsigned long long>(addr));
    model_error(text);
}

uint32_t host_to_addr(const volatile void* ptr)
{
    ensure_initialised();
    Memory& m = mem();
    uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    uintptr_t dram_base = reinterpret_cast<uintptr_t>(m.dram);
    uintptr_t onchip_base = reinterpret_cast<uintptr_t>(m.onchip);
    if (p >= dram_base && p < dram_base + kDramSize) {
        return static_cast<uint32_t>(p - dram_base);
    }
    if (p >= onchip_base && p < onchip_base + kOnChipRamSize) {
        return static_cast<uint32_t>(kOnChipRamBase + (p - onchip_base));
    }
    for (const Slot& s : m.slots) {
        // A slot is reused only while 1 MiB of it remains: an offset of 0x100000 passes, 0x100001
        // does not and the search goes on.
        if (p >= s.host && p - s.host + kSlotMinRoom <= kSlotSize) {
            return static_cast<uint32_t>(s.bus + (p - s.host));
        }
    }
    uint32_t next = kApertureBase + static_cast<uint32_t>(m.slots.size()) * kSlotSize;
    if (next + kSlotSize > kApertureBase + kApertureSize) {
        model_error("the DMA aperture for host buffers is exhausted");
    }
    // Rounding down to 4 KiB lets later pointers into the same page share the slot: pointer 0x5234
    // gives host 0x5000 and bus address next + 0x234.
    Slot s{next, p & ~static_cast<uintptr_t>(0xfff)};
    m.slots.push_back(s);
    return static_cast<uint32_t>(s.bus + (p - s.host));
}

void* host_ptr(uint32_t addr, uint32_t len)
{
    ensure_initialised();
    // Computed in 64 bits so that a range near the top of the address space does not wrap; zero
    // length is checked as the single address addr.
    uint64_t last = static_cast<uint64_t>(addr) + (len == 0 ? 0 : len - 1);
    if (addr >= kApertureBase && addr < kApertureBase + kApertureSize) {
        if (const Slot* s = slot_for_bus(addr)) {
            if (last - s->bus >= kSlotSize) {
                model_error("a transfer runs past the host buffer it was given");
            }
            return reinterpret_cast<void*>(s->host + (addr - s->bus));
        }
    }
    if (last < kDramSize) {
        // Filled up front because a system call given this pointer would fail with EFAULT on a
        // closed page instead of reaching on_segv.
        populate_range(addr, len);
        return mem().dram + addr;
    }
    if (addr >= kWindowVirt && last < kWindowVirt + kWindowSize) {
        populate_range(addr - kWindowVirt, len);
        return mem().dram + (addr - kWindowVirt);
    }
    // The end of on-chip RAM, 0xffff0000 + 0x10000, does not fit 32 bits, hence the wider sum.
    if (addr >= kOnChipRamBase && last < static_cast<uint64_t>(kOnChipRamBase) + kOnChipRamSize) {
        return mem().onchip + (addr - kOnChipRamBase);
    }
    char text[96];
    snprintf(text, sizeof(text), "range 0x%x+0x%x is outside the memory map", addr, len);
    model_error(text);
}

// File format: "VDRAM1\n", the fill byte, then (u32 offset, 64 KiB) for each chunk that differs
// from the fill, then the 64 KiB of on-chip RAM.
bool dram_save(const std::string& path)
{
    ensure_initialised();
    Memory& m = mem();
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = fwrite("VDRAM1\n", 1, 7, f) == 7;
    uint8_t fill = m.fill;
    ok = ok && fwrite(&fill, 1, 1, f) == 1;
    std::vector<uint8_t> blank(kChunk, fill);
    for (uint32_t c = 0; ok && c < kNumChunks; c++) {
        const uint8_t* p = m.dram + static_cast<size_t>(c) * kChunk;
        // The flag is tested first, as comparing an untouched chunk would fault it in; a chunk
        // holding nothing but the fill is left out too.
        if (!m.populated[c] || memcmp(p, blank.data(), kChunk) == 0) {
            continue;
        }
        uint32_t offset = c * kChunk;
        ok = fwrite(&offset, 4, 1, f) == 1 && fwrite(p, 1, kChunk, f) == kChunk;
    }
    uint32_t end_mark = 0xffffffffu;
    ok = ok && fwrite(&end_mark, 4, 1, f) == 1 && fwrite(m.onchip, 1, kOnChipRamSize, f) == kOnChipRamSize;
    // fclose runs even after a failed write, and its result counts because buffered data may be
    // written only there.
    return fclose(f) == 0 && ok;
}

bool dram_load(const std::string& path)
{
    ensure_initialised();
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    char magic[7];
    uint8_t fill = 0;
    bool ok = fread(magic, 1, 7, f) == 7 && memcmp(magic, "VDRAM1\n", 7) == 0 && fread(&fill, 1, 1, f) == 1;
    if (ok) {
        // A bad header returns with memory untouched; from here on the old contents are gone, even
        // when a later record fails.
        dram_fill(fill);
    }
    Memory& m = mem();
    while (ok) {
        uint32_t offset = 0;
        ok = fread(&offset, 4, 1, f) == 1;
        if (!ok || offset == 0xffffffffu) {
            ok = ok && fread(m.onchip, 1, kOnChipRamSize, f) == kOnChipRamSize;
            break;
        }
        if (offset % kChunk != 0 || offset >= kDramSize) {
            ok = false;
            break;
        }
        populate(offset / kChunk);
        ok = fread(m.dram + offset, 1, kChunk, f) == kChunk;
    }
    fclose(f);
    return ok;
}

}  // namespace sim

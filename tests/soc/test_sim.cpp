// The model's own guarantees that every firmware test relies on.
#include <cstdio>
#include <cstring>

#include "SimFixture.h"
#include "VantaKAL.h"

namespace {

using SimModel = SimTest;

TEST_F(SimModel, DramStartsErasedAndFixedAddressesShareIt)
{
    auto* low = VantaAddr<UINT32>(0x40);
    auto* window = VantaAddr<UINT32>(0xff700040);
    // Reading through the low address before and after the write through the window shows that
    // both name the same DRAM cell.
    EXPECT_EQ(*low, 0xffffffffu) << "a cold start: no boot-mode area matches";
    *window = 0x12345678u;
    EXPECT_EQ(*low, 0x12345678u);
    EXPECT_EQ(VantaPort_PtrToAddr(low), 0x40u);
    auto* top = VantaAddr<UINT8>(0x3effffff);
    *top = 7;
    EXPECT_EQ(sim::dram()[0x3effffff], 7);
}

// A host buffer's bus address lies outside DRAM and the device map, and only DMA resolves it:
// to the code it names no memory, so no fixed address reaches host memory.
TEST_F(SimModel, HostBuffersGetStableBusAddressesThatOnlyDmaResolves)
{
    // Static storage keeps the buffer at one place while its bus address is in use. An address
    // taken 1000 bytes into it must keep that offset, as DMA walks through the buffer from its
    // start address.
    static UINT8 buffer[256 * 1024];
    UINTPTR a = VantaPort_PtrToAddr(buffer);
    UINTPTR b = VantaPort_PtrToAddr(buffer + 1000);
    EXPECT_GE(a, 0x40000000u);
    EXPECT_LT(a, 0xdffe0000u);
    EXPECT_EQ(b, a + 1000);
    EXPECT_EQ(sim::host_ptr(static_cast<uint32_t>(a), sizeof(buffer)), buffer);
    EXPECT_RUN_END("model-error", VantaPort_AddrToPtr(a));
    EXPECT_EQ(static_cast<UINT8*>(VantaPort_AddrToPtr(0x3f000000u)), sim::dram() + 0x3f000000u);
}

TEST_F(SimModel, AddressesOutsideTheMemoryMapEndTheRunWithAModelError)
{
    // 0x80000000 lies inside the range used for host buffer bus addresses, yet code that turns it
    // into a pointer still ends the run.
    sim::RunEnd end = EXPECT_RUN_END("model-error", VantaPort_AddrToPtr(0x80000000u));
    EXPECT_EQ(end.exit_status, sim::kExitModelError);
}

TEST_F(SimModel, DramSurvivesSaveAndLoad)
{
    sim::dram()[0x50] = 0x11;
    sim::dram()[0x0b410000] = 0x22;
    sim::onchip_ram()[4] = 0x33;
    // mkstemp fills in the X characters in place, so this has to be a writable array. Just the
    // name is needed, so the descriptor is closed at once.
    char path[] = "/tmp/vanta-dram-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(sim::dram_save(path));
    // Wipes the memory between save and load, so the values checked afterwards can come from
    // nowhere but the file. Offset 0x51 was not written and has to come back as erased.
    sim::reset();
    EXPECT_EQ(sim::dram()[0x50], 0xff);
    ASSERT_TRUE(sim::dram_load(path));
    std::remove(path);
    EXPECT_EQ(sim::dram()[0x50], 0x11);
    EXPECT_EQ(sim::dram()[0x51], 0xff);
    EXPECT_EQ(sim::dram()[0x0b410000], 0x22);
    EXPECT_EQ(sim::onchip_ram()[4], 0x33);
}

TEST_F(SimModel, PollGuardTurnsAHungWaitIntoAModelError)
{
    // A low limit makes the endless loop below end quickly. It is raised again at the end so that
    // longer waits in other tests do not trip the guard.
    sim::set_poll_guard_limit(1000);
    sim::RunEnd end = EXPECT_RUN_END("model-error", {
        while (VantaPort_RegRead32(0xe8005014u) == 0) {
        }
    });
    EXPECT_NE(end.detail.find("poll guard"), std::string::npos);
    sim::set_poll_guard_limit(20000000);
}

TEST_F(SimModel, EndsOfRunCarryTheirRecord)
{
    sim::RunEnd halt = EXPECT_RUN_END("halt", VantaPort_Halt());
    EXPECT_EQ(halt.exit_status, sim::kExitHalt);

    // Registered after the halt and before the jump: the observer runs as the run ends and can add
    // its own words to the record.
    sim::on_run_end([](sim::RunEnd& end) {
        end.words.emplace_back("observer", 1);
    });
    sim::RunEnd jump = EXPECT_RUN_END("jump-atf", VantaPort_Jump(VANTA_JUMP_ATF, 0x20000000u));
    EXPECT_EQ(jump.addr, 0x20000000u);
    EXPECT_EQ(jump.exit_status, sim::kExitJump);
    EXPECT_EQ(jump.word("observer"), 1u);

    char path[] = "/tmp/vanta-end-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(sim::write_run_end(path, jump));
    FILE* f = fopen(path, "r");
    char text[256] = {};
    ASSERT_NE(f, nullptr);
    // Reads one byte less than the zero-filled array holds, so the text stays terminated for
    // strstr.
    fread(text, 1, sizeof(text) - 1, f);
    fclose(f);
    std::remove(path);
    EXPECT_NE(strstr(text, "\"kind\": \"jump-atf\""), nullptr) << text;
    // The file holds the address in decimal: 536870912 is 0x20000000.
    EXPECT_NE(strstr(text, "\"addr\": 536870912"), nullptr) << text;

    EXPECT_EQ(sim::run([] {}).kind, "return");
}

TEST_F(SimModel, RegistersWithoutAModelReadBackAndAreLoggedWithTheClock)
{
    sim::set_logging(true);
    uint64_t before = sim::now_ns();
    VantaPort_RegWrite32(0xe0001234u, 0xabcd);
    EXPECT_EQ(VantaPort_RegRead32(0xe0001234u), 0xabcdu);
    EXPECT_EQ(sim::writes_to(0xe0001234u), std::vector<uint32_t>{0xabcd});
    // One write and one read cost two access times; looking up the log in between adds nothing to
    // the clock.
    EXPECT_EQ(sim::now_ns() - before, 2 * sim::kRegAccessNs);
    VantaPort_SpinLoop(500);
    EXPECT_EQ(sim::cpu().spin_total, 500u);
}

TEST_F(SimModel, HeapHooksReturnAtOnceWithTheDefaultStubs)
{
    VANTA_KAL_MUTEX_t before = _VantaNewlibMutex;
    __malloc_lock(nullptr);
    __malloc_unlock(nullptr);
    EXPECT_EQ(memcmp(&before, &_VantaNewlibMutex, sizeof(before)), 0);
    // Bits 6 and 7 of DAIF are the FIQ and IRQ masks on Arm, so the heap hooks must not leave
    // interrupts masked.
    EXPECT_EQ(sim::cpu().sysreg[VANTA_SYSREG_DAIF] & 0xc0u, 0u);
}

}  // namespace

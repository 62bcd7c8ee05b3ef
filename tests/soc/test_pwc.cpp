// Power controller: status word changes through the commit pulse, and power-off.
#include <utility>
#include <vector>

#include "PwcModel.h"
#include "SimFixture.h"
#include "VantaCSL_PWC.h"
#include "VantaRTSL_PWC.h"

namespace {

using sim::pwc::kBase;

uint32_t Pwc(uint32_t offset)
{
    return sim::peek32(kBase + offset);
}

// (offset, value) of every write to the power controller block, in order.
std::vector<std::pair<uint32_t, uint32_t>> PwcWrites()
{
    // Collects from the simulator's access log, so a test has to switch logging on before the call
    // it wants to inspect. Addresses become offsets from the block base, which lets the result be
    // compared directly with a list built from the register constants.
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const sim::RegAccess& a : sim::access_log()) {
        if (a.write && a.addr >= kBase && a.addr < kBase + 0x100u) {
            writes.emplace_back(a.addr - kBase, a.value);
        }
    }
    return writes;
}

class PwcTest : public SimTest {
protected:
    // PwcDelayMS is a global of the code under test and one test sets it to 5. Without this reset
    // the test that expects no spinning at all would depend on the order in which the tests run.
    void TearDown() override { PwcDelayMS = 0; }
};

TEST_F(PwcTest, StatusChangesWriteTheReadBitsBackAndCommit)
{
    struct Case {
        const char* what;
        void (*call)(UINT32);
        UINT32 arg;
        uint32_t status;  // committed before
        // The flag is bit 2 and the mode sits in bits 5-7. Power-down on gives 0xe0 | 0x04 = 0xe4,
        // and off gives 0xff with bit 2 cleared = 0xfb. Mode 7 gives 0x04 | (7 << 5) = 0xe4, while
        // mode 9 keeps just 9 & 7 = 1, so 1 << 5 = 0x20.
        uint32_t written;
    } cases[] = {
        {"power-down on", VantaRTSL_PwcSetPowerDown, 1, 0xe0, 0xe4},
        {"power-down off", VantaRTSL_PwcSetPowerDown, 2, 0xff, 0xfb},  // bit 0 of the flag only
        {"mode 0", VantaRTSL_PwcSetMode, 0, 0xabcd00ff, 0x1f},         // bits 8-31 written as 0
        {"mode 7", VantaRTSL_PwcSetMode, 7, 0x04, 0xe4},
        {"mode 9", VantaRTSL_PwcSetMode, 9, 0x00, 0x20},  // bits 0-2 of the mode
    };
    for (const Case& c : cases) {
        sim::reset();
        sim::pwc::set_status(c.status);
        c.call(c.arg);
        EXPECT_EQ(Pwc(sim::pwc::kStatusWrite), c.written) << c.what;
        EXPECT_EQ(sim::pwc::status(), c.written) << c.what << ": committed";
        EXPECT_EQ(sim::pwc::commits(), 1u) << c.what;
    }
}

TEST_F(PwcTest, CommitPulseKeepsTimeAndPendingAlarm)
{
    using namespace sim::pwc;
    sim::poke32(kBase + kCurTimeRead, 1234);
    sim::poke32(kBase + kAlarmRead, 77);  // an alarm is set, nothing is being written
    PwcDelayMS = 5;
    sim::set_logging(true);
    uint64_t spin_before = sim::cpu().spin_total;

    VantaRTSL_PwcCommit(1);

    // The order matters: the time just read is written back before the reset bit is pulsed, and
    // the alarm is written while kPwcBc is 1. The 1 then 0 on kRtcReset is the pulse that commits,
    // and kPwcBc drops last.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {kRtcReset, 0}, {kCurTimeWrite, 1234}, {kPwcBc, 1}, {kAlarmWrite, 77},
        {kRtcReset, 1}, {kRtcReset, 0},        {kPwcBc, 0},
    };
    EXPECT_EQ(PwcWrites(), expected);
    EXPECT_EQ(sim::cpu().spin_total - spin_before, 2u * 15u);
    EXPECT_EQ(Pwc(kCurTimeRead), 1234u) << "time unchanged by the commit";
    EXPECT_EQ(Pwc(kAlarmRead), 77u) << "alarm kept";
}

TEST_F(PwcTest, CommitWithoutKeepTimeOrDelayCountTouchesOnlyTheResetBit)
{
    using namespace sim::pwc;
    sim::set_logging(true);
    uint64_t spin_before = sim::cpu().spin_total;

    VantaRTSL_PwcCommit(0);

    // The reset bit is still driven low, high, low, so the commit happens, but neither the time
    // nor the alarm register is written. The final write of 0 to kPwcBc remains.
    std::vector<std::pair<uint32_t, uint32_t>> expected = {{kRtcReset, 0}, {kRtcReset, 1}, {kRtcReset, 0}, {kPwcBc, 0}};
    EXPECT_EQ(PwcWrites(), expected);
    EXPECT_EQ(sim::cpu().spin_total, spin_before);
    EXPECT_EQ(commits(), 1u);
}

TEST_F(PwcTest, StatusReadRegisterChangesOnlyThroughTheCommit)
{
    using namespace sim::pwc;
    set_suspend_request(true);
    EXPECT_EQ(Pwc(kStatusRead), kSuspendRequest);
    sim::poke32(kBase + kStatusRead, 0);
    sim::poke32(kBase + kStatusWrite, 0x04);
    EXPECT_EQ(Pwc(kStatusRead), kSuspendRequest) << "written words wait for the commit";

    // The new word is built from the read register, so the 0x04 poked into the write register
    // above is overwritten, not merged. That is why the committed status is 0 and not 4.
    VantaRTSL_PwcSetMode(0);
    EXPECT_EQ(Pwc(kStatusRead), 0u);

    sim::reset();
    EXPECT_EQ(Pwc(kStatusRead), 0u) << "power-on status";
}

TEST_F(PwcTest, PowerOffClearsThePowerDownFlagThenSetsPwcPowerDown)
{
    constexpr uint32_t kPowerCtrl = 0xec170000u + sim::pwc::kPowerCtrl;
    sim::pwc::set_status(sim::pwc::kStatusPowerDown | 0x1);
    sim::poke32(kPowerCtrl, 0x3);  // other PowerCtrl bits stay

    sim::RunEnd end = EXPECT_RUN_END("power-off", VantaRTSL_PwcPowerOff());

    EXPECT_EQ(end.exit_status, sim::kExitPowerOff);
    EXPECT_EQ(end.addr, kPowerCtrl);
    // The starting value 0x3 shows that the register is modified, not replaced: 0x3 | 0x20 = 0x23.
    EXPECT_EQ(end.word("PowerCtrl"), 0x23u);
    EXPECT_EQ(end.word("PwcStatusRead"), 0x1u) << "power-down flag committed as 0";
    EXPECT_EQ(end.word("PwcPowerDown", 9), 0u);
    EXPECT_EQ(end.word("PwcCommits"), 1u);
    EXPECT_EQ(sim::peek32(sim::pwc::kBase + sim::pwc::kAlarmWrite), 0u);
}

}  // namespace

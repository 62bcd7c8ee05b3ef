// NAND driver tests start from a powered-on model, a fresh erased array in memory and the
// driver initialised; Configure() sets up a device record as the programs do.
#ifndef VANTA_TEST_NAND_CTRL_FIXTURE_H
#define VANTA_TEST_NAND_CTRL_FIXTURE_H

#include <cstring>
#include <vector>

#include "NandModel.h"
#include "SimFixture.h"
#include "VantaNAND_FS33ND01GS1.h"
#include "VantaNAND_UserPartConfig.h"
#include "VantaRTSL_FIO.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_PLL.h"

namespace nand_test {

constexpr uint32_t kFio = 0xe0001000u;
constexpr uint32_t kFioCtrl = kFio + 0x00;
constexpr uint32_t kFioDmaCtrl = kFio + 0x80;
constexpr uint32_t kFioDmaAddr = kFio + 0x84;
constexpr uint32_t kFioDmaStatus = kFio + 0x8c;
constexpr uint32_t kFioDsmCtrl = kFio + 0xa0;
constexpr uint32_t kFioEccStatus = kFio + 0xa4;
constexpr uint32_t kNandCtrl = kFio + 0x120;
constexpr uint32_t kNandCmd = kFio + 0x124;
constexpr uint32_t kNandTiming0 = kFio + 0x128;
constexpr uint32_t kNandIrqStatus = kFio + 0x150;
constexpr uint32_t kNandExtCtrl = kFio + 0x15c;
constexpr uint32_t kFdma = 0xe0012000u;
constexpr uint32_t kFdmaSpareDest = kFdma + 0x208;
constexpr uint32_t kFdmaMainCtrl = kFdma + 0x300;
constexpr uint32_t kFdmaMainSrc = kFdma + 0x304;
constexpr uint32_t kFdmaMainDest = kFdma + 0x308;
constexpr uint32_t kFdmaMainStatus = kFdma + 0x30c;
constexpr uint32_t kFdmaDsmCtrl = kFdma + 0x3a0;
constexpr uint32_t kWriteProtectBit = 1u << 9;

constexpr uint32_t kMain = sim::nand::kMainBytes;
constexpr uint32_t kSpare = sim::nand::kSpareBytes;
constexpr uint32_t kPagesPerBlock = sim::nand::kPagesPerBlock;

// Recognisable bytes: different for every offset and seed.
inline std::vector<uint8_t> Pattern(size_t Size, uint8_t Seed)
{
    std::vector<uint8_t> Bytes(Size);
    for (size_t i = 0; i < Size; i++) {
        Bytes[i] = static_cast<uint8_t>(Seed + i * 7 + (i >> 8));
    }
    return Bytes;
}

inline std::vector<uint8_t> RawMain(uint32_t Page)
{
    std::vector<uint8_t> Main(kMain);
    sim::nand::read_raw(Page, Main.data(), nullptr);
    return Main;
}

inline std::vector<uint8_t> RawSpare(uint32_t Page)
{
    std::vector<uint8_t> Spare(kSpare);
    sim::nand::read_raw(Page, nullptr, Spare.data());
    return Spare;
}

}  // namespace nand_test

class NandCtrlTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim::nand::use_memory();
        SavedClocks = _VantaClkDomainCtrl;
        _VantaRTSL_NandCtrl = VANTA_RTSL_NAND_CTRL_s{};
        ASSERT_EQ(VantaRTSL_NandInit(), 0);
    }

    // No device record of a test outlives it (the clock hooks read it).
    void TearDown() override
    {
        _VantaRTSL_NandCtrl = VANTA_RTSL_NAND_CTRL_s{};
        _VantaClkDomainCtrl = SavedClocks;
    }

    static int Configure(const VANTA_NAND_DEV_INFO_s* pDev = &VantaNAND_DevInfo)
    {
        VANTA_NAND_CONFIG_s Config = {pDev, VantaNAND_SysPartConfig, VantaNAND_UserPartConfig};
        return VantaRTSL_NandConfig(&Config);
    }

    // DMA-capable memory for test buffers: model DRAM at a given offset (64-byte aligned at
    // offset 0 mod 64).
    static uint8_t* Dram(uint32_t Offset) { return sim::dram() + 0x00200000u + Offset; }

    VANTA_CLK_DOMAIN_CTRL_s SavedClocks{};
};

#endif

// Tests of the NAND tables start where the driver tests start (a powered-on model, a fresh
// erased NAND array in memory) with the board's device configured, as both programs do.
#ifndef VANTA_TEST_NAND_TABLE_FIXTURE_H
#define VANTA_TEST_NAND_TABLE_FIXTURE_H

#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaUtility.h"
#include "test_nand_ctrl_fixture.h"

// Where creation puts a partition.
struct Place {
    int PartFlag;  // 0 system, 1 user
    UINT32 Id;
    const char* Name;
    UINT32 Start;
    UINT32 Blocks;
};

// The layout of the board's configuration on a device without bad blocks.
inline const Place kFreshLayout[] = {
    {0, 0, "BOOTSTRAP", 0, 1},
    {1, 0, "VENDOR_DATA", 1, 1},
    {0, 1, "BOOTLOADER", 2, 2},
    {0, 2, "FW_UPDATER", 4, 48},
    {0, 3, "ARM_TRUST_FW", 52, 8},
    {0, 4, "HYPERVISOR", 60, 0},
    {1, 1, "SYS_SW", 60, 80},
    {1, 2, "DSP_uCode", 140, 48},
    {1, 3, "SYS_DATA", 188, 160},
    {1, 4, "LINUX_Kernel", 348, 80},
    {1, 5, "LINUX_RFS", 428, 112},
    {1, 6, "LINUX_HIBER_IMG", 0, 0},
    {1, 7, "VIDEO_REC_IDX", 540, 108},
    {1, 8, "CALIB", 648, 20},
    {1, 9, "USER_SETTING", 668, 14},
    {1, 10, "DRIVE_A", 682, 52},
    {1, 11, "DRIVE_B", 0, 0},
    {1, 12, "", 0, 0},
    {1, 16, "", 0, 0},
};

class NandTableTest : public NandCtrlTest {
protected:
    void SetUp() override
    {
        NandCtrlTest::SetUp();
        ASSERT_EQ(Configure(), 0);
        VantaRTSL_NandSetWritePtbFlag(0);
    }

    static VANTA_SYS_PARTITION_TABLE_s* SysTable() { return _pVantaRTSL_NandSysPartTable; }
    static VANTA_USER_PARTITION_TABLE_s* UserTable() { return _pVantaRTSL_NandUserPartTable; }
    static UINT8* Bbt() { return _pVantaRTSL_NandBadBlkTable; }
    static uint32_t FirstPage(uint32_t Blk) { return Blk * sim::nand::kPagesPerBlock; }

    // The tables a run of load-or-create with the write flag leaves on a fresh device.
    static void CreateAndWriteTables()
    {
        VantaRTSL_NandSetWritePtbFlag(1);
        ASSERT_EQ(VantaRTSL_NandInitPtbBbt(), 0);
        VantaRTSL_NandSetWritePtbFlag(0);
    }
};

#endif

// The bad block table below the partition tables: everything it needs from above comes through
// the client hooks of the control record. These tests attach a client of their own, with no
// partition table behind it, and check that the table keeps to the hooks.
#include <vector>

#include "NandTableFixture.h"

namespace {

using nand_test::RawMain;

// Both fills differ from each other and from 0xff, the erased byte, so a page that was never
// programmed cannot pass for a tail.
constexpr uint8_t kTailByte = 0x5a;
constexpr uint8_t kTableFill = 0xa5;

// The test client's state: reserved blocks, the recorded copies and what the hooks were asked.
struct ClientState {
    std::vector<UINT32> Reserved;
    // Minus one in both fields means that no copy is recorded, which is the state creation and
    // recovery start from.
    INT32 Primary = -1;
    INT32 Mirror = -1;
    UINT32 SignaturePrimary = 0;
    UINT32 SignatureMirror = 0;
    std::vector<UINT32> TailBlocks;  // blocks the tail was programmed into
    int TailReads = 0;
    int MovesWritten = 0;
};
ClientState g_client;

int BlkIsReserved(UINT32 BlkAddr)
{
    for (UINT32 Blk : g_client.Reserved) {
        if (Blk == BlkAddr) {
            return 1;
        }
    }
    return 0;
}
void GetCopyBlks(INT32* pPrimary, INT32* pMirror)
{
    *pPrimary = g_client.Primary;
    *pMirror = g_client.Mirror;
}
// Changes the record in memory only. CopiesMoved counts separately, so a test can tell a changed
// record from one that was also written out.
void SetCopyBlks(INT32 Primary, INT32 Mirror)
{
    g_client.Primary = Primary;
    g_client.Mirror = Mirror;
}
void SetCopySignatures(UINT32 Primary, UINT32 Mirror)
{
    g_client.SignaturePrimary = Primary;
    g_client.SignatureMirror = Mirror;
}
void ReadCopyTail(VANTA_NAND_COPY_TAIL_s* pTail)
{
    g_client.TailReads++;
    memset(pTail->pPages, kTailByte, _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize);
}
// One page of tail bytes behind the table pages.
int ProgramCopyTail(UINT32 BlkAddr, VANTA_NAND_COPY_TAIL_s* pTail)
{
    g_client.TailBlocks.push_back(BlkAddr);
    // With 64 pages per block and one table page, block 4094 gets its tail in page 4094 * 64 + 1 =
    // 262017.
    UINT32 Page = BlkAddr * _VantaRTSL_NandCtrl.pNandDevInfo->BlockPageSize + _VantaRTSL_NandCtrl.BbtPageCount;
    return VantaRTSL_NandProgram(Page, 1, pTail->pPages, NULL);
}
int CopiesMoved(void)
{
    g_client.MovesWritten++;
    return 0;
}

// The hooks are matched by position. All seven have different signatures, so swapping two of them
// fails to compile instead of calling the wrong hook.
constexpr VANTA_NAND_BBT_CLIENT_s kTestClient = {
    BlkIsReserved, GetCopyBlks, SetCopyBlks, SetCopySignatures, ReadCopyTail, ProgramCopyTail, CopiesMoved,
};

class NandBbtClient : public NandTableTest {
protected:
    void SetUp() override
    {
        NandTableTest::SetUp();
        g_client = ClientState{};
        _VantaRTSL_NandCtrl.pBbtClient = &kTestClient;
        // With 0xff throughout no block is marked bad, so a mark found later was put there by the
        // calls of the test itself.
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        // No partition tables: DRAM holds a fill that no table code would leave.
        memset(SysTable(), kTableFill, sizeof(VANTA_SYS_PARTITION_TABLE_s));
        memset(UserTable(), kTableFill, sizeof(VANTA_USER_PARTITION_TABLE_s));
    }

    static bool TablesUntouched()
    {
        const UINT8* pSys = reinterpret_cast<const UINT8*>(SysTable());
        const UINT8* pUser = reinterpret_cast<const UINT8*>(UserTable());
        for (UINT32 i = 0; i < sizeof(VANTA_SYS_PARTITION_TABLE_s); i++) {
            if (pSys[i] != kTableFill) {
                return false;
            }
        }
        for (UINT32 i = 0; i < sizeof(VANTA_USER_PARTITION_TABLE_s); i++) {
            if (pUser[i] != kTableFill) {
                return false;
            }
        }
        return true;
    }

    // Checks the same page that ProgramCopyTail writes, and requires the whole main area of it to
    // hold the tail byte.
    static bool HoldsTail(UINT32 Blk)
    {
        std::vector<uint8_t> Page = RawMain(FirstPage(Blk) + _VantaRTSL_NandCtrl.BbtPageCount);
        return std::vector<uint8_t>(Page.size(), kTailByte) == Page;
    }
};

TEST_F(NandBbtClient, CreationPlacesTheCopiesAroundTheReservedBlocksAndRecordsThemWithTheClient)
{
    // Placement runs down from the last block: 4095 is reserved, 4094 takes the primary, 4093 is
    // reserved, 4092 takes the mirror. Bad block 4091 lies below both, so it does not affect the
    // placement but leaves a mark to look for after loading.
    g_client.Reserved = {4095, 4093};
    sim::nand::mark_factory_bad(4091);

    ASSERT_EQ(VantaRTSL_NandCreateBBT(), 0);

    EXPECT_EQ(g_client.Primary, 4094);
    EXPECT_EQ(g_client.Mirror, 4092);
    EXPECT_EQ(g_client.SignaturePrimary, VANTA_NAND_BBT_SIGNATURE_PRIMARY);
    EXPECT_EQ(g_client.SignatureMirror, VANTA_NAND_BBT_SIGNATURE_MIRROR);
    EXPECT_EQ(g_client.TailReads, 2);
    EXPECT_EQ(g_client.TailBlocks, (std::vector<UINT32>{4094, 4092}));  // neither is whole: primary first
    for (UINT32 Blk : {4094U, 4092U}) {
        EXPECT_EQ(memcmp(RawMain(FirstPage(Blk)).data(), Bbt(), 2048), 0) << Blk;
        EXPECT_TRUE(HoldsTail(Blk)) << Blk;
    }
    for (UINT32 Blk : {4095U, 4093U}) {
        EXPECT_TRUE(sim::nand::page_blank(FirstPage(Blk))) << "reserved block " << Blk << " is written";
    }

    // The recorded copies load back, and a lost record is found again.
    memset(Bbt(), 0x55, VANTA_NAND_BBT_BYTE_SIZE);
    EXPECT_EQ(VantaRTSL_NandLoadNewestBBT(), 0);
    // The table in DRAM was just overwritten with 0x55, so this mark must have come from a copy in
    // flash.
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(4091), VANTA_NAND_BLK_FACTORY_BAD);
    // With both block numbers lost, recovery has to find the copies in flash and report them
    // through SetCopyBlks.
    g_client.Primary = g_client.Mirror = -1;
    EXPECT_EQ(VantaRTSL_NandRecoverBBT(), 0);
    EXPECT_EQ(g_client.Primary, 4094);
    EXPECT_EQ(g_client.Mirror, 4092);
    EXPECT_TRUE(TablesUntouched());
}

TEST_F(NandBbtClient, AMovedCopyIsWrittenToTheRecordOnlyWhenItWasTheRecordedOne)
{
    struct Case {
        const char* What;
        bool Recorded;
        INT32 WantPrimary;  // the record afterwards
        int WantWrites;
    };
    // Block 300 fails its erase and 299 is reserved, so in both cases the copy moves to 298. In
    // the first, 300 is the recorded primary, so the record becomes 298 and is written once. In
    // the second, the record names 100 and 101 and must stay as it is, with no write.
    const Case Cases[] = {
        {"the recorded copies", true, 298, 1},
        {"copies the client does not record", false, 100, 0},
    };
    for (const Case& c : Cases) {
        // The erase failure, the written copies and the bad mark on block 300 must not carry over
        // from one case into the next.
        sim::nand::use_memory();
        sim::nand::clear_faults();
        memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);
        g_client = ClientState{};
        g_client.Reserved = {299};
        g_client.Primary = c.Recorded ? 300 : 100;
        g_client.Mirror = c.Recorded ? 301 : 101;
        sim::nand::inject_erase_failure(300);

        EXPECT_EQ(VantaRTSL_NandUpdateBBT(1, 300, 301), 0) << c.What;

        EXPECT_EQ(g_client.Primary, c.WantPrimary) << c.What;
        EXPECT_EQ(g_client.MovesWritten, c.WantWrites) << c.What;
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(300), VANTA_NAND_BLK_RUNTIME_BAD) << c.What;
        EXPECT_TRUE(sim::nand::page_blank(FirstPage(299))) << c.What << ": the reserved block is passed over";
        EXPECT_TRUE(HoldsTail(298)) << c.What;
        EXPECT_TRUE(TablesUntouched()) << c.What;
    }
}

TEST_F(NandBbtClient, WithoutAClientNoCopyIsReadOrWrittenAndTheMarksStillWork)
{
    _VantaRTSL_NandCtrl.pBbtClient = NULL;
    sim::nand::reset_counters();
    EXPECT_EQ(VantaRTSL_NandCreateBBT(), -1);
    EXPECT_EQ(VantaRTSL_NandRecoverBBT(), -1);
    EXPECT_EQ(VantaRTSL_NandLoadNewestBBT(), -1);
    EXPECT_EQ(VantaRTSL_NandLoadBBT(300), -1);
    EXPECT_EQ(VantaRTSL_NandReadBBTVersion(), -1);
    EXPECT_EQ(VantaRTSL_NandWriteBBTCopies(1), -1);
    EXPECT_EQ(VantaRTSL_NandUpdateBBT(1, 300, 301), -1);
    const sim::nand::Counters& n = sim::nand::counters();
    EXPECT_EQ(n.block_erases + n.page_reads + n.page_programs, 0u);

    // Marks live in the table in DRAM and need no client: with block 12 marked bad, the forward
    // search from 12 gives 13.
    EXPECT_EQ(VantaRTSL_NandSetBlkMark(12, VANTA_NAND_BLK_RUNTIME_BAD), 0);
    EXPECT_EQ(VantaRTSL_NandFindGoodBlkForward(12), 13);
    EXPECT_TRUE(TablesUntouched());
}

}  // namespace

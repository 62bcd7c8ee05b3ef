// Shell programming: the bootloader's own layout, the block writer and the image checks.
#include <cstring>
#include <string>

#include "BldErase.h"
#include "BldFwProg.h"
#include "BldPartTables.h"
#include "NandTableFixture.h"
#include "UartModel.h"
#include "VantaRTSL_UART.h"

namespace {

using nand_test::Pattern;
using nand_test::RawMain;

// The tests run the shell's programming and erase functions against a simulated NAND device and
// judge them by return code, console text, raw pages, block marks and partition entries. A block
// is 64 pages of 2048 bytes. A typical test sets up factory-bad blocks, builds the tables with
// FreshTables() or BldFwProgInitPtbBbt(), injects faults, and then programs an image that
// PlaceImage() put in DRAM. Tables live in DRAM and on flash, so tests that care about the flash
// copy clear the DRAM one and read it again.
constexpr UINT32 kBlockBytes = 131072;
char g_print_buf[512];

class BldFwProgTest : public NandTableTest {
protected:
    void SetUp() override
    {
        NandTableTest::SetUp();
        // The empty sink stops the output from being passed on, while the model still records it
        // for Console().
        sim::uart::set_console_sink({});
        ASSERT_EQ(VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL0, sizeof(g_print_buf), g_print_buf), 0);
    }
    void TearDown() override
    {
        sim::uart::set_console_sink(sim::uart::stdout_sink);
        NandTableTest::TearDown();
    }

    static std::string Console() { return sim::uart::console_output(); }

    // Call this after marking factory-bad blocks, since the bad-block table is built here, and
    // before setting runtime marks with VantaRTSL_NandSetBlkMark(), since the tables are cleared
    // first.
    static void FreshTables()
    {
        BldClearPartTables();
        ASSERT_EQ(VantaRTSL_NandCreateBBT(), 0);
    }

    // An image in DRAM at Addr: header, then Len pattern bytes.
    static UINT8* PlaceImage(UINT32 Addr, UINT32 Len, UINT32 Flag = 0)
    {
        std::vector<uint8_t> Body = Pattern(Len, 3);
        VANTA_IMG_HEADER Header = {};
        // The checksum covers the body alone, not the header, so a test can vary Flag without
        // touching it.
        Header.Crc32 = VantaUtility_Crc32(Body.data(), Len);
        Header.VerNum = 0x01000000;
        Header.VerDate = 0x07E40B13;
        Header.ImgLen = Len;
        Header.MemAddr = 0x20000;
        Header.Flag = Flag;
        Header.Magic = VANTA_IMG_MAGIC;
        memcpy(sim::dram() + Addr, &Header, sizeof(Header));
        if (Len != 0) {
            memcpy(sim::dram() + Addr + sizeof(Header), Body.data(), Len);
        }
        return sim::dram() + Addr;
    }
};

// Factory-bad patterns: inside spans, right after a span's last good block, at partition starts
// (the user-table block included) and near the device end, where the table copies go.
const std::vector<UINT32> kBadPatterns[] = {
    {5, 63, 350}, {350, 429}, {430, 431, 543}, {1, 4, 100, 101, 144}, {60, 140, 188, 348, 428}, {4093, 4094, 4095},
};

// Start and length only: programming an image also fills in its size, CRC and load address, so
// whole entries would differ from the freshly created ones.
bool SamePlace(const VANTA_PARTITION_ENTRY_s& A, const VANTA_PARTITION_ENTRY_s& B)
{
    return A.StartBlkAddr == B.StartBlkAddr && A.BlkCount == B.BlkCount;
}

TEST_F(BldFwProgTest, ShellLayoutAndShellPlacedPartitionsEqualTheCreatedLayout)
{
    for (const auto& Bad : kBadPatterns) {
        SCOPED_TRACE(::testing::PrintToString(Bad));
        // Starts over for each pattern, so that the bad blocks of one pattern do not add to those
        // of the next.
        sim::nand::use_memory();
        for (UINT32 Blk : Bad) {
            sim::nand::mark_factory_bad(Blk);
        }
        FreshTables();
        ASSERT_EQ(VantaRTSL_NandCreatePTB(), 0);
        // Copies, not references: BldClearPartTables() below wipes the very tables that SysTable()
        // and UserTable() point to.
        const VANTA_SYS_PARTITION_TABLE_s Sys = *SysTable();
        const VANTA_USER_PARTITION_TABLE_s User = *UserTable();

        BldClearPartTables();
        ASSERT_EQ(BldFwProgCreatePtb(), 0);
        EXPECT_EQ(0, memcmp(SysTable()->Entry, Sys.Entry, sizeof(Sys.Entry)));
        EXPECT_EQ(0, memcmp(UserTable()->Entry, User.Entry, sizeof(User.Entry)));
        // The layout alone does not make the user table valid: its magic is still all ones at this
        // point.
        EXPECT_EQ(UserTable()->PtbMagic, 0xFFFFFFFFu);

        // Programmed from the shell one after the other, the partitions keep the created places.
        ASSERT_EQ(VantaRTSL_NandWriteSysPartitionTable(NULL) | VantaRTSL_NandWriteUserPartitionTable(NULL), 0);
        // Ascending order matters, because a user partition takes its start from the one before
        // it.
        for (int Id = VANTA_USER_PARTITION_SYS_SOFTWARE; Id <= VANTA_USER_PARTITION_LINUX_ROOT_FS; Id++) {
            ASSERT_EQ(BldFwProgUserPartition(Id, PlaceImage(0x1000000, 5000)), 0) << Id;
            EXPECT_TRUE(SamePlace(UserTable()->Entry[Id], User.Entry[Id]))
                << Id << ": " << UserTable()->Entry[Id].StartBlkAddr << "+" << UserTable()->Entry[Id].BlkCount
                << " created " << User.Entry[Id].StartBlkAddr << "+" << User.Entry[Id].BlkCount;
        }
    }
}

TEST_F(BldFwProgTest, PartitionThatGainedABadBlockStopsAtTheNextPartition)
{
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    // SYS_SW covers blocks 60 to 139. With two of them bad it would need 82 blocks, 60 to 141, to
    // keep 80 good ones, but 140 and 141 belong to the next partition. The length is therefore cut
    // at 140 - 60 = 80. The image of 300000 bytes needs only three blocks and still fits.
    VantaRTSL_NandSetBlkMark(70, VANTA_NAND_BLK_RUNTIME_BAD);  // went bad after the layout
    VantaRTSL_NandSetBlkMark(139, VANTA_NAND_BLK_RUNTIME_BAD);
    ASSERT_EQ(BldFwProgUserPartition(VANTA_USER_PARTITION_SYS_SOFTWARE, PlaceImage(0x1000000, 300000)), 0);
    const VANTA_PARTITION_ENTRY_s& Sys = UserTable()->Entry[VANTA_USER_PARTITION_SYS_SOFTWARE];
    EXPECT_EQ(Sys.StartBlkAddr, 60u);
    EXPECT_EQ(Sys.BlkCount, 80u);  // not 82: DSP_uCode begins at 140
    EXPECT_EQ(UserTable()->Entry[VANTA_USER_PARTITION_DSP_uCODE].StartBlkAddr, 140u);
}

TEST_F(BldFwProgTest, LayoutFailsWhenThePartitionsDoNotFitTheGoodBlocks)
{
    // Leaves blocks 0 to 99 as the only good ones of the device's 4096.
    for (UINT32 b = 100; b < 4096; b++) {
        sim::nand::mark_factory_bad(b);
    }
    FreshTables();
    EXPECT_EQ(BldFwProgCreatePtb(), -1);
}

TEST_F(BldFwProgTest, WriterSkipsBadBlocksRetriesRuntimeBadOnesAndFillsWithZeros)
{
    sim::nand::mark_factory_bad(201);
    FreshTables();
    // Set after FreshTables(), which would have discarded it. Unlike the factory mark on 201, a
    // runtime mark does not exclude a block: 200 is erased and written again, and its mark returns
    // to good.
    VantaRTSL_NandSetBlkMark(200, VANTA_NAND_BLK_RUNTIME_BAD);
    sim::nand::inject_program_failure(202);
    // The last data page is taken whole from memory, past the data's end.
    constexpr UINT32 kSize = kBlockBytes + 5000;
    // The second block's 5000 bytes fill two pages and 904 bytes of a third. The writer reads that
    // third page in full, so the buffer must hold three whole pages after the first block. Pages
    // from index 3 on are the zero fill.
    std::vector<uint8_t> Data = Pattern(kBlockBytes + 3 * 2048, 9);

    EXPECT_EQ(BldFwProgWriteBlocks(Data.data(), kSize, 200, 5), 0);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(200), VANTA_NAND_BLK_GOOD);
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(202), VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(RawMain(FirstPage(200)), std::vector<uint8_t>(Data.begin(), Data.begin() + 2048));
    // The second block's data went past the factory-bad 201 and the failing 202 into 203.
    std::vector<uint8_t> Page = RawMain(FirstPage(203));
    // Block 203 starts again at the second block's first page: what was meant for 202 is written
    // anew from its beginning, not continued from the failing page.
    EXPECT_EQ(0, memcmp(Page.data(), Data.data() + kBlockBytes, 2048));
    EXPECT_EQ(RawMain(FirstPage(203) + 3), std::vector<uint8_t>(2048, 0));  // fill page
    EXPECT_TRUE(sim::nand::page_blank(FirstPage(204)));                     // only erased
    EXPECT_NE(Console().find("initial bad block.<block 201>"), std::string::npos);
    EXPECT_NE(Console().find("late developed bad block. <block 202>"), std::string::npos);
    EXPECT_NE(Console().find("\rprogress: 100"), std::string::npos);
}

TEST_F(BldFwProgTest, ReadBackCatchesAFlippedBitAnywhereInThePageWhateverTheSourceAlignment)
{
    FreshTables();
    std::vector<uint8_t> Data = Pattern(2 * kBlockBytes + 8, 4);
    const struct {
        UINT32 SourceOffset;  // 0: the word-wise compare; 3: the byte-wise one
        // Bytes 0, 1029 and 2047 are the first, an inner and the last byte of a page, so a compare
        // that stops early or skips the tail is caught. Byte 1029 is also not on a word boundary.
        UINT32 Byte;
    } kCases[] = {{0, 0}, {0, 1029}, {0, 2047}, {3, 0}, {3, 1029}, {3, 2047}};
    UINT32 Blk = 200;
    for (const auto& Case : kCases) {
        SCOPED_TRACE(::testing::Message() << "offset " << Case.SourceOffset << ", byte " << Case.Byte);
        // The write itself reports success and only the stored byte is wrong, so nothing but the
        // read-back can notice it.
        sim::nand::inject_silent_corruption(FirstPage(Blk) + 1, Case.Byte);
        const UINT8* pSrc = Data.data() + Case.SourceOffset;
        // The range has one spare block: Blk fails its check and is marked, and the same data goes
        // to Blk + 1, which makes the whole write succeed.
        EXPECT_EQ(BldFwProgWriteBlocks(pSrc, kBlockBytes, Blk, 2), 0);
        EXPECT_NE(Console().find("check failed. <block " + std::to_string(Blk) + ", page 1>"), std::string::npos);
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(Blk), VANTA_NAND_BLK_RUNTIME_BAD);
        EXPECT_EQ(RawMain(FirstPage(Blk + 1) + 1), std::vector<uint8_t>(pSrc + 2048, pSrc + 4096));
        // Moves past both blocks, so that the next case starts on blocks that no earlier case has
        // marked or corrupted.
        Blk += 2;
    }
}

TEST_F(BldFwProgTest, WriterRefusesEmptyRangesAndStopsAtTheDeviceEnd)
{
    FreshTables();
    std::vector<uint8_t> Data = Pattern(4 * kBlockBytes, 1);
    sim::nand::reset_counters();
    EXPECT_EQ(BldFwProgWriteBlocks(Data.data(), 2048, 300, 0), -6);
    // The end of this range wraps in 32 bits: 0xFFFFFFF0 + 0x20 gives 0x10, which a plain
    // comparison with the device size would accept. The erase counter below shows that both
    // refusals come before flash is touched.
    EXPECT_EQ(BldFwProgWriteBlocks(Data.data(), 2048, 0xFFFFFFF0u, 0x20), -6);
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
    // Three blocks are left before the device ends; the data needs four.
    EXPECT_EQ(BldFwProgWriteBlocks(Data.data(), static_cast<UINT32>(Data.size()), 4093, 100), -6);
}

TEST_F(BldFwProgTest, WriterSucceedsWhenOnlyABlockAfterTheDataFailsToErase)
{
    FreshTables();
    std::vector<uint8_t> Data = Pattern(kBlockBytes, 4);
    const struct {
        const char* pLabel;
        UINT32 FailingBlk;
    } kCases[] = {{"the range's last block", 302}, {"a block between", 301}};
    for (const auto& Case : kCases) {
        SCOPED_TRACE(Case.pLabel);
        // Drops the fault of the previous case, so that exactly one block fails to erase in each
        // run.
        sim::nand::clear_faults();
        sim::nand::inject_erase_failure(Case.FailingBlk);
        EXPECT_EQ(BldFwProgWriteBlocks(Data.data(), kBlockBytes, 300, 3), 0);
        // Page 63 is the last of block 300 and must hold the last 2048 bytes, which proves that
        // the data was complete before the later block failed.
        EXPECT_EQ(RawMain(FirstPage(300) + 63), std::vector<uint8_t>(Data.end() - 2048, Data.end()));
        EXPECT_EQ(VantaRTSL_NandGetBlkMark(Case.FailingBlk), VANTA_NAND_BLK_RUNTIME_BAD);
    }
}

TEST_F(BldFwProgTest, WriterRewritesTheBadBlockTableWhenAMarkChanged)
{
    FreshTables();
    std::vector<uint8_t> Data = Pattern(2048, 6);
    ASSERT_EQ(BldFwProgWriteBlocks(Data.data(), 2048, 300, 2), 0);  // a run's first write repairs the copies
    const struct {
        const char* pLabel;
        UINT32 FailingBlk;  // 0: none
        // A rewrite of the bad-block table costs one erase per copy. In the second case block 310
        // turns from good to runtime bad, giving 2 + 2 = 4. In the third it is already runtime bad
        // and ends that way, so the stored table is still right and only the range's 2 erases
        // remain.
        uint64_t Erases;    // the range's two blocks, and the two copies when a mark changed
    } kCases[] = {{"nothing went bad", 0, 2}, {"a block went bad", 310, 4}, {"it fails again", 310, 2}};
    for (const auto& Case : kCases) {
        SCOPED_TRACE(Case.pLabel);
        sim::nand::clear_faults();
        if (Case.FailingBlk != 0U) {
            sim::nand::inject_program_failure(Case.FailingBlk);
        }
        // Reset right before the write, so that the count holds this case's erases alone.
        sim::nand::reset_counters();
        EXPECT_EQ(BldFwProgWriteBlocks(Data.data(), 2048, 310, 2), 0);
        EXPECT_EQ(sim::nand::counters().block_erases, Case.Erases);
    }
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(310), VANTA_NAND_BLK_RUNTIME_BAD);
}

TEST_F(BldFwProgTest, FailedPartitionNamesNoImageInDramOrOnFlash)
{
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    // Both partitions first receive a good image, so that the failures below have a recorded size
    // and CRC to remove. An entry that kept them would describe data that has already been erased.
    ASSERT_EQ(BldFwProgUserPartition(VANTA_USER_PARTITION_SYS_DATA, PlaceImage(0x1000000, 300000)), 0);
    ASSERT_EQ(BldFwProgSysPartition(VANTA_SYS_PARTITION_ARM_TRUST_FW, PlaceImage(0x1000000, 70000)), 0);
    for (UINT32 Blk = 52; Blk < 348; Blk++) {  // ATF 52-59 and SYS_DATA 188-347 among them
        sim::nand::inject_program_failure(Blk);
    }
    // No block of either partition accepts a program, so the writer runs through the whole span
    // and gives up with -6.
    EXPECT_EQ(BldFwProgUserPartition(VANTA_USER_PARTITION_SYS_DATA, PlaceImage(0x1000000, 300000)), -6);
    EXPECT_EQ(BldFwProgSysPartition(VANTA_SYS_PARTITION_ARM_TRUST_FW, PlaceImage(0x1000000, 70000)), -6);
    for (const VANTA_PARTITION_ENTRY_s* pEntry :
         {&UserTable()->Entry[VANTA_USER_PARTITION_SYS_DATA], &SysTable()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW]}) {
        EXPECT_EQ(pEntry->ActualByteSize, 0u);
        EXPECT_EQ(pEntry->ImageCRC32, 0xFFFFFFFFu);
    }
    // The tables on flash say the same.
    BldClearPartTables();
    ASSERT_EQ(VantaRTSL_NandReadSysPartitionTable(NULL), 0);
    ASSERT_EQ(VantaRTSL_NandReadUserPartitionTable(NULL), 0);
    EXPECT_EQ(BldIsSysPtbValid() & BldIsUserPtbValid(), 1);
    EXPECT_EQ(UserTable()->Entry[VANTA_USER_PARTITION_SYS_DATA].ActualByteSize, 0u);
    EXPECT_EQ(SysTable()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW].ActualByteSize, 0u);
}

TEST_F(BldFwProgTest, BootstrapIsZeroPaddedAndReadBack)
{
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    UINT8* pImage = PlaceImage(0x1000000, 2000);
    // The 2000-byte image leaves 48 bytes of its page open. BldFwProgWriteBlocks() would fill them
    // from the memory behind the image; the bootstrap must have zeros there, and the 0x5a bytes
    // make the difference visible.
    memset(pImage + VANTA_IMG_HEADER_SIZE + 2000, 0x5a, 4096);  // what follows the image in memory
    ASSERT_EQ(BldFwProgSysPartition(VANTA_SYS_PARTITION_BOOTSTRAP, pImage), 0);
    std::vector<uint8_t> Page0 = RawMain(0);
    EXPECT_EQ(0, memcmp(Page0.data(), pImage + VANTA_IMG_HEADER_SIZE, 2000));
    EXPECT_EQ(std::vector<uint8_t>(Page0.begin() + 2000, Page0.end()), std::vector<uint8_t>(48, 0));
    EXPECT_EQ(RawMain(1), std::vector<uint8_t>(2048, 0));

    // A page that reads back wrong fails the bootstrap; the system table stays on flash and
    // names no bootstrap.
    sim::nand::inject_silent_corruption(1);
    EXPECT_NE(BldFwProgSysPartition(VANTA_SYS_PARTITION_BOOTSTRAP, pImage), 0);
    EXPECT_NE(Console().find("check failed. <block 0, page 1>"), std::string::npos);
    sim::nand::clear_faults();
    BldClearPartTables();
    ASSERT_EQ(VantaRTSL_NandReadSysPartitionTable(NULL), 0);
    EXPECT_EQ(BldIsSysPtbValid(), 1);
    EXPECT_EQ(SysTable()->Entry[VANTA_SYS_PARTITION_BOOTSTRAP].ActualByteSize, 0u);
    // An unrelated entry is still in place, so the failure took out the bootstrap's entry and not
    // the whole layout.
    EXPECT_EQ(SysTable()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW].StartBlkAddr, 52u);
}

TEST_F(BldFwProgTest, ImageLongerThanThePartitionIsRefusedBeforeItsCrc)
{
    // Both partitions hold 262144 bytes; only the system message starts with a carriage return.
    const struct {
        bool Sys;
        int Id;
        const char* pText;
    } kCases[] = {
        {true, VANTA_SYS_PARTITION_BOOTLOADER,
         "\r    Magic  :    0xa324eb90\r\n\rBOOTLOADER length is bigger than partition size\r\n"},
        {false, VANTA_USER_PARTITION_USER_SETTING,
         "\r    Magic  :    0xa324eb90\r\nUSER_SETTING length is bigger than partition size\r\n"},
    };
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    for (const auto& Case : kCases) {
        sim::uart::clear_output();
        // One byte more than the two blocks hold, 2 * 131072 = 262144. The image's CRC is correct,
        // so the refusal can only come from its length.
        UINT8* pImage = PlaceImage(0x1000000, 262144 + 1);
        int Rc = Case.Sys ? BldFwProgSysPartition(Case.Id, pImage) : BldFwProgUserPartition(Case.Id, pImage);
        EXPECT_EQ(Rc, -2) << Case.pText;
        EXPECT_NE(Console().find(Case.pText), std::string::npos) << Console();
        EXPECT_EQ(Console().find("Verifying image crc"), std::string::npos);
        EXPECT_NE(Console().find("Invalid FW image"), std::string::npos);
    }
}

TEST_F(BldFwProgTest, EmptyBootloaderOrRtosImageIsRefusedAndOthersPass)
{
    // The shell programs the bootloader and the RTOS, which the boot starts: empty, they are
    // refused before anything is erased. An empty image elsewhere passes with its CRC of 0.
    const struct {
        bool Sys;
        int Id;
        int Rc;
        const char* pText;
    } kCases[] = {
        {true, VANTA_SYS_PARTITION_BOOTLOADER, -2, "\r    Magic  :    0xa324eb90\r\n\rBOOTLOADER image is empty\r\n"},
        {false, VANTA_USER_PARTITION_SYS_SOFTWARE, -2, "\r    Magic  :    0xa324eb90\r\nSYS_SW image is empty\r\n"},
        {false, VANTA_USER_PARTITION_DSP_uCODE, 0, "\033[A\033[23CPASS\r\n"},
    };
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    for (const auto& Case : kCases) {
        // Each search must see only this case's output; otherwise a message of an earlier case
        // could satisfy it or break the checks for absent text.
        sim::uart::clear_output();
        UINT8* pImage = PlaceImage(0x1000000, 0);
        int Rc = Case.Sys ? BldFwProgSysPartition(Case.Id, pImage) : BldFwProgUserPartition(Case.Id, pImage);
        EXPECT_EQ(Rc, Case.Rc) << Case.pText;
        EXPECT_NE(Console().find(Case.pText), std::string::npos) << Console();
        if (Case.Rc != 0) {
            EXPECT_NE(Console().find("\rInvalid FW image\r\n"), std::string::npos);
            EXPECT_EQ(Console().find("Program image to NAND flash"), std::string::npos);
        }
    }
    EXPECT_EQ(SysTable()->Entry[VANTA_SYS_PARTITION_BOOTLOADER].ActualByteSize, 0u);
    EXPECT_EQ(UserTable()->Entry[VANTA_USER_PARTITION_SYS_SOFTWARE].ActualByteSize, 0u);
}

TEST_F(BldFwProgTest, UserPartitionStartsAfterItsPredecessorAndStoresTheHeader)
{
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    UINT8* pImage = PlaceImage(0x1000000, 300000, 0x06020400);
    ASSERT_EQ(BldFwProgUserPartition(VANTA_USER_PARTITION_SYS_SOFTWARE, pImage), 0);
    const VANTA_PARTITION_ENTRY_s& Entry = UserTable()->Entry[VANTA_USER_PARTITION_SYS_SOFTWARE];
    EXPECT_EQ(Entry.StartBlkAddr, 60u);  // HYPERVISOR: start 60, 0 blocks
    // The length is the partition's reserved 80 blocks, not the three that 300000 bytes occupy;
    // the image's own length is kept in ActualByteSize.
    EXPECT_EQ(Entry.BlkCount, 80u);
    EXPECT_EQ(Entry.Attribute.Data, 0x06020400u);
    EXPECT_EQ(Entry.ActualByteSize, 300000u);
    // Taken from the header's MemAddr, as Attribute.Data is taken from its Flag.
    EXPECT_EQ(Entry.RamLoadAddr, 0x20000u);
    EXPECT_EQ(BldIsUserPtbValid(), 1);
    EXPECT_NE(Console().find("\r    Flag   :    0x6020400\r\n"), std::string::npos);
}

TEST_F(BldFwProgTest, EraseAllSparesCalibrationAndNeedsValidTables)
{
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    // A copy, because a successful BldEraseAll() clears the tables, and the start block is still
    // needed for the checks after it.
    const VANTA_PARTITION_ENTRY_s Calib = UserTable()->Entry[VANTA_USER_PARTITION_CALIBRATION_DATA];
    std::vector<uint8_t> Page = Pattern(2048, 5);
    sim::nand::program_raw(FirstPage(Calib.StartBlkAddr), Page.data(), nullptr);
    // The block just before calibration is the counterpart: it must be blank afterwards, which
    // shows that the spared area begins exactly at the partition's start.
    sim::nand::program_raw(FirstPage(Calib.StartBlkAddr - 1), Page.data(), nullptr);

    EXPECT_EQ(BldEraseAll(), 0);
    EXPECT_EQ(RawMain(FirstPage(Calib.StartBlkAddr)), Page);
    EXPECT_TRUE(sim::nand::page_blank(FirstPage(Calib.StartBlkAddr - 1)));
    EXPECT_EQ(BldIsSysPtbValid(), 0);
    // A second run finds no calibration partition in the cleared tables and erases nothing.
    sim::nand::reset_counters();
    EXPECT_EQ(BldEraseAll(), -1);
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
    EXPECT_EQ(RawMain(FirstPage(Calib.StartBlkAddr)), Page);
}

TEST_F(BldFwProgTest, EraseAllReportsABlockThatDoesNotEraseAndErasesTheRest)
{
    ASSERT_EQ(BldFwProgInitPtbBbt(), 0);
    std::vector<uint8_t> Page = Pattern(2048, 6);
    for (uint32_t Blk : {20u, 21u}) {
        sim::nand::program_raw(FirstPage(Blk), Page.data(), nullptr);
    }
    sim::nand::inject_erase_failure(20);

    EXPECT_EQ(BldEraseAll(), -1);
    EXPECT_NE(Console().find("erase failed. <block 20>\r\n"), std::string::npos);
    // Block 21 comes after the failing one, so a blank page here shows that the erase went on. The
    // tables are cleared even though the result is -1.
    EXPECT_TRUE(sim::nand::page_blank(FirstPage(21)));
    EXPECT_EQ(BldIsSysPtbValid(), 0);
}

TEST_F(BldFwProgTest, PartitionEraseRefusesSpansOutsideTheDevice)
{
    CreateAndWriteTables();
    UserTable()->Entry[VANTA_USER_PARTITION_USER_SETTING].BlkCount = 5000;
    // Writing the table makes it valid again with the oversized entry, so the refusal is due to
    // the span: 5000 blocks do not fit a device of 4096.
    ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);
    sim::nand::reset_counters();
    EXPECT_EQ(BldEraseUserPartition(VANTA_USER_PARTITION_USER_SETTING), -1);
    EXPECT_EQ(sim::nand::counters().block_erases, 0u);
    UserTable()->Entry[VANTA_USER_PARTITION_LINUX_ROOT_FS].Attribute.Bits.Erased = 1;
    ASSERT_EQ(VantaRTSL_NandWriteUserPartitionTable(NULL), 0);
    EXPECT_EQ(BldEraseUserPartition(VANTA_USER_PARTITION_LINUX_ROOT_FS), 0);
    EXPECT_GE(sim::nand::counters().block_erases, 112u);  // erased although marked erased
}

TEST_F(BldFwProgTest, ShellTableLoadReplacesASystemTableWhoseSpansDoNotFitAndKeepsTheMarks)
{
    CreateAndWriteTables();
    VantaRTSL_NandSetBlkMark(700, VANTA_NAND_BLK_RUNTIME_BAD);
    // Puts the mark on block 700 into both flash copies, which are its only source once the DRAM
    // table is overwritten below.
    ASSERT_EQ(VantaRTSL_NandUpdateBBT(2, UserTable()->NAND_BlkAddrPrimaryBBT, UserTable()->NAND_BlkAddrMirrorBBT), 0);
    SysTable()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW].BlkCount = 5000;  // CRC made good by the write
    ASSERT_EQ(VantaRTSL_NandWriteSysPartitionTable(NULL), 0);
    memset(Bbt(), 0xff, VANTA_NAND_BBT_BYTE_SIZE);

    EXPECT_EQ(BldFwProgInitPtbBbt(), 0);

    EXPECT_NE(Console().find("Created BBT start."), std::string::npos);
    EXPECT_EQ(SysTable()->Entry[VANTA_SYS_PARTITION_ARM_TRUST_FW].BlkCount, 8u);
    // The system table was laid out anew, yet the mark survived. A runtime mark cannot be
    // recovered from the factory marks, so rebuilding from those alone would lose it.
    EXPECT_EQ(VantaRTSL_NandGetBlkMark(700), VANTA_NAND_BLK_RUNTIME_BAD);
    EXPECT_EQ(_VantaRTSL_NandCtrl.BbtVersion, 2);
}

}  // namespace

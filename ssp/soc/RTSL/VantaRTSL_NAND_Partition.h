// System and user partition tables: their flash and DRAM format, reading and writing them with
// their CRC-32, laying out the board's partitions over the good blocks, the load-or-create step
// every bare-metal program runs at start, partition erase, and the readers that load images.
#ifndef VANTA_RTSL_NAND_PARTITION_H
#define VANTA_RTSL_NAND_PARTITION_H

#include <stddef.h>

#include "VantaPort.h"
#include "VantaRTSL_NAND.h"
#include "VantaType.h"

typedef enum _VANTA_SYS_PARTITION_ID_e_ : UINT8 {
    VANTA_SYS_PARTITION_BOOTSTRAP = 0,
    VANTA_SYS_PARTITION_BOOTLOADER = 1,
    VANTA_SYS_PARTITION_FW_UPDATER = 2,
    VANTA_SYS_PARTITION_ARM_TRUST_FW = 3,
    VANTA_SYS_PARTITION_HYPERVISOR = 4,
    VANTA_NUM_SYS_PARTITION = 5
} VANTA_SYS_PARTITION_ID_e;

typedef enum _VANTA_USER_PARTITION_ID_e_ : UINT8 {
    VANTA_USER_PARTITION_VENDOR_DATA = 0,
    VANTA_USER_PARTITION_SYS_SOFTWARE = 1,
    VANTA_USER_PARTITION_DSP_uCODE = 2,
    VANTA_USER_PARTITION_SYS_DATA = 3,
    VANTA_USER_PARTITION_LINUX_KERNEL = 4,
    VANTA_USER_PARTITION_LINUX_ROOT_FS = 5,
    VANTA_USER_PARTITION_LINUX_HIBERNATION_IMG = 6,
    VANTA_USER_PARTITION_VIDEO_REC_INDEX = 7,
    VANTA_USER_PARTITION_CALIBRATION_DATA = 8,
    VANTA_USER_PARTITION_USER_SETTING = 9,
    VANTA_USER_PARTITION_FAT_DRIVE_A = 10,
    VANTA_USER_PARTITION_FAT_DRIVE_B = 11,
    VANTA_USER_PARTITION_RESERVED0 = 12,
    VANTA_USER_PARTITION_RESERVED1 = 13,
    VANTA_USER_PARTITION_RESERVED2 = 14,
    VANTA_USER_PARTITION_RESERVED3 = 15,
    VANTA_USER_PARTITION_RESERVED4 = 16,
    VANTA_NUM_USER_PARTITION = 17
} VANTA_USER_PARTITION_ID_e;

// One table row (flash and DRAM format, little-endian).
typedef struct {
    UINT8 PartitionName[32];  // NUL-terminated
    VANTA_PARTITION_ATTR_u Attribute;
    UINT32 ByteCount;  // configured size
    UINT32 BlkCount;   // blocks of the span, bad and spare blocks included
    UINT32 StartBlkAddr;
    UINT32 RamLoadAddr;     // load address of the stored image
    UINT32 ActualByteSize;  // bytes of the stored image; 0 when erased
    UINT32 ProgramStatus;
    UINT32 ImageCRC32;  // 0xFFFFFFFF when erased
} VANTA_PARTITION_ENTRY_s;

typedef struct {
    UINT8 MacAddr[6];
    UINT8 Reserved[2];
    UINT32 IP;
    UINT32 Mask;
    UINT32 Gateway;
} VANTA_NET_DEV_INFO_s;

typedef struct {
    UINT32 Version;
    UINT32 PtbMagic;
    UINT32 BlkByteSize;
    UINT32 BlkAddrUserPTB;  // block that holds the user table
    VANTA_PARTITION_ENTRY_s Entry[VANTA_NUM_SYS_PARTITION];
    UINT8 ModelName[64];
    UINT8 SerialNo[64];
    VANTA_NET_DEV_INFO_s NetDevInfo[6];
    UINT32 NAND_SignaturePrimaryBBT;
    UINT32 NAND_SignatureMirrorBBT;
    UINT32 CRC32;  // over the bytes before it
} VANTA_SYS_PARTITION_TABLE_s;

// Load regions of the RTOS image.
typedef struct {
    UINT32 RegionRoStart[6];
    UINT32 RegionRwStart[6];
    UINT32 RegionRoSize[6];
    UINT32 RegionRwSize[6];
    UINT32 LinkerStubStart;
    UINT32 LinkerStubSize;
    UINT32 DspBufStart;
    UINT32 DspBufSize;
    UINT32 ExceptionHdlStart;
    UINT32 ExceptionHdlSize;
} VANTA_PLOAD_PARTITION_s;

typedef struct {
    UINT32 Version;
    UINT32 PtbMagic;
    UINT32 BldMagicCode;
    INT32 NAND_BlkAddrPrimaryBBT;  // negative: no such copy
    INT32 NAND_BlkAddrMirrorBBT;
    VANTA_PARTITION_ENTRY_s Entry[VANTA_NUM_USER_PARTITION];
    VANTA_PLOAD_PARTITION_s PloadInfo;
    UINT32 CRC32;  // over the bytes before it
    UINT8 Reserved[816];
} VANTA_USER_PARTITION_TABLE_s;

static_assert(sizeof(VANTA_PARTITION_ATTR_u) == 4, "attribute word");
static_assert(sizeof(VANTA_PARTITION_ENTRY_s) == 64, "partition entry");
static_assert(offsetof(VANTA_PARTITION_ENTRY_s, ImageCRC32) == 60, "partition entry");
static_assert(sizeof(VANTA_NET_DEV_INFO_s) == 20, "network record");
static_assert(offsetof(VANTA_SYS_PARTITION_TABLE_s, Entry) == 16, "system table");
static_assert(offsetof(VANTA_SYS_PARTITION_TABLE_s, ModelName) == 336, "system table");
static_assert(offsetof(VANTA_SYS_PARTITION_TABLE_s, NetDevInfo) == 464, "system table");
static_assert(offsetof(VANTA_SYS_PARTITION_TABLE_s, NAND_SignaturePrimaryBBT) == 584, "system table");
static_assert(offsetof(VANTA_SYS_PARTITION_TABLE_s, CRC32) == 592, "system table");
static_assert(sizeof(VANTA_SYS_PARTITION_TABLE_s) == 596, "system table");
static_assert(sizeof(VANTA_PLOAD_PARTITION_s) == 120, "load regions");
static_assert(offsetof(VANTA_USER_PARTITION_TABLE_s, Entry) == 20, "user table");
static_assert(offsetof(VANTA_USER_PARTITION_TABLE_s, PloadInfo) == 1108, "user table");
static_assert(offsetof(VANTA_USER_PARTITION_TABLE_s, CRC32) == 1228, "user table");
static_assert(sizeof(VANTA_USER_PARTITION_TABLE_s) == 2048, "user table");

#define VANTA_NAND_USER_PTB_MAGIC 0x8732dfe6U
#define VANTA_NAND_USER_PTB_MAGIC_UNSET 0xffffffffU  // tables laid out by the bootloader shell
#define VANTA_NAND_SYS_PTB_CRC_SIZE ((UINT32)offsetof(VANTA_SYS_PARTITION_TABLE_s, CRC32))
#define VANTA_NAND_USER_PTB_CRC_SIZE ((UINT32)offsetof(VANTA_USER_PARTITION_TABLE_s, CRC32))

// The working copies in the DRAM window that both programs map at virtual 0xff700000.
#define VANTA_NAND_SYS_PTB_ADDR 0xff701400U
#define VANTA_NAND_USER_PTB_ADDR 0xff701c00U
#define VANTA_BOOT_MAGIC_REFERENCE_ADDR 0xff700050U
#define _pVantaRTSL_NandSysPartTable (VantaAddr<VANTA_SYS_PARTITION_TABLE_s>(VANTA_NAND_SYS_PTB_ADDR))
#define _pVantaRTSL_NandUserPartTable (VantaAddr<VANTA_USER_PARTITION_TABLE_s>(VANTA_NAND_USER_PTB_ADDR))

extern "C" {
// Table reads and writes. NULL selects the DRAM copy; a write stores a fresh CRC32 first and
// keeps the bootstrap pages (system table) or the vendor data pages (user table).
int VantaRTSL_NandReadSysPartitionTable(VANTA_SYS_PARTITION_TABLE_s* pSysPartTable);
int VantaRTSL_NandWriteSysPartitionTable(VANTA_SYS_PARTITION_TABLE_s* pSysPartTable);
// The system table's pages into block 0 behind its bootstrap pages, which the caller has
// erased and programmed (the table write, the bootstrap writer, a restore).
int VantaRTSL_NandProgramSysTablePages(VANTA_SYS_PARTITION_TABLE_s* pSysPartTable);
int VantaRTSL_NandReadUserPartitionTable(VANTA_USER_PARTITION_TABLE_s* pUserPartTable);
int VantaRTSL_NandWriteUserPartitionTable(VANTA_USER_PARTITION_TABLE_s* pUserPartTable);

// Vendor data (the pages after the user table in its block). A checked copy of it follows the
// table pages of each bad block table copy. Reads the vendor pages from the best copy on flash
// into pBuf, which has room for one page more: 0 when they hold data, 1 when they are erased
// (nothing to keep), else a read's code.
int VantaRTSL_NandReadVendorData(UINT8* pBuf);
// Programs the vendor pages at pBuf and their check page behind the table pages of the bad
// block table copy in block BlkAddr (pBuf has room for the check page).
int VantaRTSL_NandProgramVendorCopy(UINT32 BlkAddr, UINT8* pBuf);
// What follows the table pages in a bad block table copy's block: the vendor copy and the
// newest slot of the table copy. pPages has room for the vendor pages, their check page and a
// slot.
void VantaRTSL_NandReadCopyTail(VANTA_NAND_COPY_TAIL_s* pTail);
int VantaRTSL_NandProgramCopyTail(UINT32 BlkAddr, VANTA_NAND_COPY_TAIL_s* pTail);

// The last-good copy of block 0 (bootstrap pages, system table) and of the user table, in slots
// behind the vendor copy of each bad block table copy. A slot holds the bootstrap pages, the
// system table pages and the user table pages, then a check page.
#define VANTA_NAND_TABLE_COPY_SYS 1U   // block 0 was written
#define VANTA_NAND_TABLE_COPY_USER 2U  // the user table was written
// After a successful table write: a new slot with the parts just written (the others as the
// newest slot holds them) is appended in both copy blocks; a full block is rewritten with it.
void VantaRTSL_NandKeepTableCopy(UINT32 Parts);
// The newest slot found in the copy blocks among the last blocks of the device (no table needed
// to find them), in a work-buffer area; NULL when there is none. Its parts are checked by the
// caller (each table's CRC).
UINT8* VantaRTSL_NandFindTableCopy(void);
UINT8* VantaRTSL_NandTableCopyBst(UINT8* pSlot);
VANTA_SYS_PARTITION_TABLE_s* VantaRTSL_NandTableCopySys(UINT8* pSlot);
VANTA_USER_PARTITION_TABLE_s* VantaRTSL_NandTableCopyUser(UINT8* pSlot);
// The slot a copy block's rewrite carries into pSlot: 1 when there is one, else 0.
int VantaRTSL_NandReadTableCopyTail(UINT8* pSlot);
int VantaRTSL_NandProgramTableCopySlot(UINT32 BlkAddr, UINT8* pSlot);
// Pages of one slot; 0 when the device has no room for the copy.
UINT32 VantaRTSL_NandTableCopyPages(void);

// Programs the DRAM user table, with a fresh CRC32, into the table pages of its erased block:
// an intact table beside erased vendor pages says that they were erased on purpose.
int VantaRTSL_NandProgramUserTablePages(void);

// Hands the bad block table the partition layer's hooks (VANTA_NAND_BBT_CLIENT_s): blocks of
// the tables and partitions take no copy, the user table records the copies and the system
// table their signatures, and a copy's block carries the vendor copy and the table copy. The
// write-flag setting and the load-or-create step do it, so every program and the shell have
// it before they reach the bad block table.
void VantaRTSL_NandAttachBbtClient(void);

// Layout, load-or-create and erase. A non-zero write flag makes the load-or-create step
// write freshly created partition tables to flash.
void VantaRTSL_NandSetWritePtbFlag(UINT32 Flag);
UINT32 VantaRTSL_NandFtlGetNumReservedBlk(int NumBlk);
int VantaRTSL_NandCreatePTB(void);
int VantaRTSL_NandInitPtbBbt(void);
// 1 when the last load-or-create step found a table on flash that it could not use (an
// unreadable or inconsistent user table beside a good system table, or a system table whose
// CRC holds but whose spans do not) and laid it out anew; 0 otherwise.
UINT32 VantaRTSL_NandPtbWasRecreated(void);
// Which tables it laid out anew: VANTA_NAND_TABLE_COPY_SYS and VANTA_NAND_TABLE_COPY_USER bits.
UINT32 VantaRTSL_NandRecreatedTables(void);
// 1 when the system table's CRC holds, the user table's block lies in the device and its
// partitions lie in the device, apart from each other, block 0 and the user table's block.
int VantaRTSL_NandSysPtbIsUsable(const VANTA_SYS_PARTITION_TABLE_s* pSysPartTable);
// 1 when the block is block 0, the user table's block or inside a partition of the DRAM tables.
int VantaRTSL_NandBlkIsInPartition(UINT32 BlkAddr);
// Blocks of ByteCount bytes on the controller's block size (a stored system table whose block
// size differs is not used).
UINT32 VantaRTSL_NandBlkCountOf(UINT32 ByteCount);
void VantaRTSL_NandFillPartEntry(VANTA_PARTITION_ENTRY_s* pEntry, const VANTA_PARTITION_CONFIG_s* pConfig);
// Places a filled entry (PartFlag 0: system, else user) at the first good block from *pCursor,
// the layout's one placement rule: an empty user partition gets start 0 and 0 blocks, an FTL
// user partition its spare blocks, and the span grows by the bad blocks met after its start
// until BlkCount good blocks are passed; *pCursor moves behind the last of them (an empty
// partition leaves it). 0, -1 when no good block is left for the start, -6 when the device ends
// inside the partition.
int VantaRTSL_NandPlacePartition(int PartFlag, VANTA_PARTITION_ENTRY_s* pEntry, UINT32* pCursor);
// Re-places user entry PartID from its configuration row (size, attribute) at Cursor, as the
// programs do before writing an image; the span ends where the next partition or a table block
// begins. The DRAM entry changes only when the partition fits, so no table write stores a span
// that was not placed whole. The placement's result.
int VantaRTSL_NandPlaceUserPartition(UINT32 PartID, UINT32 Cursor);
// The block after user partition PartID's predecessor (the hypervisor's system entry for
// SYS_SOFTWARE, else user entry PartID - 1), in 64-bit arithmetic: 0 with *pCursor set when a
// good block follows it inside the device, else -1.
int VantaRTSL_NandUserPartitionCursor(UINT32 PartID, UINT32* pCursor);
// Erases block Blk and records the outcome in its mark: a block that fails is runtime bad, a
// runtime-bad one that erases is good again. *pMarkChanged is set when the mark changed. The
// erase's code; -1 for a factory-bad block, which is never erased.
int VantaRTSL_NandEraseAndMark(UINT32 Blk, bool* pMarkChanged);
// The image fields of an entry that holds no image: size 0, status and CRC 0xFFFFFFFF.
void VantaRTSL_NandClearPartImage(VANTA_PARTITION_ENTRY_s* pEntry);
int VantaRTSL_NandErasePartition(int PartFlag, UINT32 PartID);

// Readers. PartFlag 0 selects the system table, any other value the user table.
VANTA_PARTITION_ENTRY_s* VantaRTSL_NandGetPartEntry(int PartFlag, UINT32 PartID);
int VantaRTSL_NandReadPartition(int PartFlag, UINT32 PartID, UINT8* pDataBuf);
int VantaRTSL_NandReadPartitionPartial(int PartFlag, UINT32 PartID, UINT32 StartPos, UINT32 Size, UINT8* pDataBuf);
int VantaRTSL_NandIsBldMagicCodeSet(void);
// The block that holds data block k (from 0) of a span: the k-th good block of StartBlk ..
// StartBlk + NumBlk - 1 (never past the device), where the block writer puts it; -1 when the
// span has fewer good blocks.
int VantaRTSL_NandSpanDataBlock(UINT32 StartBlk, UINT32 NumBlk, UINT32 k);
}

#endif

// NAND controller driver: one raw NAND device (8-bit bus, one bank) on the flash I/O block's
// NAND controller. It derives the page geometry, the ECC strength and the spare-area offsets of
// the on-flash marks from the board's device record, programs the timing registers and offers
// block erase and multi-page read and program; page data moves through the flash DMA.
#ifndef VANTA_RTSL_NAND_H
#define VANTA_RTSL_NAND_H

#include "VantaType.h"

// Chip size, as the controller's 3-bit chip-size field takes it.
typedef UINT8 VANTA_NAND_SIZE_e;
enum {
    VANTA_NAND_SIZE_64M_BITS = 0,
    VANTA_NAND_SIZE_128M_BITS = 1,
    VANTA_NAND_SIZE_256M_BITS = 2,
    VANTA_NAND_SIZE_512M_BITS = 3,
    VANTA_NAND_SIZE_1G_BITS = 4,
    VANTA_NAND_SIZE_2G_BITS = 5,
    VANTA_NAND_SIZE_4G_BITS = 6,
    VANTA_NAND_SIZE_8G_BITS = 7
};

// The board's device record: geometry and timings in nanoseconds.
typedef struct {
    const char* pDevName;
    VANTA_NAND_SIZE_e ChipSize;
    UINT16 MainByteSize;    // main-area bytes per page
    UINT8 SpareByteSize;    // spare-area bytes per page
    UINT8 BlockPageSize;    // pages per block
    UINT16 PlaneBlockSize;  // blocks per plane
    UINT8 TotalPlanes;
    UINT16 ZoneBlockSize;
    UINT8 TotalZones;
    UINT8 ColumnCycles;
    UINT8 PageCycles;
    UINT8 IdCycles;
    UINT32 PlaneAddrMask;
    UINT8 tCLS;
    UINT8 tCLH;
    UINT8 tCS;
    UINT8 tCH;
    UINT8 tWP;
    UINT8 tALS;
    UINT8 tALH;
    UINT8 tDS;
    UINT8 tDH;
    UINT8 tWH;
    UINT8 tAR;
    UINT8 tCLR;
    UINT8 tRR;
    UINT8 tRP;
    UINT8 tWB;
    UINT8 tREA;  // not used by the driver
    UINT8 tRHZ;
    UINT8 tREH;
    UINT8 tIR;
    UINT8 tWHR;
    UINT8 tRB;
    UINT8 tCEH;
    UINT8 tWW;
} VANTA_NAND_DEV_INFO_s;

// Partition attribute bits and one row of the board's partition configuration tables.
typedef union {
    UINT32 Data;
    struct {
        UINT32 ReadOnly : 1;
        UINT32 WriteProtect : 1;
        UINT32 Compressed : 1;
        UINT32 Executable : 1;
        UINT32 FTL : 1;
        UINT32 Reserved : 25;
        UINT32 Erased : 1;
        UINT32 Invalid : 1;
    } Bits;
} VANTA_PARTITION_ATTR_u;

typedef struct {
    const char* pPartitionName;
    VANTA_PARTITION_ATTR_u Attribute;
    UINT32 ByteCount;
} VANTA_PARTITION_CONFIG_s;

// What the callers hand to the configuration.
typedef struct {
    const VANTA_NAND_DEV_INFO_s* pNandDevInfo;
    const VANTA_PARTITION_CONFIG_s* pSysPartConfig;   // 5 rows
    const VANTA_PARTITION_CONFIG_s* pUserPartConfig;  // 17 rows
} VANTA_NAND_CONFIG_s;

// One ONFI status byte.
typedef struct {
    UINT8 LastCmdFailed : 1;
    UINT8 PrioLastCmdFailed : 1;
    UINT8 Reserved : 1;
    UINT8 CSP : 1;
    UINT8 VendorSpecific : 1;
    UINT8 ArrayOpReady : 1;
    UINT8 Ready : 1;
    UINT8 NotWriteProtect : 1;
} VANTA_NAND_STATUS_BYTE_s;

// The four status bytes of the controller's status register.
typedef union {
    UINT32 Data;
    VANTA_NAND_STATUS_BYTE_s Bits[4];
} VANTA_NAND_STATUS_u;
static_assert(sizeof(VANTA_NAND_STATUS_u) == 4, "four status bytes");

// What follows the table pages in a bad block table copy's block (what the layer above keeps
// there). pPages has room for it; it is read before the block is erased and programmed after
// its table pages.
typedef struct {
    UINT8* pPages;
    UINT32 HasVendor;
    UINT32 HasTables;
} VANTA_NAND_COPY_TAIL_s;

// What the bad block table needs from the layer that records its copies (the partition tables):
// which blocks that layer keeps, where the copies are recorded and what a copy's block carries
// beside the table. The bad block table calls nothing above it by name, only these hooks.
typedef struct {
    // 1 when the block belongs to the layer above (a table block or a partition): no copy goes there.
    int (*pBlkIsReserved)(UINT32 BlkAddr);
    // The blocks recorded for the primary and the mirror copy (negative: no such copy).
    void (*pGetCopyBlks)(INT32* pPrimary, INT32* pMirror);
    void (*pSetCopyBlks)(INT32 Primary, INT32 Mirror);
    // Records the signature words of the two copies.
    void (*pSetCopySignatures)(UINT32 Primary, UINT32 Mirror);
    void (*pReadCopyTail)(VANTA_NAND_COPY_TAIL_s* pTail);
    int (*pProgramCopyTail)(UINT32 BlkAddr, VANTA_NAND_COPY_TAIL_s* pTail);
    // The copies moved from the blocks recorded: the record of them is written to flash.
    int (*pCopiesMoved)(void);
} VANTA_NAND_BBT_CLIENT_s;

// The driver's state; zero (pNandDevInfo NULL) until configured.
typedef struct {
    const VANTA_NAND_DEV_INFO_s* pNandDevInfo;
    const VANTA_PARTITION_CONFIG_s* pSysPartConfig;
    const VANTA_PARTITION_CONFIG_s* pUserPartConfig;
    VANTA_NAND_STATUS_u Status[4];  // [0]: status bytes of the last erase, read or program
    UINT32 BlkByteSize;             // main bytes per block
    UINT32 TotalNumBlk;
    UINT16 BstPageCount;  // bootstrap pages at the start of block 0
    UINT16 SysPtblPageCount;
    UINT16 UserPtblPageCount;
    UINT16 VendorDataPageCount;
    UINT32 NumEccBit;        // BCH bits per 512-byte sector: 6 or 8
    UINT8 BbtPageCount;      // pages of one bad-block-table copy
    UINT8 BadBlkMarkOffset;  // spare offsets of the on-flash marks
    UINT8 BbtSignatureOffset;
    UINT8 BbtVersionOffset;
    UINT8 BbtVersion;                           // kept by the bad block table code
    UINT32 NandCtrlRegVal;                      // controller control word reloaded before reads and programs
    const VANTA_NAND_BBT_CLIENT_s* pBbtClient;  // set by the partition layer; NULL: no table calls
} VANTA_RTSL_NAND_CTRL_s;

extern "C" {
extern VANTA_RTSL_NAND_CTRL_s _VantaRTSL_NandCtrl;

int VantaRTSL_NandInit(void);
int VantaRTSL_NandConfig(VANTA_NAND_CONFIG_s* pNandConfig);
int VantaRTSL_NandSetTiming(const VANTA_NAND_DEV_INFO_s* pNandDevInfo);
int VantaRTSL_NandReadID(int NumReadCycle, UINT8* pDeviceID);
int VantaRTSL_NandEraseBlock(UINT32 BlkAddr);

// PageAddr is absolute (block x pages per block + page). Buffers that are NULL or not 64-byte
// aligned go through the flash DMA work buffers: at most 128 KiB of main and 8 KiB of spare
// data per call then.
int VantaRTSL_NandRead(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf);
int VantaRTSL_NandProgram(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf);

// Steps of read and program.
int VantaRTSL_NandReadStart(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf);
int VantaRTSL_NandProgramStart(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf);
int VantaRTSL_NandCheckDeviceStatus(UINT32 NumPage);

// 1 when all Size bytes read as erased flash (0xFF), else 0.
int VantaRTSL_NandBytesAreErased(const void* pBytes, UINT32 Size);

// Optional board hook: the device record for an ID (MakerID in bits 0-7 .. IdByte4 in 24-31),
// or NULL to keep the configured one. Absent unless a board links it.
VANTA_WEAK VANTA_NAND_DEV_INFO_s* VantaUserNandSelectDevice(UINT32 DeviceID);
}

#endif

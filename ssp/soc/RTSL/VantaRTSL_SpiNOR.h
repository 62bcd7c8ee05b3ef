// SPI-NOR controller driver: the SPI clock, command start, the device reset commands and the
// end-of-transfer wait. No program here configures a SPI-NOR device (pNorDevInfo stays NULL).
#ifndef VANTA_RTSL_SPINOR_H
#define VANTA_RTSL_SPINOR_H

#include "VantaRTSL_NAND.h"
#include "VantaType.h"

typedef UINT8 VANTA_NORSPI_ADDR_TYPE_e;
enum { VANTA_NORSPI_3BYTE_ADDR = 3, VANTA_NORSPI_4BYTE_ADDR = 4 };

typedef UINT8 VANTA_NORSPI_DATA_LANE_e;
enum { VANTA_NORSPI_DATA_1_LANE = 0, VANTA_NORSPI_DATA_2_LANE = 1, VANTA_NORSPI_DATA_4_LANE = 2 };

// Transfer types of VantaRTSL_NorSendCmd (D = the read set's data lanes, P = the program set's).
enum {
    VANTA_NORSPI_CMD_SEND = 1,               // command (and address) out only
    VANTA_NORSPI_CMD_READ_REG = 2,           // register read (status, identification)
    VANTA_NORSPI_CMD_PROGRAM = 3,            // data out on P lanes
    VANTA_NORSPI_CMD_READ = 4,               // data in on D lanes
    VANTA_NORSPI_CMD_READ_DTR = 5,           // address and data in on D lanes, double rate
    VANTA_NORSPI_CMD_READ_ADDR_LANES = 6,    // address and data in on D lanes
    VANTA_NORSPI_CMD_WRITE_REG = 7,          // register write
    VANTA_NORSPI_CMD_PROGRAM_ADDR_LANES = 8  // address and data out on P lanes
};

typedef struct {
    UINT8 CmdIndex;
    UINT8 DummyCycles;
    UINT8 CmdType;
    UINT8 DataLane;
} VANTA_NORSPI_READCMD_SET_s;

typedef struct {
    UINT8 CmdIndex;
    UINT8 DummyCycles;
    UINT8 CmdType;
    UINT8 DataLane;
} VANTA_NORSPI_PROGRAM_SET_s;

typedef struct {
    UINT8 EnableQuadMode;
    UINT8 ReadQuadMode;
    UINT8 ExitQuadMode;
    UINT8 QuadFlag;
    UINT8 ExitQuadFlag;
    UINT8 QuadCmdArgLen;
} VANTA_NORSPI_QUADCMD_SET_s;

typedef struct {
    const char* pDevName;
    UINT8 ManufactuerID;
    UINT8 DeviceID;
    UINT32 TotalByteSize;
    UINT32 PageSize;
    UINT32 EraseBlockSize;
    UINT32 EraseSectorSize;
    UINT32 SpiFrequncy;  // SPI clock wanted, Hz
    VANTA_NORSPI_ADDR_TYPE_e AddrByte;
    UINT8 LSBFirst;
    VANTA_NORSPI_READCMD_SET_s Read;
    VANTA_NORSPI_PROGRAM_SET_s Program;
    UINT8 WriteReg;
    UINT8 ReadID;
    UINT8 ResetEnable;
    UINT8 Reset;
    UINT8 ReadStatus0;
    UINT8 ReadStatus1;
    UINT8 ReadFlagStatus;
    UINT8 ClearStatus;
    UINT8 WriteEnable;
    UINT8 WriteDisable;
    UINT8 EraseBlk;
    UINT8 EraseChip;
    UINT8 EraseSector;
    UINT8 Enable4ByteMode;
    VANTA_NORSPI_QUADCMD_SET_s Quad;
    UINT8 EraseFailErrorCode;
    UINT8 ProgramFailErrorCode;
} VANTA_NORSPI_DEV_INFO_s;

// Settings record of a serial-SPI driver; no such driver is part of these programs.
typedef struct VANTA_SERIAL_SPI_CONFIG_s VANTA_SERIAL_SPI_CONFIG_s;

typedef struct {
    const VANTA_NORSPI_DEV_INFO_s* pNorDevInfo;
    const VANTA_PARTITION_CONFIG_s* pSysPartConfig;
    const VANTA_PARTITION_CONFIG_s* pUserPartConfig;
    VANTA_SERIAL_SPI_CONFIG_s* pSpiSetting;
    UINT8 Status[2];
    UINT8 ManufactuerID;
    UINT8 DeviceID;
    UINT8* pBuf;
    UINT32 TotalByteSize;
    UINT32 ProgramPageSize;
    UINT32 PartitionAllocateSize;
    UINT16 BstPageCount;
    UINT16 SysPtblPageCount;
    UINT16 UserPtblPageCount;
    UINT16 VendorDataPageCount;
    UINT32 SpiFrequncy;
    UINT32 NorSpiCtrlRegVal;
    UINT8 NorRxDMAChannel;
    UINT8 NorTxDMAChannel;
    UINT8 BusMode;
} VANTA_RTSL_NOR_SPI_CTRL_s;

extern "C" {
extern VANTA_RTSL_NOR_SPI_CTRL_s _VantaRTSL_NorSpiCtrl;

// Runs the SPI clock at Frequency or the fastest rate below it. -1 when no controller divider
// is slow enough: the SPI-NOR clock is then stopped rather than run too fast for the flash.
int VantaRTSL_NorSetSPIClk(UINT32 Frequency);
// Starts a loaded transfer of one of the types above. -1 (nothing started) for any other type,
// and for the types that take their data lanes from a device record when none is configured.
int VantaRTSL_NorSendCmd(UINT8 CmdType);
// Send the device record's reset-enable or reset command; -1 without a device record.
int VantaRTSL_NorResetEnable(void);
int VantaRTSL_NorReset(void);
// Waits for the end of the transfer, then clears and disables every controller interrupt.
int VantaRTSL_NorWaitInt(void);
}

#endif

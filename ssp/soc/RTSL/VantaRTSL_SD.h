// SD host driver: command issue with its ADMA2 data set-up, the PHY reset and disable, and the
// card clock switch. The soft reset uses it to put an eMMC boot card back into its idle state.
#ifndef VANTA_RTSL_SD_H
#define VANTA_RTSL_SD_H

#include "VantaRTSL_GIC.h"
#include "VantaRTSL_NAND.h"
#include "VantaType.h"

typedef UINT8 VANTA_SD_CHANNEL_e;
enum { VANTA_SD_CHANNEL0 = 0, VANTA_SD_CHANNEL1 = 1, VANTA_NUM_SD_CHANNEL = 2 };

typedef enum _VANTA_SD_DATA_DIRECTION_e_ { VANTA_SD_WRITE_DATA = 0, VANTA_SD_READ_DATA = 1 } VANTA_SD_DATA_DIRECTION_e;

// Response types of a command, as the host's ResponseType field encodes them.
enum {
    VANTA_SD_RESPONSE_NONE = 0,
    VANTA_SD_RESPONSE_136BIT = 1,
    VANTA_SD_RESPONSE_48BIT = 2,
    VANTA_SD_RESPONSE_48BIT_BUSY = 3
};

typedef struct {
    UINT8 CmdIdx;
    UINT8 ResponseType;
    UINT32 Argument;
    UINT32 Response[4];
    UINT32 IrqStatus;
    UINT16 BlkSize;
    int NumBlk;  // > 0 with pDataBuf set: a data command
    void* pDataBuf;
    VANTA_SD_DATA_DIRECTION_e DataDirection;
} VANTA_SD_CMD_CONFIG_s;

typedef struct {
    VANTA_SD_CMD_CONFIG_s CmdConfig;
    INT16 Status;
    UINT16 IntID;
    VANTA_INT_ISR_f pISR;
    INT16 Rca;
    INT8 BusWidth;  // 1, 4 or 8
    UINT8 SupportSdPhy;
    INT16 SdCdGpioPin;
    const VANTA_PARTITION_CONFIG_s* pSysPartConfig;
    const VANTA_PARTITION_CONFIG_s* pUserPartConfig;
    UINT16 BstPageCount;
    UINT16 SysPtblPageCount;
    UINT16 UserPtblPageCount;
    UINT16 VendorDataPageCount;
} VANTA_RTSL_SD_CTRL_s;

// One ADMA2 descriptor in memory, as the host reads it.
typedef union {
    UINT32 Data[2];
    struct {
        UINT32 AttributeValid : 1;
        UINT32 AttributeEnd : 1;
        UINT32 AttributeIRQ : 1;
        UINT32 AttributeWord : 1;
        UINT32 AttributeAct : 2;  // 2 = transfer data
        UINT32 Reserved : 10;
        UINT32 Length : 16;  // 0 = 65536 bytes
        UINT32 SysMemAddr;   // physical
    } Bits;
} VANTA_SD_ADMA_DESCRIPTOR_u;

#define VANTA_SD_ADMA_ACT_TRANSFER 2U
#define VANTA_SD_ADMA_MAX_DESCRIPTORS 128U
#define VANTA_SD_ADMA_MAX_LENGTH 65536U

typedef void (*VANTA_SD_ISR_CALLBACK_f)(VANTA_SD_CHANNEL_e SdChanNo, UINT32 IrqStatus);
typedef void (*VANTA_SD_CARD_IRQ_CALLBACK_f)(VANTA_SD_CHANNEL_e SdChanNo);

extern "C" {
extern VANTA_RTSL_SD_CTRL_s _VantaRTSL_SdCtrl[VANTA_NUM_SD_CHANNEL];
extern VANTA_SD_ADMA_DESCRIPTOR_u* const _pVantaSD_AdmaDesc[VANTA_NUM_SD_CHANNEL];
// Called by the interrupt handler with every status it clears; NULL: none.
extern VANTA_SD_ISR_CALLBACK_f _VantaRTSL_SdIsrCallBack;
// The card-interrupt callback of an SD middleware channel, per channel; NULL: none.
extern VANTA_SD_CARD_IRQ_CALLBACK_f _VantaSD_CardIrqCallBack[VANTA_NUM_SD_CHANNEL];

// CMD0 with the given argument and no response; -1 for an unknown channel.
int VantaRTSL_SdSendCMD0(VANTA_SD_CHANNEL_e SdChanNo, UINT32 Cmd0Arg);
// Issues the channel's CmdConfig without waiting for its completion. -1 (nothing issued) when
// a line stays busy or the data transfer does not fit the host (more than 128 descriptors,
// a block size of 0 or above 8191, more than 65535 blocks).
int VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL_e SdChanNo);
int VantaRTSL_SDPhyReset(VANTA_SD_CHANNEL_e SdChanNo);
int VantaRTSL_SDPhyDisable(VANTA_SD_CHANNEL_e SdChanNo);
int VantaRTSL_SdClockEnable(VANTA_SD_CHANNEL_e SdChanNo, UINT32 Enable);

void SD_IntHandler(VANTA_SD_CHANNEL_e SdChanNo);
void SD_Chan0ISR(int IntID);
void SD_Chan1ISR(int IntID);
}

#endif

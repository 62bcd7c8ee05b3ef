// Flash I/O and flash DMA driver: reset and set-up of both engines, one read or write transfer
// of a run of pages (main and spare together), the completion wait, the ECC verdict and the
// work buffers that stand in for caller buffers that are missing or not 64-byte aligned.
#ifndef VANTA_RTSL_FIO_H
#define VANTA_RTSL_FIO_H

#include "VantaType.h"

#define VANTA_FDMA_WORK_BUF_MAIN_SIZE 131072U
#define VANTA_FDMA_WORK_BUF_SPARE_SIZE 8192U
#define VANTA_FDMA_BUF_ALIGN 64U

// The transfer in progress.
typedef struct {
    UINT32 MainByteCount;
    UINT8* pMainBuf;  // caller buffer or main work buffer
    UINT32 SpareByteCount;
    UINT8* pSpareBuf;  // caller buffer or spare work buffer
} VANTA_RTSL_FDMA_CTRL_s;

typedef struct {
    UINT32 FdmaMainStatus;  // status words captured at the last completion
    UINT32 FdmaSpareStatus;
    UINT32 FioDmaStatus;
    UINT32 EccStatus;      // bit 30: error not correctable
    UINT8* pWorkBufMain;   // 128 KiB, 64-byte aligned
    UINT8* pWorkBufSpare;  // 8 KiB, 64-byte aligned
    VANTA_RTSL_FDMA_CTRL_s FdmaCtrl;
    UINT32 MainBytesPerPage;  // the page layout the NAND driver configured; 0 until then
    UINT32 SpareBytesPerPage;
} VANTA_RTSL_FIO_CTRL_s;

typedef void (*VANTA_FIO_ISR_CALLBACK_f)(void);

// Direction of a transfer: device to memory (page read) or memory to device (page program).
typedef enum { VANTA_FDMA_READ = 0, VANTA_FDMA_WRITE } VANTA_FDMA_DIR_e;

// The NAND driver's verdict on a finished transfer: 0, or -1 for a failed device command or
// an uncorrectable error. It gets the transfer's page count.
typedef int (*VANTA_FDMA_VERDICT_f)(UINT32 NumPage);

extern "C" {
extern VANTA_RTSL_FIO_CTRL_s _VantaRTSL_FioCtrl;
extern UINT8 FdmaWorkBufMain[VANTA_FDMA_WORK_BUF_MAIN_SIZE];
extern UINT8 FdmaWorkBufSpare[VANTA_FDMA_WORK_BUF_SPARE_SIZE];

extern VANTA_FIO_ISR_CALLBACK_f _VantaRTSL_FioNandCmdIsrCallBack;
extern VANTA_FIO_ISR_CALLBACK_f _VantaRTSL_FioDmaIsrCallBack;
extern VANTA_FIO_ISR_CALLBACK_f _VantaRTSL_FdmaIsrCallBack;

void VantaRTSL_FioReset(void);
int VantaRTSL_FioInit(void);
// Bytes of main and spare area per page, from the NAND driver's configuration. With 0 main
// bytes no transfer starts.
void VantaRTSL_FdmaSetPageLayout(UINT32 MainByteSize, UINT32 SpareByteSize);

// Set-up and start of one transfer of NumPage pages from absolute page PageAddr; -1 (nothing
// started) for NumPage 0, both buffers NULL, no page layout, or a run that does not fit a work
// buffer it would need.
int VantaRTSL_FdmaRead(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf);
int VantaRTSL_FdmaWrite(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf);
void VantaRTSL_FdmaWaitCompletion(void);
int VantaRTSL_FioCheckEccStatus(void);

// A whole transfer, once the NAND command words are set: set-up and start, the two waits in the
// order the direction needs (a read waits for the flash DMA, then the NAND command; a write the
// other way round), then pVerdict; a read that passes it has the data cache invalidated again
// and the bytes of bounced areas copied to the caller's buffers (a failed one leaves them
// untouched). -1 when nothing could start, else the verdict.
int VantaRTSL_FdmaTransfer(VANTA_FDMA_DIR_e Dir, UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf,
                           VANTA_FDMA_VERDICT_f pVerdict);

void FIO_NandCmdISR(int IntID);
void FIO_DmaISR(int IntID);
void FDMA_ISR(int IntID);
}

#endif

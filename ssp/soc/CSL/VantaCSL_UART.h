// UART registers (16550 style, 256 bytes per channel): UART0 0xe8005000, UART1 0xe0032000,
// UART2 0xe0033000. Offsets 0x00 and 0x04 hold the divisor while LineCtrl.DLAB is set.
#ifndef VANTA_CSL_UART_H
#define VANTA_CSL_UART_H

#include <stddef.h>

#include "VantaPort.h"

// Describes a UART channel as a 256-byte register block with bit-field views of its control and
// status words, and declares the functions that work on it. Three offsets carry two registers
// each: DLAB selects within the pairs at 0x00 and 0x04, and the direction of the access selects at
// 0x08. The small setting types are for callers, and not all of their values match the register
// encoding, so some need translating before they go into a bit field.
typedef UINT8 VANTA_UART_CHANNEL_e;
enum { VANTA_UART_CHANNEL0 = 0, VANTA_UART_CHANNEL1, VANTA_UART_CHANNEL2, VANTA_NUM_UART_CHANNEL };

// Values equal the DataBits field of LineCtrl, so 3 selects 8 bits in both.
typedef UINT8 VANTA_UART_DATA_BIT_e;
enum { VANTA_UART_DATA_5_BIT = 0, VANTA_UART_DATA_6_BIT, VANTA_UART_DATA_7_BIT, VANTA_UART_DATA_8_BIT };

// These are not register bits: odd parity is 2 here, but ParityEnable 1 with EvenParity 0 in
// LineCtrl.
typedef UINT8 VANTA_UART_PARITY_e;
enum { VANTA_UART_PARITY_NONE = 0, VANTA_UART_PARITY_EVEN, VANTA_UART_PARITY_ODD };

// Three choices meet a single StopBits bit; on a 16550 that bit gives 1.5 stop bits with 5 data
// bits and 2 with longer ones.
typedef UINT8 VANTA_UART_STOP_e;
enum { VANTA_UART_STOP_1_BIT = 0, VANTA_UART_STOP_1D5_BIT, VANTA_UART_STOP_2_BIT };

typedef UINT8 VANTA_UART_FLOW_CTRL_e;
enum { VANTA_UART_FLOW_CTRL_NONE = 0, VANTA_UART_FLOW_CTRL_HARDWARE, VANTA_UART_FLOW_CTRL_SOFTWARE };

typedef union {
    UINT32 Data;
    struct {
        UINT32 DataByte : 8;  // received byte on read, byte to send on write
        UINT32 Reserved : 24;
    } Bits;
} VANTA_UART_DATA_BUF_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Value : 8;  // divisor bits 0-7 (DividerLow) or 8-15 (DividerHigh)
        UINT32 Reserved : 24;
    } Bits;
} VANTA_UART_DIVIDER_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 RxDataReady : 1;
        UINT32 TxBufEmpty : 1;
        UINT32 RxLineStatus : 1;
        UINT32 ModemStatus : 1;
        UINT32 BusyDection : 1;
        UINT32 TimeOut : 1;
        UINT32 RxFifoTimeout : 1;
        UINT32 ProgTxBufEmptyMode : 1;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_UART_IRQ_ENABLE_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 IrqID : 4;  // VANTA_UART_IRQ_ID_* values
        UINT32 Reserved0 : 2;
        UINT32 FifoEnable : 2;
        UINT32 Reserved1 : 24;
    } Bits;
} VANTA_UART_IRQ_ID_REG_u;

// Has to be written as a whole word: a read at this offset returns the interrupt identification,
// so a read-modify-write would store those bits as FIFO settings.
typedef union {
    UINT32 Data;
    struct {
        UINT32 FifoEnable : 1;
        // On a 16550 the two FIFO reset bits clear themselves after emptying their FIFO.
        UINT32 RxFifoReset : 1;
        UINT32 TxFifoReset : 1;
        UINT32 DmaMode : 1;
        UINT32 TxFifoTrigger : 2;
        UINT32 RxFifoTrigger : 2;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_UART_FIFO_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 DataBits : 2;  // 0 = 5 bits .. 3 = 8 bits
        UINT32 StopBits : 1;
        UINT32 ParityEnable : 1;
        // Has an effect only while ParityEnable is 1.
        UINT32 EvenParity : 1;
        UINT32 Reserved0 : 1;
        UINT32 BreakCtrl : 1;
        UINT32 DLAB : 1;  // divisor latch access
        UINT32 Reserved1 : 24;
    } Bits;
} VANTA_UART_LINE_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 DTR : 1;
        UINT32 RTS : 1;
        UINT32 OUT1 : 1;
        UINT32 OUT2 : 1;
        UINT32 LoopBack : 1;
        UINT32 AutoFlowCtrl : 1;
        UINT32 Reserved : 26;
    } Bits;
} VANTA_UART_MODEM_CTRL_REG_u;

// On a 16550, reading this register clears the overrun, parity, framing and break bits, so one
// read has to serve all checks.
typedef union {
    UINT32 Data;
    struct {
        UINT32 DataReady : 1;
        UINT32 OverrunError : 1;
        UINT32 ParityError : 1;
        UINT32 FramingError : 1;
        UINT32 BreakIrq : 1;
        UINT32 TxFifoEmpty : 1;
        // An empty FIFO does not mean the last byte has left; on a 16550 this bit also covers the
        // shift register.
        UINT32 TxEmpty : 1;
        UINT32 RxFifoError : 1;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_UART_LINE_STATUS_REG_u;

// On a 16550 the low four bits flag changes since the last read and are cleared by reading; the
// next four show the present line state.
typedef union {
    UINT32 Data;
    struct {
        UINT32 DCTS : 1;
        UINT32 DDSR : 1;
        UINT32 TERI : 1;
        UINT32 DDCD : 1;
        UINT32 CTS : 1;
        UINT32 DSR : 1;
        UINT32 RingIndicator : 1;
        UINT32 DCD : 1;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_UART_MODEM_STATUS_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 RxEnable : 1;
        UINT32 TxEnable : 1;
        UINT32 Reserved : 30;
    } Bits;
} VANTA_UART_DMA_CTRL_REG_u;

// Laid out differently from LineStatus: bit 1 is TxFifoNotFull here but OverrunError there, so a
// word from one must not be tested with the fields of the other.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Busy : 1;
        UINT32 TxFifoNotFull : 1;
        UINT32 TxFifoEmpty : 1;
        UINT32 RxFifoNotEmpty : 1;
        UINT32 RxFifoFull : 1;
        UINT32 Reserved : 27;
    } Bits;
} VANTA_UART_STATUS_REG_u;

typedef struct {
    union {
        volatile VANTA_UART_DATA_BUF_REG_u DataBuf;    // 0x00, DLAB 0
        volatile VANTA_UART_DIVIDER_REG_u DividerLow;  // 0x00, DLAB 1
    };
    union {
        volatile VANTA_UART_IRQ_ENABLE_REG_u IrqEnable;  // 0x04, DLAB 0
        volatile VANTA_UART_DIVIDER_REG_u DividerHigh;   // 0x04, DLAB 1
    };
    union {
        volatile VANTA_UART_IRQ_ID_REG_u IrqID;        // 0x08, read
        volatile VANTA_UART_FIFO_CTRL_REG_u FifoCtrl;  // 0x08, write
    };
    volatile VANTA_UART_LINE_CTRL_REG_u LineCtrl;        // 0x0c
    volatile VANTA_UART_MODEM_CTRL_REG_u ModemCtrl;      // 0x10
    volatile VANTA_UART_LINE_STATUS_REG_u LineStatus;    // 0x14
    volatile VANTA_UART_MODEM_STATUS_REG_u ModemStatus;  // 0x18
    volatile UINT32 Scratchpad;                          // 0x1c
    volatile UINT32 Reserved0[2];                        // 0x20
    volatile VANTA_UART_DMA_CTRL_REG_u DmaCtrl;          // 0x28
    volatile UINT32 Reserved1[5];                        // 0x2c
    volatile UINT32 TxHoldRxBuf[8];                      // 0x40: burst data words
    volatile UINT32 Reserved2[7];                        // 0x60
    volatile VANTA_UART_STATUS_REG_u Status;             // 0x7c
    volatile UINT32 TxFifoDataSize;                      // 0x80
    volatile UINT32 RxFifoDataSize;                      // 0x84
    volatile UINT32 ResetCtrl;                           // 0x88: bit 0 UartReset
    volatile UINT32 Reserved3[6];                        // 0x8c
    volatile UINT32 HaltTx;                              // 0xa4
    volatile UINT32 Reserved4[1];                        // 0xa8
    volatile UINT32 RxThreshold;                         // 0xac
    volatile UINT32 TxThreshold;                         // 0xb0
    volatile UINT32 Reserved5[16];                       // 0xb4
    volatile UINT32 Info;                                // 0xf4
    volatile UINT32 Version;                             // 0xf8
    volatile UINT32 PeripheralID;                        // 0xfc
} VANTA_UART_REG_s;

// A field added or dropped without adjusting the reserved arrays breaks the build here instead of
// moving accesses to the wrong registers.
static_assert(offsetof(VANTA_UART_REG_s, LineCtrl) == 0x0c, "UART layout");
static_assert(offsetof(VANTA_UART_REG_s, DmaCtrl) == 0x28, "UART layout");
static_assert(offsetof(VANTA_UART_REG_s, TxHoldRxBuf) == 0x40, "UART layout");
static_assert(offsetof(VANTA_UART_REG_s, Status) == 0x7c, "UART layout");
static_assert(offsetof(VANTA_UART_REG_s, ResetCtrl) == 0x88, "UART layout");
static_assert(offsetof(VANTA_UART_REG_s, HaltTx) == 0xa4, "UART layout");
static_assert(offsetof(VANTA_UART_REG_s, TxThreshold) == 0xb0, "UART layout");
// PeripheralID at 0xfc is the last word, so 0xfc + 4 gives 0x100.
static_assert(sizeof(VANTA_UART_REG_s) == 0x100, "UART layout");

// Interrupt identification values of IrqID.
#define VANTA_UART_IRQ_ID_MODEM_STATUS 0U
// Idle is 1 and 0 is a real source, so a test against 0 does not tell whether an interrupt is
// pending.
#define VANTA_UART_IRQ_ID_NONE 1U
#define VANTA_UART_IRQ_ID_TX_THRESHOLD 2U
#define VANTA_UART_IRQ_ID_RX_DATA 4U
#define VANTA_UART_IRQ_ID_RX_LINE_STATUS 6U
#define VANTA_UART_IRQ_ID_BUSY 7U
// 12 is the RX_DATA value 4 with bit 3 added, so all four bits must be compared; a 3-bit mask
// would turn it into 4.
#define VANTA_UART_IRQ_ID_CHAR_TIMEOUT 12U

extern "C" {
extern VANTA_UART_REG_s* const _pVantaUART_Reg[VANTA_NUM_UART_CHANNEL];

// ResetCtrl := 7, a short wait, ResetCtrl := 0.
void VantaCSL_UartReset(VANTA_UART_REG_s* pUartReg);
// The 16-bit divisor, written through the divisor latch.
void VantaCSL_UartSetDivider(VANTA_UART_REG_s* pUartReg, UINT32 Value);
// Hardware: auto flow control and RTS; software: RTS only; none (or unknown): neither.
void VantaCSL_UartSetFlowCtrl(VANTA_UART_REG_s* pUartReg, VANTA_UART_FLOW_CTRL_e FlowCtrl);

void VantaCSL_UartDisableTxBufEmptyIrq(VANTA_UART_REG_s* pUartReg);
void VantaCSL_UartDisableRxDma(VANTA_UART_REG_s* pUartReg);
}

// Single register accesses, inline so that on the chip each is one load or store, not a call.
static inline void VantaCSL_UartSetIrqEnable(VANTA_UART_REG_s* pUartReg, UINT32 Value)
{
    VantaReg_WriteData(&pUartReg->IrqEnable, Value);
}

static inline UINT32 VantaCSL_UartGetIrqID(VANTA_UART_REG_s* pUartReg)
{
    return VantaReg_Read(&pUartReg->IrqID).Bits.IrqID;
}

static inline void VantaCSL_UartSetFifoCtrl(VANTA_UART_REG_s* pUartReg, UINT32 Value)
{
    VantaReg_WriteData(&pUartReg->FifoCtrl, Value);
}

static inline void VantaCSL_UartSetLineCtrl(VANTA_UART_REG_s* pUartReg, UINT32 Value)
{
    VantaReg_WriteData(&pUartReg->LineCtrl, Value);
}

static inline void VantaCSL_UartSetDmaCtrl(VANTA_UART_REG_s* pUartReg, UINT32 Value)
{
    VantaReg_WriteData(&pUartReg->DmaCtrl, Value);
}

static inline UINT32 VantaCSL_UartGetLineStatus(VANTA_UART_REG_s* pUartReg)
{
    return VantaReg_ReadData(&pUartReg->LineStatus);
}

static inline UINT32 VantaCSL_UartGetModemStatus(VANTA_UART_REG_s* pUartReg)
{
    return VantaReg_ReadData(&pUartReg->ModemStatus);
}

static inline UINT32 VantaCSL_UartGetStatus(VANTA_UART_REG_s* pUartReg)
{
    return VantaReg_ReadData(&pUartReg->Status);
}

static inline int VantaCSL_UartTxFifoNotFull(VANTA_UART_REG_s* pUartReg)
{
    return VantaReg_Read(&pUartReg->Status).Bits.TxFifoNotFull;
}

static inline UINT8 VantaCSL_UartReadByte(VANTA_UART_REG_s* pUartReg)
{
    return static_cast<UINT8>(VantaReg_Read(&pUartReg->DataBuf).Bits.DataByte);
}

static inline void VantaCSL_UartWriteByte(VANTA_UART_REG_s* pUartReg, UINT8 Byte)
{
    VANTA_UART_DATA_BUF_REG_u DataBuf = {};
    DataBuf.Bits.DataByte = Byte;
    VantaReg_Write(&pUartReg->DataBuf, DataBuf);
}

#endif

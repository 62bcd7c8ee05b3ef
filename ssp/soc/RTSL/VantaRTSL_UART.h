// Console UART driver for the SoC's three UARTs: initialisation, line configuration, polled
// transmit, the interrupt handlers with their receive ring, and the formatted-output channel
// through which every console message goes.
#ifndef VANTA_RTSL_UART_H
#define VANTA_RTSL_UART_H

#include "VantaCSL_UART.h"

typedef void (*VANTA_UART_RX_EVENT_HANDLER_f)(VANTA_UART_CHANNEL_e UartChanNo, int DataSize);
typedef void (*VANTA_UART_TX_ISR_CALLBACK_f)(VANTA_UART_CHANNEL_e UartChanNo);
typedef void (*VANTA_UART_RX_ISR_CALLBACK_f)(VANTA_UART_CHANNEL_e UartChanNo, int DataSize);
typedef void (*VANTA_UART_ISR_f)(int IntID);

typedef struct {
    UINT32 BaudRate;
    VANTA_UART_DATA_BIT_e DataBit;
    VANTA_UART_PARITY_e Parity;
    VANTA_UART_STOP_e StopBit;
    VANTA_UART_FLOW_CTRL_e FlowCtrl;
    UINT8 EnableDMA;  // not consulted: the channel decides
    int MaxRxRingBufSize;
    UINT8* pRxRingBuf;
    VANTA_UART_RX_EVENT_HANDLER_f RxEventHandler;  // not consulted
} VANTA_UART_CONFIG_s;

// The receive ring, filled by the receive interrupt.
typedef struct {
    volatile int DataSize;  // bytes received and not consumed, at most MaxRingBufSize
    int ReadPtr;
    int WritePtr;
    int MaxRingBufSize;
    UINT8* pRingBuf;
} VANTA_RTSL_UART_RX_BUF_CTRL_s;

typedef struct {
    volatile int TxDataSize;  // bytes still to send by the transmit interrupt
    UINT8* pTxDataBuf;
    VANTA_UART_FLOW_CTRL_e FlowCtrl;
    UINT16 IntID;
    VANTA_UART_ISR_f pISR;
    VANTA_RTSL_UART_RX_BUF_CTRL_s RxBufCtrl;
} VANTA_RTSL_UART_CTRL_s;

typedef struct {
    VANTA_UART_CHANNEL_e UartChanNo;
    int DataBufSize;
    char* pDataBuf;
} VANTA_RTSL_UART_PRINTF_CTRL_s;

extern "C" {
extern VANTA_RTSL_UART_CTRL_s _VantaRTSL_UartCtrl[VANTA_NUM_UART_CHANNEL];
extern VANTA_UART_TX_ISR_CALLBACK_f _VantaRTSL_UartTxIsrCallBack;
extern VANTA_UART_RX_ISR_CALLBACK_f _VantaRTSL_UartRxIsrCallBack;
extern VANTA_RTSL_UART_PRINTF_CTRL_s VantaRTSL_UartPrintfCtrl;

// Clocks (24 MHz reference, divider 1) and interrupt lines of all three channels; 0.
int VantaRTSL_UartInit(void);
// 0, or -1 (nothing touched) for a channel above 2 or a NULL configuration.
int VantaRTSL_UartConfig(VANTA_UART_CHANNEL_e UartChanNo, const VANTA_UART_CONFIG_s* pUartConfig);
// Places bytes into the transmit FIFO until it is full, without waiting: the count placed, or
// -1 for TxDataSize <= 0, a NULL buffer or a channel above 2.
int VantaRTSL_UartWrite(VANTA_UART_CHANNEL_e UartChanNo, int TxDataSize, const UINT8* pTxDataBuf);

// Binds formatted output to a channel and buffer; -1 (nothing stored) for a bad argument.
int VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL_e UartChanNo, int PrintfDataBufSize, char* pPrintfDataBuf);
// Formats into the bound buffer and sends what fits (at most its size - 1 characters), waiting
// for FIFO room; 0 when sent, -1 without a buffer or when nothing was formatted.
int VantaRTSL_UartPrintf(const char* pFmt, ...) __attribute__((format(printf, 1, 2)));

void UART_Chan0ISR(int IntID);
void UART_Chan1ISR(int IntID);
void UART_Chan2ISR(int IntID);
void UART_IntHandler(VANTA_UART_CHANNEL_e UartChanNo);
}

#endif

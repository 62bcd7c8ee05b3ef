// Formatted console output: one static buffer, formatted once, then polled into the FIFO.
#include <stdarg.h>
#include <stdio.h>

#include "VantaRTSL_UART.h"

// Formats a message into the one buffer bound by VantaRTSL_UartPrintfInit, then hands it to
// VantaRTSL_UartWrite piece by piece until the whole text is in the FIFO. Channel, buffer and size
// sit in a single shared record, so calls must not overlap, and printing returns -1 until a buffer
// is bound.
VANTA_RTSL_UART_PRINTF_CTRL_s VantaRTSL_UartPrintfCtrl = {VANTA_UART_CHANNEL0, 0, NULL};

int VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL_e UartChanNo, int PrintfDataBufSize, char* pPrintfDataBuf)
{
    if (PrintfDataBufSize <= 0 || pPrintfDataBuf == NULL || UartChanNo >= VANTA_NUM_UART_CHANNEL) {
        return -1;
    }
    VantaRTSL_UartPrintfCtrl.UartChanNo = UartChanNo;
    VantaRTSL_UartPrintfCtrl.DataBufSize = PrintfDataBufSize;
    VantaRTSL_UartPrintfCtrl.pDataBuf = pPrintfDataBuf;
    return 0;
}

int VantaRTSL_UartPrintf(const char* pFmt, ...)
{
    const VANTA_RTSL_UART_PRINTF_CTRL_s& Ctrl = VantaRTSL_UartPrintfCtrl;
    if (Ctrl.pDataBuf == NULL || Ctrl.DataBufSize <= 0 || pFmt == NULL) {
        return -1;
    }
    va_list Args;
    va_start(Args, pFmt);
    int Formatted = vsnprintf(Ctrl.pDataBuf, static_cast<size_t>(Ctrl.DataBufSize), pFmt, Args);
    va_end(Args);
    if (Formatted <= 0) {
        return -1;
    }
    // A longer result was cut to what fits the buffer with its terminator.
    int Remaining = (Formatted < Ctrl.DataBufSize) ? Formatted : Ctrl.DataBufSize - 1;
    const UINT8* pNext = reinterpret_cast<const UINT8*>(Ctrl.pDataBuf);
    // A full FIFO makes the write return 0, so the loop polls until bytes drain. With 600
    // characters for a 512-byte buffer, Remaining starts at 511.
    while (Remaining > 0) {
        int Written = VantaRTSL_UartWrite(Ctrl.UartChanNo, Remaining, pNext);
        if (Written < 0) {
            break;
        }
        pNext += Written;
        Remaining -= Written;
    }
    return 0;
}

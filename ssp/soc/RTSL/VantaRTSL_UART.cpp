// UART driver: clocks and interrupt lines, line configuration, polled transmit and the
// interrupt handlers. No core unmasks interrupts, so transmit and receive are polled; the
// handlers and the receive ring serve only a system that would.
#include "VantaRTSL_UART.h"
#include "VantaCSL_UART.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_PLL.h"

// Drives three UART channels from one table indexed by channel number, which holds the interrupt
// line, the handler and the transmit and receive state. VantaRTSL_UartInit sets the clocks and
// hooks the lines, then VantaRTSL_UartConfig programs one channel and empties its ring.
// VantaRTSL_UartWrite fills the FIFO directly, without the table. On an interrupt the channel's
// ISR calls UART_IntHandler, which reads the interrupt ID and passes transmit and receive events
// to helpers that work on the table.
VANTA_RTSL_UART_CTRL_s _VantaRTSL_UartCtrl[VANTA_NUM_UART_CHANNEL] = {
    {0, NULL, VANTA_UART_FLOW_CTRL_NONE, VANTA_INT_SPI_ID93_UART0, UART_Chan0ISR, {0, 0, 0, 0, NULL}},
    {0, NULL, VANTA_UART_FLOW_CTRL_NONE, VANTA_INT_SPI_ID112_UART1, UART_Chan1ISR, {0, 0, 0, 0, NULL}},
    {0, NULL, VANTA_UART_FLOW_CTRL_NONE, VANTA_INT_SPI_ID125_UART2, UART_Chan2ISR, {0, 0, 0, 0, NULL}},
};

// NULL means nobody is notified. VantaRTSL_UartInit clears both pointers, so a callback has to be
// installed after it.
VANTA_UART_TX_ISR_CALLBACK_f _VantaRTSL_UartTxIsrCallBack = NULL;
VANTA_UART_RX_ISR_CALLBACK_f _VantaRTSL_UartRxIsrCallBack = NULL;

namespace {

// RxDataReady, RxLineStatus, ModemStatus, BusyDection, TimeOut and ProgTxBufEmptyMode.
constexpr UINT32 kIrqEnableAll = 0xbd;
// Console: FIFOs on, TX trigger 3, RX trigger 0. Others: FIFOs on, DMA mode.
constexpr UINT32 kFifoCtrlConsole = 0x31;
constexpr UINT32 kFifoCtrlDma = 0x09;

typedef int (*UartClkConfig_f)(VANTA_PLL_UART_CLK_CONFIG_e);
typedef int (*UartClkSet_f)(UINT32);

// Indexed by channel number, like kSetClk, so the order of the entries must follow the channel
// numbers.
const UartClkConfig_f kSetClkConfig[VANTA_NUM_UART_CHANNEL] = {
    VantaRTSL_PllSetUart0ClkConfig, VantaRTSL_PllSetUart1ClkConfig, VantaRTSL_PllSetUart2ClkConfig};
const UartClkSet_f kSetClk[VANTA_NUM_UART_CHANNEL] = {VantaRTSL_PllSetUart0Clk, VantaRTSL_PllSetUart1Clk,
                                                      VantaRTSL_PllSetUart2Clk};

// The divisor nearest to clk / (16 x baud); 0 for a baud rate of 0.
UINT32 UartDivisor(UINT32 ClkFreq, UINT32 BaudRate)
{
    // Adding half the denominator rounds to the nearest divisor: 24 MHz at 115200 gives (48000000
    // + 1843200) / 3686400 = 13.52, cut to 13. The arithmetic is 32-bit, so 32 x baud must stay
    // below 2^32.
    return VantaDivU32(2U * ClkFreq + 16U * BaudRate, 32U * BaudRate);
}

UINT32 UartLineCtrl(const VANTA_UART_CONFIG_s* pConfig)
{
    VANTA_UART_LINE_CTRL_REG_u LineCtrl = {};
    LineCtrl.Bits.DataBits = pConfig->DataBit & 3U;
    LineCtrl.Bits.StopBits = (pConfig->StopBit != VANTA_UART_STOP_1_BIT) ? 1U : 0U;
    // Other parity values leave both bits at 0 from the initialiser, which means no parity.
    if (pConfig->Parity == VANTA_UART_PARITY_EVEN || pConfig->Parity == VANTA_UART_PARITY_ODD) {
        LineCtrl.Bits.ParityEnable = 1;
        LineCtrl.Bits.EvenParity = (pConfig->Parity == VANTA_UART_PARITY_EVEN) ? 1U : 0U;
    }
    return LineCtrl.Data;
}

void UartTxThresholdIrq(VANTA_UART_CHANNEL_e UartChanNo)
{
    VANTA_RTSL_UART_CTRL_s* pCtrl = &_VantaRTSL_UartCtrl[UartChanNo];
    VANTA_UART_REG_s* pUartReg = _pVantaUART_Reg[UartChanNo];
    // Stops when the data or the FIFO room runs out. With 20 bytes left and room for 16,
    // TxDataSize ends at 4, the interrupt stays enabled and the next one goes on from the advanced
    // pTxDataBuf.
    while (pCtrl->TxDataSize > 0 && VantaCSL_UartTxFifoNotFull(pUartReg)) {
        VantaCSL_UartWriteByte(pUartReg, *pCtrl->pTxDataBuf++);
        pCtrl->TxDataSize = pCtrl->TxDataSize - 1;
    }
    if (pCtrl->TxDataSize <= 0) {
        // Left enabled, the interrupt would keep firing on an empty FIFO. It goes off before the
        // callback, so a callback that enables it again for new data is not undone.
        VantaCSL_UartDisableTxBufEmptyIrq(pUartReg);
        if (_VantaRTSL_UartTxIsrCallBack != NULL) {
            _VantaRTSL_UartTxIsrCallBack(UartChanNo);
        }
    }
}

// Stores a received byte; a full ring is overwritten and keeps counting as full.
void UartRxDataIrq(VANTA_UART_CHANNEL_e UartChanNo)
{
    VANTA_RTSL_UART_RX_BUF_CTRL_s* pRing = &_VantaRTSL_UartCtrl[UartChanNo].RxBufCtrl;
    // Read before the ring is checked, because the read takes the byte out of the FIFO; returning
    // without it would leave the receive interrupt pending.
    UINT8 Byte = VantaCSL_UartReadByte(_pVantaUART_Reg[UartChanNo]);
    if (pRing->MaxRingBufSize < 1 || pRing->pRingBuf == NULL) {
        return;
    }
    pRing->pRingBuf[pRing->WritePtr] = Byte;
    // In a ring of 4 the bytes go to 0, 1, 2, 3 and then 0 again, where the fifth replaces the
    // first while DataSize stays 4.
    pRing->WritePtr = (pRing->WritePtr + 1 >= pRing->MaxRingBufSize) ? 0 : pRing->WritePtr + 1;
    if (pRing->DataSize < pRing->MaxRingBufSize) {
        pRing->DataSize = pRing->DataSize + 1;
    }
    if (_VantaRTSL_UartRxIsrCallBack != NULL) {
        _VantaRTSL_UartRxIsrCallBack(UartChanNo, pRing->DataSize);
    }
}

}  // namespace

int VantaRTSL_UartInit(void)
{
    _VantaRTSL_UartTxIsrCallBack = NULL;
    _VantaRTSL_UartRxIsrCallBack = NULL;
    for (int Chan = 0; Chan < VANTA_NUM_UART_CHANNEL; Chan++) {
        kSetClkConfig[Chan](VANTA_PLL_UART_CLK_REF);
        kSetClk[Chan](_VantaClkDomainCtrl.ClkRefFreq);
    }
    for (int Chan = 0; Chan < VANTA_NUM_UART_CHANNEL; Chan++) {
        const VANTA_RTSL_UART_CTRL_s* pCtrl = &_VantaRTSL_UartCtrl[Chan];
        // The UART's own interrupt sources go off before its line is enabled at the GIC;
        // VantaRTSL_UartConfig turns them on once the channel is set up.
        VantaCSL_UartSetIrqEnable(_pVantaUART_Reg[Chan], 0);
        const VANTA_INT_CONFIG_s IntConfig = {VANTA_INT_HIGH_LEVEL_TRIGGER, VANTA_INT_FIQ, 1, pCtrl->pISR};
        VantaRTSL_GicIsrHook(static_cast<VANTA_INT_ID_e>(pCtrl->IntID), &IntConfig);
        VantaRTSL_GicIntEnable(static_cast<VANTA_INT_ID_e>(pCtrl->IntID));
    }
    return 0;
}

// Needs VantaRTSL_UartInit first, since the divisor is computed from the clock set there. The ring
// buffer is kept by pointer and must stay valid while the channel is in use.
int VantaRTSL_UartConfig(VANTA_UART_CHANNEL_e UartChanNo, const VANTA_UART_CONFIG_s* pUartConfig)
{
    if (UartChanNo >= VANTA_NUM_UART_CHANNEL || pUartConfig == NULL) {
        return -1;
    }
    VANTA_UART_REG_s* pUartReg = _pVantaUART_Reg[UartChanNo];
    // Off first and on again only after the ring fields and the FIFO control are written, so the
    // handler never meets a half-configured channel.
    VantaCSL_UartSetIrqEnable(pUartReg, 0);
    VantaCSL_UartReset(pUartReg);
    // Every channel runs from the clock the initialisation gave all three.
    VantaCSL_UartSetDivider(pUartReg, UartDivisor(VantaRTSL_PllGetUart0Clk(), pUartConfig->BaudRate));
    VantaCSL_UartSetFlowCtrl(pUartReg, pUartConfig->FlowCtrl);
    VantaCSL_UartSetLineCtrl(pUartReg, UartLineCtrl(pUartConfig));

    VANTA_RTSL_UART_CTRL_s* pCtrl = &_VantaRTSL_UartCtrl[UartChanNo];
    pCtrl->RxBufCtrl.DataSize = 0;
    pCtrl->RxBufCtrl.WritePtr = 0;
    pCtrl->RxBufCtrl.ReadPtr = 0;
    pCtrl->RxBufCtrl.MaxRingBufSize = pUartConfig->MaxRxRingBufSize;
    pCtrl->RxBufCtrl.pRingBuf = pUartConfig->pRxRingBuf;
    pCtrl->TxDataSize = 0;
    pCtrl->pTxDataBuf = NULL;
    pCtrl->FlowCtrl = pUartConfig->FlowCtrl;

    if (UartChanNo == VANTA_UART_CHANNEL0) {
        VantaCSL_UartSetFifoCtrl(pUartReg, kFifoCtrlConsole);
        VantaCSL_UartSetIrqEnable(pUartReg, kIrqEnableAll);
        VantaCSL_UartSetDmaCtrl(pUartReg, 0);
    } else {
        VantaCSL_UartSetFifoCtrl(pUartReg, kFifoCtrlDma);
        VantaCSL_UartSetIrqEnable(pUartReg, kIrqEnableAll);
        VantaCSL_UartDisableRxDma(pUartReg);
    }
    return 0;
}

int VantaRTSL_UartWrite(VANTA_UART_CHANNEL_e UartChanNo, int TxDataSize, const UINT8* pTxDataBuf)
{
    if (TxDataSize <= 0 || pTxDataBuf == NULL || UartChanNo >= VANTA_NUM_UART_CHANNEL) {
        return -1;
    }
    VANTA_UART_REG_s* pUartReg = _pVantaUART_Reg[UartChanNo];
    int Count = 0;
    // A short count is normal: with 100 bytes and room for 64 the result is 64, and with a full
    // FIFO it is 0. The caller advances by the count and calls again.
    while (Count < TxDataSize && VantaCSL_UartTxFifoNotFull(pUartReg)) {
        VantaCSL_UartWriteByte(pUartReg, pTxDataBuf[Count]);
        Count++;
    }
    return Count;
}

void UART_IntHandler(VANTA_UART_CHANNEL_e UartChanNo)
{
    if (UartChanNo >= VANTA_NUM_UART_CHANNEL) {
        return;
    }
    VANTA_UART_REG_s* pUartReg = _pVantaUART_Reg[UartChanNo];
    // One cause is served per call. The status values are dropped because the read itself is what
    // clears the cause; without it the level-triggered line would stay active.
    switch (VantaCSL_UartGetIrqID(pUartReg)) {
    case VANTA_UART_IRQ_ID_MODEM_STATUS: VantaCSL_UartGetModemStatus(pUartReg); break;
    case VANTA_UART_IRQ_ID_TX_THRESHOLD: UartTxThresholdIrq(UartChanNo); break;
    case VANTA_UART_IRQ_ID_RX_DATA: UartRxDataIrq(UartChanNo); break;
    case VANTA_UART_IRQ_ID_RX_LINE_STATUS: VantaCSL_UartGetLineStatus(pUartReg); break;
    case VANTA_UART_IRQ_ID_BUSY: VantaCSL_UartGetStatus(pUartReg); break;
    case VANTA_UART_IRQ_ID_CHAR_TIMEOUT: VantaCSL_UartReadByte(pUartReg); break;  // dropped
    default: break;
    }
}

void UART_Chan0ISR([[maybe_unused]] int IntID)
{
    UART_IntHandler(VANTA_UART_CHANNEL0);
}

void UART_Chan1ISR([[maybe_unused]] int IntID)
{
    UART_IntHandler(VANTA_UART_CHANNEL1);
}

void UART_Chan2ISR([[maybe_unused]] int IntID)
{
    UART_IntHandler(VANTA_UART_CHANNEL2);
}

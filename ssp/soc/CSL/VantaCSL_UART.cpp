// UART register operations.
#include "VantaCSL_UART.h"

// Drives the UART register blocks listed in this table, one per channel; the functions take the
// block pointer and keep no state of their own. Setters for a plain register value overwrite the
// whole word, while the disable functions clear one bit and write the rest back. Bytes are moved
// without waiting, so a caller checks VantaCSL_UartTxFifoNotFull before it writes one.
VANTA_UART_REG_s* const _pVantaUART_Reg[VANTA_NUM_UART_CHANNEL] = {
    reinterpret_cast<VANTA_UART_REG_s*>(0xe8005000),
    reinterpret_cast<VANTA_UART_REG_s*>(0xe0032000),
    reinterpret_cast<VANTA_UART_REG_s*>(0xe0033000),
};

namespace {

constexpr UINT32 kResetAll = 7;  // UartReset and both FIFO resets
constexpr UINT32 kResetWait = 4095;

void SetDivisorLatch(VANTA_UART_REG_s* pUartReg, UINT32 On)
{
    VANTA_UART_LINE_CTRL_REG_u LineCtrl = VantaReg_Read(&pUartReg->LineCtrl);
    LineCtrl.Bits.DLAB = On;
    VantaReg_Write(&pUartReg->LineCtrl, LineCtrl);
}

void SetDividerByte(volatile VANTA_UART_DIVIDER_REG_u* pReg, UINT32 Value)
{
    VANTA_UART_DIVIDER_REG_u Divider = VantaReg_Read(pReg);
    Divider.Bits.Value = Value & 0xffU;
    VantaReg_Write(pReg, Divider);
}

}  // namespace

void VantaCSL_UartReset(VANTA_UART_REG_s* pUartReg)
{
    VantaReg_WriteData(&pUartReg->ResetCtrl, kResetAll);
    // The resets stay asserted during the wait and are released only by the zero write after it.
    VantaPort_SpinLoop(kResetWait);
    VantaReg_WriteData(&pUartReg->ResetCtrl, 0);
}

// A Value of 0x1a1 is stored as 0xa1 low and 0x01 high; bits above 15 are dropped by the mask in
// SetDividerByte.
void VantaCSL_UartSetDivider(VANTA_UART_REG_s* pUartReg, UINT32 Value)
{
    SetDivisorLatch(pUartReg, 1);
    SetDividerByte(&pUartReg->DividerLow, Value);
    SetDividerByte(&pUartReg->DividerHigh, Value >> 8);
    // Closing the latch gives offsets 0x00 and 0x04 back to data and interrupt enable; left open,
    // the next byte sent would overwrite the low divisor.
    SetDivisorLatch(pUartReg, 0);
}

void VantaCSL_UartSetFlowCtrl(VANTA_UART_REG_s* pUartReg, VANTA_UART_FLOW_CTRL_e FlowCtrl)
{
    VANTA_UART_MODEM_CTRL_REG_u ModemCtrl = VantaReg_Read(&pUartReg->ModemCtrl);
    ModemCtrl.Bits.AutoFlowCtrl = (FlowCtrl == VANTA_UART_FLOW_CTRL_HARDWARE) ? 1U : 0U;
    ModemCtrl.Bits.RTS =
        (FlowCtrl == VANTA_UART_FLOW_CTRL_HARDWARE || FlowCtrl == VANTA_UART_FLOW_CTRL_SOFTWARE) ? 1U : 0U;
    VantaReg_Write(&pUartReg->ModemCtrl, ModemCtrl);
}

void VantaCSL_UartDisableTxBufEmptyIrq(VANTA_UART_REG_s* pUartReg)
{
    VANTA_UART_IRQ_ENABLE_REG_u IrqEnable = VantaReg_Read(&pUartReg->IrqEnable);
    IrqEnable.Bits.TxBufEmpty = 0;
    VantaReg_Write(&pUartReg->IrqEnable, IrqEnable);
}

void VantaCSL_UartDisableRxDma(VANTA_UART_REG_s* pUartReg)
{
    VANTA_UART_DMA_CTRL_REG_u DmaCtrl = VantaReg_Read(&pUartReg->DmaCtrl);
    DmaCtrl.Bits.RxEnable = 0;
    VantaReg_Write(&pUartReg->DmaCtrl, DmaCtrl);
}

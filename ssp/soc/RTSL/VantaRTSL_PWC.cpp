// Power controller: every change of the status word is a write of PwcStatusWrite followed by
// a commit pulse on RtcReset.
#include "VantaRTSL_PWC.h"

#include "VantaCSL_PWC.h"
#include "VantaCSL_RCT.h"
#include "VantaCSL_RTC_Regs.h"

#define PWC_POWER_CTRL_POWER_DOWN 0x20U  // PowerCtrl bit 5, PwcPowerDown

static void PwcSetResetBit(UINT32 Value)
{
    VANTA_RTC_RESET_REG_u Reset = VantaReg_Read(&_pVantaPWC_Reg->RtcReset);
    Reset.Bits.Reset = Value;
    VantaReg_Write(&_pVantaPWC_Reg->RtcReset, Reset);
}

// The status word as committed, with the reserved bits 8-31 cleared.
static VANTA_PWC_STATUS_u PwcReadStatus(void)
{
    VANTA_PWC_STATUS_u Status;
    Status.Data = VantaReg_ReadData(&_pVantaPWC_Reg->PwcStatusRead) & 0xffU;
    return Status;
}

void VantaRTSL_PwcCommit(UINT32 KeepTime)
{
    UINT32 Count = 3U * PwcDelayMS;

    PwcSetResetBit(0U);
    VantaPort_SpinLoop(Count);
    if (KeepTime != 0U) {
        VantaReg_WriteData(&_pVantaPWC_Reg->CurTimeWrite, VantaReg_ReadData(&_pVantaPWC_Reg->CurTimeRead));
        VantaReg_WriteData(&_pVantaPWC_Reg->PwcBc, 1U);
    }
    // The commit latches the alarm too: keep a pending one.
    UINT32 Alarm = VantaReg_ReadData(&_pVantaPWC_Reg->AlarmRead);
    if (Alarm != 0U && VantaReg_ReadData(&_pVantaPWC_Reg->AlarmWrite) == 0U) {
        VantaReg_WriteData(&_pVantaPWC_Reg->AlarmWrite, Alarm);
    }
    PwcSetResetBit(1U);
    VantaPort_SpinLoop(Count);
    PwcSetResetBit(0U);
    VantaReg_WriteData(&_pVantaPWC_Reg->PwcBc, 0U);
}

void VantaRTSL_PwcSetPowerDown(UINT32 Flag)
{
    VANTA_PWC_STATUS_u Status = PwcReadStatus();
    Status.Bits.Pseq3State = Flag & 1U;
    VantaReg_Write(&_pVantaPWC_Reg->PwcStatusWrite, Status);
    VantaRTSL_PwcCommit(1U);
    VantaReg_WriteData(&_pVantaPWC_Reg->AlarmWrite, 0U);
}

void VantaRTSL_PwcSetMode(UINT32 Mode)
{
    VANTA_PWC_STATUS_u Status = PwcReadStatus();
    Status.Bits.UserDefined = Mode & 7U;
    VantaReg_Write(&_pVantaPWC_Reg->PwcStatusWrite, Status);
    VantaRTSL_PwcCommit(1U);
}

void VantaRTSL_PwcPowerOff(void)
{
    VantaRTSL_PwcSetPowerDown(0U);
    UINT32 PowerCtrl = VantaReg_ReadData(&_pVantaRCT_Reg->PowerCtrl);
    VantaReg_WriteData(&_pVantaRCT_Reg->PowerCtrl, PowerCtrl | PWC_POWER_CTRL_POWER_DOWN);
}

// SD channel records and the host interrupt entries (never hooked: every wait is polled).
#include "VantaCSL_SD.h"
#include "VantaRTSL_SD.h"

VANTA_RTSL_SD_CTRL_s _VantaRTSL_SdCtrl[VANTA_NUM_SD_CHANNEL];
VANTA_SD_ISR_CALLBACK_f _VantaRTSL_SdIsrCallBack = NULL;
VANTA_SD_CARD_IRQ_CALLBACK_f _VantaSD_CardIrqCallBack[VANTA_NUM_SD_CHANNEL] = {NULL, NULL};

static const UINT32 kSdIrqDmaBoundary = 1U << 3;
static const UINT32 kSdIrqCard = 1U << 8;

void SD_IntHandler(VANTA_SD_CHANNEL_e SdChanNo)
{
    VANTA_SD_REG_s* pSdReg = _pVantaSD_Reg[SdChanNo];
    UINT32 Status = VantaReg_ReadData(&pSdReg->IrqStatus);
    VantaReg_WriteData(&pSdReg->IrqStatus, Status);

    if ((Status & kSdIrqDmaBoundary) != 0U) {
        // Writing the address back lets the SDMA engine go on past the boundary.
        VantaReg_WriteData(&pSdReg->SdmaSysMemAddr, VantaReg_ReadData(&pSdReg->SdmaSysMemAddr));
    }
    if ((Status & kSdIrqCard) != 0U && _VantaSD_CardIrqCallBack[SdChanNo] != NULL) {
        _VantaSD_CardIrqCallBack[SdChanNo](SdChanNo);
    }
    if (_VantaRTSL_SdIsrCallBack != NULL) {
        _VantaRTSL_SdIsrCallBack(SdChanNo, Status);
    }
}

void SD_Chan0ISR([[maybe_unused]] int IntID)
{
    SD_IntHandler(VANTA_SD_CHANNEL0);
}

void SD_Chan1ISR([[maybe_unused]] int IntID)
{
    SD_IntHandler(VANTA_SD_CHANNEL1);
}

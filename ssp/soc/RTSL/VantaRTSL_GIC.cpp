// Interrupt controller driver.
#include "VantaRTSL_GIC.h"

// A NULL entry marks a free line, and hooking relies on this to detect one already taken.
VANTA_INT_ISR_f _VantaGIC_IsrTable[VANTA_NUM_INTERRUPT] = {};

int VantaRTSL_GicIsrHook(VANTA_INT_ID_e IntID, const VANTA_INT_CONFIG_s* pIntConfig)
{
    // An occupied line is refused, not overwritten. To hook it again with a new configuration,
    // first free the slot by passing NULL to VantaRTSL_GicSetISR.
    if (IntID >= VANTA_NUM_INTERRUPT || pIntConfig == NULL || pIntConfig->IsrEntry == NULL ||
        _VantaGIC_IsrTable[IntID] != NULL) {
        return -1;
    }
    // Lower line numbers rank higher: the priority is the line number itself.
    VantaCSL_GicSetIntPriority(IntID, IntID);
    VantaCSL_GicSetIntConfig(IntID, pIntConfig->IntSense);
    VantaCSL_GicSetIntTargetCore(IntID, pIntConfig->TargetCore);
    // FIQ lines go to group 0 and IRQ lines to group 1. VantaRTSL_GicGetIntInfo reverses this
    // mapping.
    VantaCSL_GicSetIntGroup(IntID, (pIntConfig->IntType == VANTA_INT_FIQ) ? 0 : 1);
    // The handler is stored once the line is configured. Hooking does not enable the line; that
    // takes a separate VantaRTSL_GicIntEnable call.
    _VantaGIC_IsrTable[IntID] = pIntConfig->IsrEntry;
    return 0;
}

int VantaRTSL_GicIntEnable(VANTA_INT_ID_e IntID)
{
    return VantaCSL_GicSetIntEnable(IntID);
}

int VantaRTSL_GicIntDisable(VANTA_INT_ID_e IntID)
{
    return VantaCSL_GicClearIntEnable(IntID);
}

int VantaRTSL_GicGetIntInfo(VANTA_INT_ID_e IntID, VANTA_INT_INFO_s* pIntInfo)
{
    UINT32 Config = VantaReg_ReadData(&_pVantaGIC_DistReg->IntConfig[IntID / 16]);
    UINT32 Group = VantaReg_ReadData(&_pVantaGIC_DistReg->IntGroup[IntID / 32]);
    UINT32 Target = VantaReg_ReadData(&_pVantaGIC_DistReg->IntTarget[IntID / 4]);
    UINT32 Enable = VantaReg_ReadData(&_pVantaGIC_DistReg->IntSetEnable[IntID / 32]);

    pIntInfo->Config.IntSense =
        ((Config >> ((IntID % 16U) * 2U + 1U)) & 1U) ? VANTA_INT_RISING_EDGE_TRIGGER : VANTA_INT_HIGH_LEVEL_TRIGGER;
    pIntInfo->Config.IntType = ((Group >> (IntID % 32U)) & 1U) ? VANTA_INT_IRQ : VANTA_INT_FIQ;
    pIntInfo->Config.TargetCore = static_cast<UINT8>(Target >> ((IntID % 4U) * 8U));
    pIntInfo->IntEnable = (Enable >> (IntID % 32U)) & 1U;
    return 0;
}

void VantaRTSL_GicIntGlobalDisable(void)
{
    // Each group is switched by its own read-modify-write, which preserves the other control bits.
    // The per-line enables in the distributor are untouched, so they take effect again after
    // VantaRTSL_GicIntGlobalEnable.
    VANTA_GIC_CPU_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaGIC_CpuIfReg->Ctrl);
    Ctrl.Bits.EnableGroup0 = 0;
    VantaReg_Write(&_pVantaGIC_CpuIfReg->Ctrl, Ctrl);
    Ctrl = VantaReg_Read(&_pVantaGIC_CpuIfReg->Ctrl);
    Ctrl.Bits.EnableGroup1 = 0;
    VantaReg_Write(&_pVantaGIC_CpuIfReg->Ctrl, Ctrl);
}

void VantaRTSL_GicIntGlobalEnable(void)
{
    VANTA_GIC_CPU_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaGIC_CpuIfReg->Ctrl);
    Ctrl.Bits.EnableGroup0 = 1;
    VantaReg_Write(&_pVantaGIC_CpuIfReg->Ctrl, Ctrl);
    Ctrl = VantaReg_Read(&_pVantaGIC_CpuIfReg->Ctrl);
    Ctrl.Bits.EnableGroup1 = 1;
    VantaReg_Write(&_pVantaGIC_CpuIfReg->Ctrl, Ctrl);
}

VANTA_INT_ISR_f VantaRTSL_GicGetISR(VANTA_INT_ID_e IntID)
{
    return (IntID < VANTA_NUM_INTERRUPT) ? _VantaGIC_IsrTable[IntID] : NULL;
}

int VantaRTSL_GicSetISR(VANTA_INT_ID_e IntID, VANTA_INT_ISR_f pISR)
{
    if (IntID >= VANTA_NUM_INTERRUPT) {
        return -1;
    }
    // This replaces the handler without checking for an existing one and leaves the line's
    // configuration and enable as they were.
    _VantaGIC_IsrTable[IntID] = pISR;
    return 0;
}

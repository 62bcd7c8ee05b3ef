// Interrupt controller register operations: one read-modify-write of a line's byte or bit
// field each; the enable registers are write-one and are written as a single-bit word.
#include "VantaCSL_GIC.h"

// Maps the distributor and the CPU interface to their fixed addresses and changes the distributor
// settings of one interrupt line at a time. A line number is divided into a word index and a
// position in that word: 4 lines share a word for priority and target, 16 for the trigger and 32
// for group and enable. The setters that read, change and write back are not atomic, so callers
// touching the same word must not interrupt each other.
VANTA_GIC_DISTRIBUTOR_REG_s* const _pVantaGIC_DistReg = reinterpret_cast<VANTA_GIC_DISTRIBUTOR_REG_s*>(0xf0041000);
VANTA_GIC_CPU_IF_REG_s* const _pVantaGIC_CpuIfReg = reinterpret_cast<VANTA_GIC_CPU_IF_REG_s*>(0xf0042000);

static void GicSetLineByte(volatile UINT32* pWords, VANTA_INT_ID_e IntID, UINT32 Value)
{
    volatile UINT32* pWord = &pWords[IntID / 4];
    UINT32 Shift = (IntID % 4U) * 8U;
    UINT32 Word = VantaReg_ReadData(pWord);
    Word = (Word & ~(0xffU << Shift)) | ((Value & 0xffU) << Shift);
    VantaReg_WriteData(pWord, Word);
}

int VantaCSL_GicSetIntGroup(VANTA_INT_ID_e IntID, int IntGroup)
{
    volatile UINT32* pWord = &_pVantaGIC_DistReg->IntGroup[IntID / 32];
    UINT32 Bit = 1U << (IntID % 32U);
    UINT32 Word = VantaReg_ReadData(pWord);
    Word = (IntGroup != 0) ? (Word | Bit) : (Word & ~Bit);
    VantaReg_WriteData(pWord, Word);
    return 0;
}

int VantaCSL_GicSetIntPriority(VANTA_INT_ID_e IntID, UINT32 Priority)
{
    GicSetLineByte(_pVantaGIC_DistReg->IntPriority, IntID, Priority);
    return 0;
}

int VantaCSL_GicSetIntTargetCore(VANTA_INT_ID_e IntID, UINT32 CpuIdBitMask)
{
    GicSetLineByte(_pVantaGIC_DistReg->IntTarget, IntID, CpuIdBitMask);
    return 0;
}

int VantaCSL_GicSetIntConfig(VANTA_INT_ID_e IntID, VANTA_INT_SENSE_e IntSense)
{
    volatile UINT32* pWord = &_pVantaGIC_DistReg->IntConfig[IntID / 16];
    UINT32 Shift = (IntID % 16U) * 2U;
    UINT32 Word = VantaReg_ReadData(pWord);
    // Doubling moves the sense into the upper bit of the field: rising edge becomes 2, high level
    // stays 0.
    Word = (Word & ~(3U << Shift)) | (((2U * IntSense) & 3U) << Shift);
    VantaReg_WriteData(pWord, Word);
    return 0;
}

// GPIO register operations.
#include "VantaCSL_GPIO.h"

// Sets up and drives pins by group, with PinGroup as an unchecked index that must be below
// VANTA_GPIO_NUM_GROUP. A group's settings are spread over three places: its own GPIO block, the
// shared pin multiplexer, and the pull and drive registers found through an address table. Apart
// from the enable and multiplexer update bits, the setters overwrite whole words without reading
// them, so a caller has to pass the values for all pins of the group, not just the one it wants to
// change.
VANTA_GPIO_REG_s* const _pVantaGPIO_Reg[VANTA_GPIO_NUM_GROUP] = {
    reinterpret_cast<VANTA_GPIO_REG_s*>(0xe8009000), reinterpret_cast<VANTA_GPIO_REG_s*>(0xe800a000),
    reinterpret_cast<VANTA_GPIO_REG_s*>(0xe800e000), reinterpret_cast<VANTA_GPIO_REG_s*>(0xe8010000),
    reinterpret_cast<VANTA_GPIO_REG_s*>(0xe8011000),
};

VANTA_IO_MUX_REG_s* const _pVantaIOMUX_Reg = reinterpret_cast<VANTA_IO_MUX_REG_s*>(0xe8016000);

// Pull enable, pull select, drive strength 0 and 1 of each group.
const UINTPTR _VantaGPIO_PhyCtrlRegsAddrTable[VANTA_GPIO_NUM_GROUP][VANTA_GPIO_NUM_PHY_CTRL_REG] = {
    {0xe8015080, 0xe8015094, 0xec170314, 0xec170318}, {0xe8015084, 0xe8015098, 0xec17031c, 0xec170320},
    {0xe8015088, 0xe801509c, 0xec170324, 0xec170328}, {0xe801508c, 0xe80150a0, 0xec17032c, 0xec170330},
    {0xe8015090, 0xe80150a4, 0xec170438, 0xec17043c},
};

void VantaCSL_GpioEnable(UINT32 PinGroup)
{
    // Read first so that the other bits of the register survive.
    VANTA_GPIO_ENABLE_REG_u Enable = VantaReg_Read(&_pVantaGPIO_Reg[PinGroup]->Enable);
    Enable.Bits.Enable = 1;
    VantaReg_Write(&_pVantaGPIO_Reg[PinGroup]->Enable, Enable);
}

// pPinGroupFunc must hold three words, one per plane.
void VantaCSL_GpioSetPinGrpFunc(UINT32 PinGroup, const UINT32* pPinGroupFunc)
{
    for (UINT32 Plane = 0; Plane < 3U; Plane++) {
        VantaReg_WriteData(&_pVantaIOMUX_Reg->FuncSelect[PinGroup][Plane], pPinGroupFunc[Plane]);
    }
    // The update bit is raised and dropped only after all three planes are written, so one pulse
    // covers the complete selection. The register is shared by all groups, and this sequence must
    // not be interleaved with another caller's.
    VANTA_IO_MUX_UPDATE_REG_u Update = VantaReg_Read(&_pVantaIOMUX_Reg->RegUpdate);
    Update.Bits.Update = 1;
    VantaReg_Write(&_pVantaIOMUX_Reg->RegUpdate, Update);
    Update = VantaReg_Read(&_pVantaIOMUX_Reg->RegUpdate);
    Update.Bits.Update = 0;
    VantaReg_Write(&_pVantaIOMUX_Reg->RegUpdate, Update);
}

// Group 2, for example, writes PullEnable to 0xe8015088 and PullSelect to 0xe801509c.
void VantaCSL_GpioSetPinGrpPullCtrl(UINT32 PinGroup, UINT32 PullEnable, UINT32 PullSelect)
{
    VantaPort_RegWrite32(_VantaGPIO_PhyCtrlRegsAddrTable[PinGroup][VANTA_GPIO_PHY_PULL_ENABLE], PullEnable);
    VantaPort_RegWrite32(_VantaGPIO_PhyCtrlRegsAddrTable[PinGroup][VANTA_GPIO_PHY_PULL_SELECT], PullSelect);
}

// pPinGroupDriveStrength must hold two words. The addresses have to come from the table: groups 0
// to 3 are 8 bytes apart, but group 4 is at 0xec170438 rather than 0xec170334.
void VantaCSL_GpioSetPinGrpDriveStrength(UINT32 PinGroup, const UINT32* pPinGroupDriveStrength)
{
    VantaPort_RegWrite32(_VantaGPIO_PhyCtrlRegsAddrTable[PinGroup][VANTA_GPIO_PHY_DRIVE_STRENGTH0],
                         pPinGroupDriveStrength[0]);
    VantaPort_RegWrite32(_VantaGPIO_PhyCtrlRegsAddrTable[PinGroup][VANTA_GPIO_PHY_DRIVE_STRENGTH1],
                         pPinGroupDriveStrength[1]);
}

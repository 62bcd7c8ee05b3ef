// USB PHY power states and the device controller's soft disconnect.
#include "VantaCSL_USB.h"

#include "VantaCSL_RCT.h"

// Switches the PHY power of two USB ports through PowerCtrl and lets the device leave or rejoin
// the host's bus through DevCtrl. A port state is a combination of two bits, suspend and never
// suspend, which the state function picks by port and then changes with PowerCtrlUpdate. The bits
// of the other port are written back as they were read.
VANTA_USB_REG_s* const _pVantaUSB_Reg = reinterpret_cast<VANTA_USB_REG_s*>(VANTA_USB_BASE_ADDR);

static const UINT32 kUsb0PhySuspend = 1U << 1;
static const UINT32 kUsb0PhyNeverSuspend = 1U << 2;
static const UINT32 kUsb1PhySuspend = 1U << 12;
static const UINT32 kUsb1PhyNeverSuspend = 1U << 13;

static UINT32 PowerCtrlRead(void)
{
    return VantaReg_ReadData(&_pVantaRCT_Reg->PowerCtrl);
}

// ClearBits is applied before SetBits, so a bit named in both ends up set.
static void PowerCtrlUpdate(UINT32 SetBits, UINT32 ClearBits)
{
    VantaReg_WriteData(&_pVantaRCT_Reg->PowerCtrl, (PowerCtrlRead() & ~ClearBits) | SetBits);
}

int VantaCSL_RctSetUsbPortStateEx(VANTA_RCT_USB_PORT_e Port, VANTA_RCT_USB_PORT_STATE_e PortState)
{
    if (Port > VNT_RCT_USB_PORT_1 || PortState > VNT_RCT_USB_ALWAYS_ON) {
        return -1;
    }
    UINT32 Suspend = (Port == VNT_RCT_USB_PORT_0) ? kUsb0PhySuspend : kUsb1PhySuspend;
    UINT32 NeverSuspend = (Port == VNT_RCT_USB_PORT_0) ? kUsb0PhyNeverSuspend : kUsb1PhyNeverSuspend;
    // Port 1 changes its two bits in two writes, port 0 in one.
    bool TwoSteps = (Port == VNT_RCT_USB_PORT_1);

    switch (PortState) {
    case VNT_RCT_USB_ON:
        PowerCtrlUpdate(Suspend, 0U);
        if ((PowerCtrlRead() & NeverSuspend) != 0U) {
            PowerCtrlUpdate(0U, NeverSuspend);
        }
        break;
    case VNT_RCT_USB_OFF:
        if (TwoSteps) {
            PowerCtrlUpdate(0U, Suspend);
            PowerCtrlUpdate(0U, NeverSuspend);
        } else {
            PowerCtrlUpdate(0U, Suspend | NeverSuspend);
        }
        break;
    case VNT_RCT_USB_SUSPEND: PowerCtrlUpdate(0U, Suspend); break;
    default:  // VNT_RCT_USB_ALWAYS_ON
        if (TwoSteps) {
            PowerCtrlUpdate(Suspend, 0U);
            PowerCtrlUpdate(NeverSuspend, 0U);
        } else {
            PowerCtrlUpdate(Suspend | NeverSuspend, 0U);
        }
        break;
    }
    return 0;
}

int VantaCSL_RctSetUsbPortState(VANTA_RCT_USB_PORT_STATE_e PortState)
{
    return VantaCSL_RctSetUsbPortStateEx(VNT_RCT_USB_PORT_0, PortState);
}

int VantaCSL_UsbSetSoftDisconnect(UINT32 SoftDisconnect)
{
    VANTA_USB_DEV_CTRL_REG_u DevCtrl = VantaReg_Read(&_pVantaUSB_Reg->DevCtrl);
    DevCtrl.Bits.SoftDisconnect = SoftDisconnect & 1U;
    VantaReg_Write(&_pVantaUSB_Reg->DevCtrl, DevCtrl);
    return 0;
}

// USB device controller registers (block at 0xe0006000) and the USB PHY power controls in the
// reset-clock-power block's PowerCtrl.
#ifndef VANTA_CSL_USB_H
#define VANTA_CSL_USB_H

#include <stddef.h>

#include "VantaPort.h"

typedef UINT8 VANTA_RCT_USB_PORT_STATE_e;
enum { VNT_RCT_USB_ON = 0, VNT_RCT_USB_OFF = 1, VNT_RCT_USB_SUSPEND = 2, VNT_RCT_USB_ALWAYS_ON = 3 };

typedef UINT8 VANTA_RCT_USB_PORT_e;
enum { VNT_RCT_USB_PORT_0 = 0, VNT_RCT_USB_PORT_1 = 1 };

// PowerCtrl of the reset-clock-power block.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Reserved0 : 1;
        UINT32 Usb0PhySuspend : 1;  // PHY suspend control: 1 = PHY on
        UINT32 Usb0PHyNeverSuspend : 1;
        UINT32 Reserved1 : 2;
        UINT32 PwcPowerDown : 1;
        UINT32 Reserved2 : 6;
        UINT32 Usb1PhySuspend : 1;
        UINT32 Usb1PHyNeverSuspend : 1;
        UINT32 Reserved3 : 18;
    } Bits;
} VANTA_POWER_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 ResumeSignal : 1;
        UINT32 Reserved0 : 1;
        UINT32 RxDmaEn : 1;
        UINT32 TxDmaEn : 1;
        UINT32 DescUpdate : 1;
        UINT32 BigEndian : 1;
        UINT32 BufferFill : 1;
        UINT32 ThresholdEn : 1;
        UINT32 BurstEn : 1;
        UINT32 Mode : 1;
        UINT32 SoftDisconnect : 1;  // 1: the device leaves the host's bus
        UINT32 ScaleDown : 1;
        UINT32 DevNak : 1;
        UINT32 CsrDone : 1;
        UINT32 RxFifoFlush : 1;
        UINT32 Reserved1 : 1;
        UINT32 BurstLen : 8;
        UINT32 ThresholdLen : 8;
    } Bits;
} VANTA_USB_DEV_CTRL_REG_u;

typedef struct {
    volatile UINT32 Reserved0[0x101];           // 0x000
    volatile VANTA_USB_DEV_CTRL_REG_u DevCtrl;  // 0x404
} VANTA_USB_REG_s;

static_assert(offsetof(VANTA_USB_REG_s, DevCtrl) == 0x404, "USB layout");

#define VANTA_USB_BASE_ADDR 0xe0006000U

extern "C" {
extern VANTA_USB_REG_s* const _pVantaUSB_Reg;

// PHY power state of a USB port; -1 (nothing changed) for an unknown port or state.
int VantaCSL_RctSetUsbPortStateEx(VANTA_RCT_USB_PORT_e Port, VANTA_RCT_USB_PORT_STATE_e PortState);
int VantaCSL_RctSetUsbPortState(VANTA_RCT_USB_PORT_STATE_e PortState);  // port 0
int VantaCSL_UsbSetSoftDisconnect(UINT32 SoftDisconnect);               // bit 0 counts
}

#endif

// USB device port controls used when the chip is handed back to the boot ROM's USB code: the
// PHY power state of port 0 and the controller's soft disconnect.
#ifndef VANTA_RTSL_USB_H
#define VANTA_RTSL_USB_H

#include "VantaType.h"

typedef UINT8 USB_PORT_STATE_e;
enum { USB_ON = 0, USB_OFF = 1, USB_SUSPEND = 2, USB_ALWAYS_ON = 3 };

typedef UINT32 (*RTSL_USB_MUTEX_f)(void);

// Lock hooks of a multi-tasking host of this driver; either may be NULL.
typedef struct {
    RTSL_USB_MUTEX_f GetMutex;
    RTSL_USB_MUTEX_f PutMutex;
} RTSL_USB_Mutex_s;

extern "C" {
extern RTSL_USB_Mutex_s* UsbRtslMutex;  // NULL: no locking

// -1 (nothing changed) for a state above USB_ALWAYS_ON.
int VantaRTSL_RctSetUsbPortState(USB_PORT_STATE_e PortState);
// Bit 0: 1 disconnects the device from the host's bus, 0 connects it.
int VantaRTSL_UsbSetDevCtlSd(UINT32 SoftDisconnect);
}

#endif

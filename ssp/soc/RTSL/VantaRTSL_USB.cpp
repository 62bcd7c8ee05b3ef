// USB device port controls.
#include "VantaRTSL_USB.h"

#include "VantaCSL_USB.h"

// Passes port states straight to the register layer and wraps the soft-disconnect write in
// optional lock hooks, testing each hook separately so that a host may supply only one.
RTSL_USB_Mutex_s* UsbRtslMutex = NULL;

int VantaRTSL_RctSetUsbPortState(USB_PORT_STATE_e PortState)
{
    return VantaCSL_RctSetUsbPortState(static_cast<VANTA_RCT_USB_PORT_STATE_e>(PortState));
}

int VantaRTSL_UsbSetDevCtlSd(UINT32 SoftDisconnect)
{
    if (UsbRtslMutex != NULL && UsbRtslMutex->GetMutex != NULL) {
        UsbRtslMutex->GetMutex();
    }
    VantaCSL_UsbSetSoftDisconnect(SoftDisconnect);
    if (UsbRtslMutex != NULL && UsbRtslMutex->PutMutex != NULL) {
        UsbRtslMutex->PutMutex();
    }
    return 0;
}

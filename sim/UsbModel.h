// USB device port as the model sees it: the device controller's soft disconnect (DevCtrl bit 10
// at 0xe0006404, plain storage) and the PHY bits of the reset-clock-power block's PowerCtrl.
// A run that ends by a soft reset or by a jump into the boot ROM's USB code records both as
// "UsbSoftDisconnect" (0 or 1) and "UsbPowerCtrl" (the PowerCtrl word).
#ifndef VANTA_SIM_USB_MODEL_H
#define VANTA_SIM_USB_MODEL_H

#include <cstdint>

namespace sim {
namespace usb {

constexpr uint32_t kDevCtrl = 0xe0006404u;
constexpr uint32_t kPowerCtrl = 0x50u;  // offset in the reset-clock-power block

bool soft_disconnected();
// PHY suspend-control bit (set: PHY powered) and never-suspend bit of port 0 or 1.
bool phy_on(unsigned port);
bool phy_never_suspend(unsigned port);

}  // namespace usb
}  // namespace sim

#endif

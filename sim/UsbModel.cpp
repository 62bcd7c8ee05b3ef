// USB device port state and its entry in the run-end record.
#include "UsbModel.h"

#include "RctModel.h"
#include "Sim.h"

namespace sim {
namespace usb {

namespace {

// Derives the USB port state from the device controller and power control words on demand, keeping
// no copy, and adds it to the run-end record for the two end kinds tested below.
constexpr uint32_t kSoftDisconnect = 1u << 10;

// Port 1's bits sit 11 above port 0's: bit 1 becomes bit 12 and bit 2 becomes bit 13. Any nonzero
// port counts as port 1.
uint32_t phy_bit(unsigned port, unsigned port0_bit)
{
    return 1u << (port0_bit + (port == 0 ? 0u : 11u));
}

const bool g_registered = (on_run_end([](RunEnd& end) {
                               if (end.kind == "soft-reset" || end.kind == "jump-boot-rom-usb") {
                                   end.words.emplace_back("UsbSoftDisconnect", soft_disconnected() ? 1 : 0);
                                   end.words.emplace_back("UsbPowerCtrl", rct::get(kPowerCtrl));
                               }
                           }),
                           true);

}  // namespace

bool soft_disconnected()
{
    return (peek32(kDevCtrl) & kSoftDisconnect) != 0;
}

bool phy_on(unsigned port)
{
    return (rct::get(kPowerCtrl) & phy_bit(port, 1)) != 0;
}

bool phy_never_suspend(unsigned port)
{
    return (rct::get(kPowerCtrl) & phy_bit(port, 2)) != 0;
}

}  // namespace usb
}  // namespace sim

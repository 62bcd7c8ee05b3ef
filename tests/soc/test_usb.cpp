/*
 * Checks the USB port-state and soft-disconnect calls by what they do to registers in the chip
 * model. The port-state table compares logged writes, so their order and number matter as well as
 * the final value. The disconnect test also installs lock hooks that record the bus state in
 * g_events.
 */
#include <string>
#include <vector>

#include "SimFixture.h"
#include "UsbModel.h"
#include "VantaCSL_USB.h"
#include "VantaRTSL_USB.h"

namespace {

constexpr uint32_t kPowerCtrl = 0xec170000u + sim::usb::kPowerCtrl;
constexpr uint32_t kOther = 1u << 24 | 1u << 0 | 1u << 20;  // bits that belong to no USB port

using UsbTest = SimTest;

TEST_F(UsbTest, PortStatesWriteThePhyBitsStepByStep)
{
    constexpr uint32_t S0 = 1u << 1, N0 = 1u << 2, S1 = 1u << 12, N1 = 1u << 13;
    struct Case {
        VANTA_RCT_USB_PORT_e port;
        VANTA_RCT_USB_PORT_STATE_e state;
        uint32_t before;
        std::vector<uint32_t> writes;  // the USB bits of each PowerCtrl write
    } cases[] = {
        {VNT_RCT_USB_PORT_0, VNT_RCT_USB_ON, N0, {S0 | N0, S0}},
        {VNT_RCT_USB_PORT_0, VNT_RCT_USB_ON, 0, {S0}},
        {VNT_RCT_USB_PORT_0, VNT_RCT_USB_OFF, S0 | N0, {0}},
        {VNT_RCT_USB_PORT_0, VNT_RCT_USB_SUSPEND, S0 | N0, {N0}},
        {VNT_RCT_USB_PORT_0, VNT_RCT_USB_ALWAYS_ON, 0, {S0 | N0}},
        {VNT_RCT_USB_PORT_1, VNT_RCT_USB_ON, N1 | S0, {S1 | N1 | S0, S1 | S0}},
        {VNT_RCT_USB_PORT_1, VNT_RCT_USB_OFF, S1 | N1, {N1, 0}},
        {VNT_RCT_USB_PORT_1, VNT_RCT_USB_SUSPEND, S1 | N1, {N1}},
        {VNT_RCT_USB_PORT_1, VNT_RCT_USB_ALWAYS_ON, N0, {S1 | N0, S1 | N1 | N0}},
    };
    // The first row starts at 0x01100005 (N0 plus kOther) and must log 0x01100007, then
    // 0x01100003: S0 is set before N0 is cleared. The second row starts with N0 clear, so a second
    // write would fail it.
    for (const Case& c : cases) {
        sim::reset();
        sim::poke32(kPowerCtrl, c.before | kOther);
        sim::set_logging(true);

        ASSERT_EQ(VantaCSL_RctSetUsbPortStateEx(c.port, c.state), 0);

        std::vector<uint32_t> expected;
        for (uint32_t w : c.writes) {
            expected.push_back(w | kOther);
        }
        EXPECT_EQ(sim::writes_to(kPowerCtrl), expected) << "port " << int(c.port) << " state " << int(c.state);
    }
}

TEST_F(UsbTest, RunTimePortStateDrivesPort0AndRefusesUnknownValues)
{
    ASSERT_EQ(VantaRTSL_RctSetUsbPortState(USB_ALWAYS_ON), 0);
    EXPECT_TRUE(sim::usb::phy_on(0));
    EXPECT_TRUE(sim::usb::phy_never_suspend(0));
    EXPECT_FALSE(sim::usb::phy_on(1));
    ASSERT_EQ(VantaRTSL_RctSetUsbPortState(USB_OFF), 0);
    EXPECT_FALSE(sim::usb::phy_on(0));
    EXPECT_FALSE(sim::usb::phy_never_suspend(0));

    // Logging starts after the valid calls, so an empty list shows that the two refused calls
    // wrote nothing to the register.
    sim::set_logging(true);
    EXPECT_EQ(VantaRTSL_RctSetUsbPortState(4), -1);
    EXPECT_EQ(VantaCSL_RctSetUsbPortStateEx(2, VNT_RCT_USB_ON), -1);
    EXPECT_TRUE(sim::writes_to(kPowerCtrl).empty());
}

std::vector<std::string> g_events;

TEST_F(UsbTest, SoftDisconnectTakesBit0AndKeepsTheRestUnderTheLockHooks)
{
    // The seed has bit 10 clear. Argument 3 has bit 0 set and raises bit 10 (0xf3ff becomes
    // 0xf7ff); argument 2 has bit 0 clear and lowers it again.
    sim::poke32(sim::usb::kDevCtrl, 0xff00f3ffu);
    ASSERT_EQ(VantaRTSL_UsbSetDevCtlSd(3), 0);
    EXPECT_EQ(sim::peek32(sim::usb::kDevCtrl), 0xff00f7ffu);
    EXPECT_TRUE(sim::usb::soft_disconnected());
    ASSERT_EQ(VantaRTSL_UsbSetDevCtlSd(2), 0);
    EXPECT_EQ(sim::peek32(sim::usb::kDevCtrl), 0xff00f3ffu);

    g_events.clear();
    RTSL_USB_Mutex_s hooks = {
        [] {
            g_events.push_back(sim::usb::soft_disconnected() ? "get:off-bus" : "get:on-bus");
            return 0u;
        },
        [] {
            g_events.push_back(sim::usb::soft_disconnected() ? "put:off-bus" : "put:on-bus");
            return 0u;
        },
    };
    UsbRtslMutex = &hooks;
    VantaRTSL_UsbSetDevCtlSd(1);
    RTSL_USB_Mutex_s only_get = {hooks.GetMutex, NULL};
    UsbRtslMutex = &only_get;
    VantaRTSL_UsbSetDevCtlSd(0);
    // Both hook structs are locals, so the global pointer must be cleared before they go out of
    // scope.
    UsbRtslMutex = NULL;

    // On-bus at get and off-bus at put place the register write between the hooks. The last call
    // has a NULL put hook, so it adds one event.
    EXPECT_EQ(g_events, (std::vector<std::string>{"get:on-bus", "put:off-bus", "get:off-bus"}));
}

}  // namespace

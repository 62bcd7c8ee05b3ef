// GPIO pin-group driver.
#include "VantaRTSL_GPIO.h"

namespace {

// Built-in defaults, for a caller without a board table: every pin a GPIO input, no pulls.
constexpr VANTA_GPIO_PIN_GROUP_s kDefaultPins = {{0, 0, 0}, 0, 0xffffffff, 0, 0, 0, {0xffffffff, 0}};

}  // namespace

// The index is the group number, so the order matters: each entry must pair its group with that
// group's interrupt line and with the handler that passes the same number on.
VANTA_RTSL_GPIO_CTRL_s _VantaGPIO_Ctrl[VANTA_GPIO_NUM_GROUP] = {
    {kDefaultPins, VANTA_INT_SPI_ID84_GPIO0, GPIO_Group0Isr, {}},
    {kDefaultPins, VANTA_INT_SPI_ID83_GPIO1, GPIO_Group1Isr, {}},
    {kDefaultPins, VANTA_INT_SPI_ID82_GPIO2, GPIO_Group2Isr, {}},
    {kDefaultPins, VANTA_INT_SPI_ID81_GPIO3, GPIO_Group3Isr, {}},
    {kDefaultPins, VANTA_INT_SPI_ID60_GPIO4, GPIO_Group4Isr, {}},
};

VANTA_GPIO_ISR_f _VantaGPIO_IsrCallBack = NULL;

void VantaRTSL_GpioInit(const VANTA_GPIO_PIN_GROUP_CONFIG_s* pGpioGroupConfig)
{
    _VantaGPIO_IsrCallBack = NULL;
    for (UINT32 Group = 0; Group < VANTA_GPIO_NUM_GROUP; Group++) {
        VANTA_RTSL_GPIO_CTRL_s* pCtrl = &_VantaGPIO_Ctrl[Group];
        if (pGpioGroupConfig != NULL) {
            // The board's settings replace the held ones, so a later call with NULL applies this
            // table again and not the built-in defaults.
            pCtrl->Config = pGpioGroupConfig->PinGroup[Group];
        }
        const VANTA_GPIO_PIN_GROUP_s& Pins = pCtrl->Config;

        VantaCSL_GpioEnable(Group);
        VantaCSL_GpioSetAltFuncSel(Group, 0);
        VantaCSL_GpioSetPinGrpFunc(Group, Pins.Function);
        VantaCSL_GpioSetPinDirection(Group, Pins.Direction);
        VantaCSL_GpioSetPinMask(Group, Pins.Mask);
        VantaCSL_GpioSetPinLevel(Group, Pins.State);
        VantaCSL_GpioSetPinGrpPullCtrl(Group, Pins.PullEnable, Pins.PullSelect);
        VantaCSL_GpioSetPinGrpDriveStrength(Group, Pins.DriveStrength);
        VantaCSL_GpioClearInt(Group, 0xffffffffU);  // nothing pending from before

        // Every call drops the pin handlers, so they have to be registered after the
        // initialisation.
        for (VANTA_GPIO_ISR_f& Isr : pCtrl->GPIO_IsrTable) {
            Isr = NULL;
        }
        const VANTA_INT_CONFIG_s IntConfig = {VANTA_INT_HIGH_LEVEL_TRIGGER, VANTA_INT_IRQ, 1, pCtrl->pISR};
        // On a repeated call the line is already taken and the hook is refused, but the handler in
        // place is the same one, so the ignored result does no harm.
        VantaRTSL_GicIsrHook(static_cast<VANTA_INT_ID_e>(pCtrl->IntID), &IntConfig);
        VantaRTSL_GicIntEnable(static_cast<VANTA_INT_ID_e>(pCtrl->IntID));
    }
}

void GPIO_IntHandler(UINT32 PinGroup)
{
    if (PinGroup >= VANTA_GPIO_NUM_GROUP) {
        return;
    }
    UINT32 Pending = VantaCSL_GpioGetIntStatus(PinGroup);
    // Besides saving work, this return protects the bit search below, because __builtin_ctz is
    // undefined for 0.
    if (Pending == 0U) {
        return;
    }
    // A pending word of 0x28 has bits 3 and 5 set. This call serves pin 3, and pin 5 waits for the
    // next one.
    UINT32 Pin = static_cast<UINT32>(__builtin_ctz(Pending));
    VANTA_GPIO_ISR_f Isr = _VantaGPIO_Ctrl[PinGroup].GPIO_IsrTable[Pin];
    if (Isr != NULL) {
        // Handlers receive the number across all groups: pin 5 of group 2 is 2 x 32 + 5 = 69. A
        // pin without a handler is still cleared below, so it cannot block higher pins.
        Isr(PinGroup * VANTA_GPIO_PINS_PER_GROUP + Pin);
    }
    // Write-one clear of this pin alone, so other pending pins stay pending.
    VantaCSL_GpioClearInt(PinGroup, 1U << Pin);
}

void GPIO_Group0Isr([[maybe_unused]] int IntID)
{
    GPIO_IntHandler(0);
}

void GPIO_Group1Isr([[maybe_unused]] int IntID)
{
    GPIO_IntHandler(1);
}

void GPIO_Group2Isr([[maybe_unused]] int IntID)
{
    GPIO_IntHandler(2);
}

void GPIO_Group3Isr([[maybe_unused]] int IntID)
{
    GPIO_IntHandler(3);
}

void GPIO_Group4Isr([[maybe_unused]] int IntID)
{
    GPIO_IntHandler(4);
}

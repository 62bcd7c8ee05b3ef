// Board data of the dorvik board.
#include "bsp.h"

// Per group: function planes 0-2, direction, mask, state, pull enable, pull select, drive
// strength planes 0-1.
const VANTA_GPIO_PIN_GROUP_CONFIG_s GpioPinGrpConfig = {{
    {{0xfe00001f, 0x000d0000, 0}, 0x01ff8f80, 0xffffffff, 0x000f0000, 0x000b0000, 0x000b0000, {0xffffffff, 0}},
    {{0xffffffff, 0xff000000, 0}, 0, 0xffffffff, 0, 0, 0, {0xffffffff, 0}},
    {{0x000000ef, 0xffffffef, 0}, 0, 0xffffffff, 0, 0xf8001000, 0xf8001000, {0xffffffff, 0}},
    {{0xffde0000, 0x0000ffff, 0}, 0x00210000, 0xffffffff, 0x00210000, 0x00000007, 0x00000007, {0xffffffff, 0}},
    {{0x000007ff, 0, 0}, 0xfffff800, 0xffffffff, 0, 0, 0, {0xffffffff, 0}},
}};

// Links the SoC library and the chip port with picolibc into an image, so the chip build
// proves that every symbol resolves.
#include <stdio.h>

#include "VantaPort.h"
#include "VantaRTSL_GIC.h"
#include "VantaUtility.h"

static char g_text[64];

extern "C" int main(void)
{
    UINT32 Crc = VantaUtility_Crc32("123456789", 9);
    snprintf(g_text, sizeof(g_text), "%08x", static_cast<unsigned>(Crc));
    VantaRTSL_GicIntGlobalDisable();
    VantaPort_Halt();
}

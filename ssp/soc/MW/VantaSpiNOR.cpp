// SPI-NOR middleware: the core-clock change hook.
#include "VantaSpiNOR.h"

void VantaSpiNOR_HandleCoreFreqChange(void)
{
}

// NAND middleware: the core-clock change hook.
#include "VantaNAND.h"

void VantaNAND_HandleCoreFreqChange(void)
{
}

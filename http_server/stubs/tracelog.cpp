#include "tracelog.h"

// The camera's library prepares its offline trace log here; the stand-in has none to prepare.
extern "C" int OfflineLogInit(int) { return 0; }

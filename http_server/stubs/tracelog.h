// Stand-in for the camera's trace-log library, of which the server calls one entry point.
#pragma once

extern "C" int OfflineLogInit(int mode);

// Stand-in for the camera's memory library, which the server links but calls nothing from.
extern "C" int VantaMemVersion() { return 1; }

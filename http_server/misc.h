// Small helpers of the server: the directory test and the open-files limit.
#pragma once

// True when the status of path can be read and its mode has the directory bit (0040000).
bool is_directory(const char* path);

// Raises the soft open-files limit to the hard limit; reports through the log only.
void change_limit();

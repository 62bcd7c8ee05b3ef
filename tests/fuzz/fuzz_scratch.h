// Where the harnesses that go through files keep them: memory-backed /dev/shm when there is
// one, so a rewrite per input costs no disk flush; else /tmp.
#pragma once

#include <sys/stat.h>

#include <string>

inline std::string scratch_directory()
{
    struct stat status;
    return ::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) ? "/dev/shm" : "/tmp";
}

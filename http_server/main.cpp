// Entry of vanta_http_server: runs the process layer and turns its result into the exit status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "linux_main.h"
#include "log.h"

int main(int argc, char** argv) {
  try {
    const int ret = linux_main(argc, argv);
    if (ret != 0) {
      LOG(LOG_ERROR, "process exit: ", getpid(), ", ret: ", ret);
    } else {
      LOG(LOG_INFO, "process exit: ", getpid(), ", ret: ", ret);
    }
    return ret == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return EXIT_FAILURE;
  }
}

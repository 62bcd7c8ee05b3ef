#include "misc.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "log.h"

bool starts_with_icase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    // The end of text is tested first, so the loop never steps past its NUL: "Ra" against "range"
    // fails at the third character.
    if (*text == '\0' || lower_case(*text) != lower_case(*prefix)) return false;
  }
  return true;
}

bool is_directory(const char* path) {
  struct stat status;
  if (stat(path, &status) != 0) return false;
  return (status.st_mode & 0040000) != 0;
}

void change_limit() {
  struct rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    const int error = errno;
    LOG(LOG_ERROR, "getrlimit failed, error: ", std::strerror(error));
    return;
  }
  if (limit.rlim_cur >= limit.rlim_max) {
    char soft[32];
    std::snprintf(soft, sizeof soft, "%ld", static_cast<long>(limit.rlim_cur));
    LOG(LOG_INFO, "nofile limit: ", soft);
    return;
  }
  char from[32];
  char to[32];
  // Both values are formatted before rlim_cur is overwritten, so the log can show the old one.
  std::snprintf(from, sizeof from, "%lu", static_cast<unsigned long>(limit.rlim_cur));
  std::snprintf(to, sizeof to, "%lu", static_cast<unsigned long>(limit.rlim_max));
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    const int error = errno;
    LOG(LOG_ERROR, "setrlimit failed, error: ", std::strerror(error), " ", from, " to ", to);
  } else {
    LOG(LOG_INFO, "setrlimit success: ", from, " to ", to);
  }
}

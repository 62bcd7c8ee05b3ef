// The one way the server opens a file under the served root or the log directory: never
// through a link at the last component, never blocking (a FIFO), closed on exec, and only a
// regular file. Directories on the way may be links.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <string>

enum class FileAccess {
  read,        // read only; the file must exist
  append,      // read and append; created (mode 0644) when absent
  create_new,  // read and append; created (mode 0644), the name must be free
};

// Error number of a file that is neither regular nor a directory (a FIFO, a device, a socket).
inline constexpr int kNotRegularFile = ENXIO;

// Opens path and fills status from the open file. Returns the descriptor, or -1 with errno
// set: ELOOP for a link at the last component, EISDIR for a directory, kNotRegularFile for any
// other file that is not regular, EEXIST when create_new finds the name taken (a link
// included), else the error of open or fstat.
int open_file(const std::string& path, FileAccess access, struct stat& status);

// True when path opens as a regular file for reading.
bool regular_file_exists(const std::string& path);

// Writes len bytes into a new file path + ".tmp" (a stale one, or a link at that name, is
// removed first) and renames it over path, so a reader of path gets the whole old or the whole
// new file, and a link at path is replaced, not written through. Returns the new file's
// descriptor, open for reading and appending, or -1 with errno set; path is then left as it
// was and no temporary remains.
int replace_file(const std::string& path, const void* data, size_t len);

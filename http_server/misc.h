// Small helpers of the server: a text test, the directory test, the open-files limit, and
// writing a file whole under its name.
#pragma once

#include <cstddef>
#include <string>

// The ASCII lower case of c; any other byte as it is.
inline char lower_case(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when every character of prefix equals the character of text at the same place, both
// lower-cased (ASCII); false when text ends first. Both are NUL-terminated; an empty prefix
// gives true.
bool starts_with_icase(const char* text, const char* prefix);

// True when the status of path can be read and its mode has the directory bit (0040000).
bool is_directory(const char* path);

// Raises the soft open-files limit to the hard limit; reports through the log only.
void change_limit();

// Writes len bytes into the temporary file path + ".tmp" and renames it over path, so a
// reader of path always gets a whole old or a whole new file. The temporary is created
// afresh (a stale one, or a link at its name, is removed first) and never through a link,
// and the rename replaces a link at path instead of writing where it points. Returns 0, or
// -1 when the file cannot be written (then path is left as it was).
int save_file(const std::string& path, const void* data, size_t len);

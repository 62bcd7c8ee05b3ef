// Small helpers of the server: a text test, the directory test and the open-files limit.
#pragma once

#include <cstddef>
#include <string>

// The ASCII lower case of c; any other byte as it is.
inline char lower_case(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when every character of prefix equals the character of text at the same place, both
// lower-cased (ASCII); false when text ends first. Both are NUL-terminated; an empty prefix
// gives true.
bool starts_with_icase(const char* text, const char* prefix);

// True when the status of path can be read and its mode has the directory bit (0040000).
bool is_directory(const char* path);

// Raises the soft open-files limit to the hard limit; reports through the log only.
void change_limit();

// Files of the unit tests: a fresh temporary directory, and whole-file reads and writes.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

// A new directory under the test's temporary directory, named from prefix.
inline std::string make_temp_dir(const std::string& prefix) {
  std::string pattern = testing::TempDir() + prefix + "_XXXXXX";
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

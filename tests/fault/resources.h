// What a long-running process holds: resident memory, threads and open descriptors, read from
// /proc/self. Shared by the fault tests and the soak program.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace tarnel::test {

inline std::size_t CountEntries(const char* dir) {
  DIR* d = opendir(dir);
  if (d == nullptr) return 0;
  std::size_t n = 0;
  while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
  closedir(d);
  return n;
}

// The descriptor that reads /proc/self/fd is one of the entries; it is not counted.
inline std::size_t OpenDescriptors() { return CountEntries("/proc/self/fd") - 1; }
inline std::size_t Threads() { return CountEntries("/proc/self/task"); }

inline std::size_t ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      std::size_t kb = 0;
      status >> kb;
      return kb;
    }
    std::getline(status, key);
  }
  return 0;
}

}  // namespace tarnel::test

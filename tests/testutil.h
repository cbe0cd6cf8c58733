// Helpers shared by the test suites: a temporary folder that is removed with its contents, and file I/O.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/brc-test-XXXXXX";
    char* p = mkdtemp(tmpl);
    if (!p) abort();
    path = p;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline void WriteBytes(const std::string& path, const std::vector<unsigned char>& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

inline std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::vector<unsigned char> out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

// Number of file descriptors open in this process (to prove that failed lookups close what they opened).
inline int OpenDescriptorCount() {
  int n = 0;
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    n++;
  }
  return n;
}

// Fuzzes the archive index reader: any bytes as "FUZZ.ARC", looked up under a few names.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "display/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/brc-fuzz-XXXXXX";
    dir = mkdtemp(tmpl);
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.c_str());
  }
  std::string path = dir + "/FUZZ.ARC";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  static const char* names[] = {"A.wip", "START.scr", "NODOT", "x.y.z", "ABCDEFGH.msk"};
  for (const char* name : names) {
    uint32_t entrySize = 0;
    FILE* e = OpenArchiveEntry(1, name, "FUZZ.ARC", &entrySize);
    if (e) {
      char buf[64];
      size_t want = entrySize < sizeof buf ? entrySize : sizeof buf;
      if (fread(buf, 1, want, e) != want) abort();  // a found entry lies inside the file
      fclose(e);
    }
  }
  return 0;
}

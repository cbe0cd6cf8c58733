// Fuzzes the WIP and stencil readers: any bytes as a plain file and as an archive entry followed by another
// entry, read through every reader with buffers sized from the frame records as the image loaders size them.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/settings.h"
#include "display/wip.h"
#include "tools/lib/arcwrite.h"

static void ReadAll(const char* archive, const char* name) {
  uint16_t count = GetWipFrameCount(archive, name);
  for (uint32_t frame = 0; frame <= 3; frame++) {
    WipFrameRecord r;
    uint32_t depth = 0;
    if (!ReadWipFrameInfo(archive, name, frame, &r, &depth)) continue;
    if (frame == 0 || (count != 0 && frame > count)) abort();  // never a record outside the table
    size_t pixels = (size_t)r.width * r.height;
    if (pixels > (1u << 20)) continue;  // a real caller would allocate it; the fuzzer keeps memory small
    std::vector<unsigned char> planes(pixels * 3);
    LoadWipFrame(archive, name, &r, planes.data(), frame, planes.size());
    std::vector<unsigned char> indices(pixels);
    LoadWipFramePalettized(archive, name, frame, &r, indices.data(), indices.size());
  }
  std::vector<unsigned char> stencil(4096);
  LoadLzssFile(archive, name, stencil.data(), stencil.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/brc-fuzz-XXXXXX";
    dir = mkdtemp(tmpl);
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.c_str());
    Settings.InstallType = 2;
  }
  std::string path = dir + "/fuzz.wip";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  ReadAll(nullptr, path.c_str());

  std::vector<ArcInputFile> files = {{"A.wip", std::vector<unsigned char>(data, data + size)},
                                     {"B.wip", std::vector<unsigned char>(4096, 0xFF)}};
  std::string error;
  if (WriteArchiveFile((dir + "/FUZZ.ARC").c_str(), files, &error)) ReadAll("FUZZ.ARC", "A.wip");
  return 0;
}

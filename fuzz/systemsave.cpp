// Fuzzes the system save reader: any bytes as "savedata/save00", read and written back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "script/systemsave.h"
#include "script/variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir;
  // The directory is made once per process and Settings.InstallDir points at it, so every run
  // overwrites the same save00.
  if (dir.empty()) {
    char tmpl[] = "/tmp/brc-fuzz-XXXXXX";
    dir = mkdtemp(tmpl);
    mkdir((dir + "/savedata").c_str(), 0755);
    snprintf(Settings.InstallDir, sizeof Settings.InstallDir, "%s", dir.c_str());
  }
  std::string path = dir + "/savedata/save00";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);
  // Clearing the variables and read bitmap and resetting the save state first means the checks
  // below see only what this input loaded.
  memset(ScriptVariables, 0, sizeof ScriptVariables);
  memset(ReadTextBitmap, 0, sizeof ReadTextBitmap);
  ResetSystemSaveState();
  if (ReadSystemSave() != 1) __builtin_trap();  // any file that opens is read
  // Traps unless variables 1000 onward hold the input's little-endian 16-bit words: bytes 0x34
  // 0x12 must give variable 1000 == 0x1234. A final odd byte is not checked.
  for (size_t i = 0; i < 2000 && 2 * i + 1 < size; i++)
    if (ScriptVariables[1000 + i] != (int16_t)(data[2 * i] | data[2 * i + 1] << 8)) __builtin_trap();
  if (WriteSystemSave() != 1) __builtin_trap();
  return 0;
}

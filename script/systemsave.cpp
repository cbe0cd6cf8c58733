#include "script/systemsave.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/files.h"
#include "script/variables.h"

// Whether WriteSystemSave may replace the file: set by ReadSystemSave when the file was read or does not exist.
static int s_writable;

static std::string SaveFolder() { return PlatformJoinPath(Settings.InstallDir, "savedata"); }

void ResetSystemSaveState() { s_writable = 0; }

int ReadSystemSave() {
  std::string folder = SaveFolder();
  std::string path;
  if (!PlatformFindFile(folder.c_str(), "save00", &path)) {
    s_writable = 1;  // a first run: the file is made at the close
    return 0;
  }
  s_writable = 0;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::vector<unsigned char> data(SYSTEM_SAVE_SIZE);
  size_t n = 0;
  while (n < data.size()) {
    size_t got = fread(data.data() + n, 1, data.size() - n, f);
    if (got == 0) break;
    n += got;
  }
  int failed = ferror(f);
  fclose(f);
  if (failed) return 0;
  size_t vars = n / 2 < (size_t)SYSTEM_SAVE_VARIABLE_COUNT ? n / 2 : (size_t)SYSTEM_SAVE_VARIABLE_COUNT;
  for (size_t i = 0; i < vars; i++)
    ScriptVariables[SYSTEM_SAVE_VARIABLE_FIRST + i] = (int16_t)(data[2 * i] | data[2 * i + 1] << 8);
  const size_t head = 2 * SYSTEM_SAVE_VARIABLE_COUNT;
  if (n > head) memcpy(ReadTextBitmap, data.data() + head, n - head);
  s_writable = 1;
  return 1;
}

int WriteSystemSave() {
  if (!s_writable) return 0;
  std::vector<unsigned char> data(SYSTEM_SAVE_SIZE);
  for (int i = 0; i < SYSTEM_SAVE_VARIABLE_COUNT; i++) {
    uint16_t v = (uint16_t)ScriptVariables[SYSTEM_SAVE_VARIABLE_FIRST + i];
    data[2 * i] = (unsigned char)(v & 0xFF);
    data[2 * i + 1] = (unsigned char)(v >> 8);
  }
  memcpy(data.data() + 2 * SYSTEM_SAVE_VARIABLE_COUNT, ReadTextBitmap, sizeof ReadTextBitmap);
  std::string folder = SaveFolder();
  PlatformMakeDir(folder.c_str());
  return PlatformWriteFileAtomic(folder.c_str(), "save00", data.data(), data.size());
}

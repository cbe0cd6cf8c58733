#include "script/systemsave.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "platform/files.h"
#include "script/variables.h"

// Whether WriteSystemSave may replace the file: set by ReadSystemSave when the file was read or does not exist.
static int s_writable;
// The bytes last written and synced, and the file they went to as it stood then (inode, size, time): a
// save00 that still stands so and would get the same bytes is not written again.
static std::vector<unsigned char> s_written;
static struct stat s_writtenFile;

// 1 when `st` is the file the last write left (not replaced, touched or cut since).
static int SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

static std::string SaveFolder() { return PlatformJoinPath(Settings.InstallDir, "savedata"); }

void ResetSystemSaveState() {
  s_writable = 0;
  s_written.clear();
}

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
  std::string path = PlatformJoinPath(folder.c_str(), "save00");
  struct stat st;
  if (data == s_written && stat(path.c_str(), &st) == 0 && SameFile(st, s_writtenFile)) return 1;
  s_written.clear();
  PlatformMakeDir(folder.c_str());
  if (!PlatformWriteFileAtomic(folder.c_str(), "save00", data.data(), data.size())) return 0;
  if (stat(path.c_str(), &s_writtenFile) == 0) s_written.swap(data);
  return 1;
}

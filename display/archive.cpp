#include "display/archive.h"

#include <cstring>

#include "app/settings.h"
#include "platform/files.h"

static const int kGroupHeaderSize = 12;
static const int kNameRecordSize = 17;

static int32_t ReadI32(const unsigned char* p) { return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

static int FoldByte(char c) {
  int v = (signed char)c;
  if (v >= 'a' && v <= 'z') v -= 'a' - 'A';
  return v;
}

int ArchiveCompareNames(const char* wanted, const char* record) {
  for (size_t i = 0;; i++) {
    if (wanted[i] == '\0' && record[i] == '\0') return 0;
    if (record[i] == '\0') return 1;
    int w = FoldByte(wanted[i]);
    int r = FoldByte(record[i]);
    if (w != r) return w < r ? -1 : 1;
  }
}

static int EqualsIgnoringCase(const char* a, const char* b) {
  for (; *a || *b; a++, b++)
    if (FoldByte(*a) != FoldByte(*b)) return 0;
  return 1;
}

// Finds `entryName` in the open archive `f` and leaves the stream at the entry's data. The index is checked
// against the file's size as it is read: counts, table extents and entry extents that run past the end
// of the file make the lookup fail, and every name field is terminated within its width.
static int FindEntry(FILE* f, const char* entryName, uint32_t* size) {
  int64_t fileSize = PlatformFileSize(f);
  if (fileSize < 4) return 0;
  const char* dot = strchr(entryName, '.');
  const char* wantedExt = dot ? dot + 1 : "";

  unsigned char buf[kNameRecordSize];
  if (fseek(f, 0, SEEK_SET) != 0 || fread(buf, 1, 4, f) != 4) return 0;
  int32_t groupCount = ReadI32(buf);
  if (groupCount <= 0 || 4 + (int64_t)groupCount * kGroupHeaderSize > fileSize) return 0;

  for (int32_t g = 0; g < groupCount; g++) {
    if (fread(buf, 1, kGroupHeaderSize, f) != (size_t)kGroupHeaderSize) return 0;
    char ext[5];
    memcpy(ext, buf, 4);
    ext[4] = '\0';
    if (!EqualsIgnoringCase(ext, wantedExt)) continue;

    int32_t count = ReadI32(buf + 4);
    uint32_t table = (uint32_t)ReadI32(buf + 8);
    if (count <= 0 || (int64_t)table + (int64_t)count * kNameRecordSize > fileSize) return 0;
    int32_t low = 0, high = count - 1;
    while (low <= high) {
      int32_t middle = (low + high) >> 1;
      if (fseek(f, (long)(table + (int64_t)kNameRecordSize * middle), SEEK_SET) != 0 ||
          fread(buf, 1, kNameRecordSize, f) != (size_t)kNameRecordSize)
        return 0;
      char full[9 + 1 + 4 + 1];
      memcpy(full, buf, 9);
      full[9] = '\0';
      // A group with an empty extension holds names without a dot: they are compared without one, so that a
      // name without a dot can be found at all.
      size_t len = strlen(full);
      if (ext[0]) {
        full[len] = '.';
        strcpy(full + len + 1, ext);
      }
      int c = ArchiveCompareNames(entryName, full);
      if (c == 0) {
        uint32_t entrySize = (uint32_t)ReadI32(buf + 9);
        uint32_t offset = (uint32_t)ReadI32(buf + 13);
        if ((int64_t)offset + entrySize > fileSize) return 0;
        if (fseek(f, (long)offset, SEEK_SET) != 0) return 0;
        *size = entrySize;
        return 1;
      }
      if (c < 0)
        high = middle - 1;
      else
        low = middle + 1;
    }
    return 0;  // the first group with the wanted extension decides
  }
  return 0;
}

static FILE* OpenInFolder(const char* folder, const char* entryName, const char* archiveName, uint32_t* size) {
  if (!entryName || !archiveName) return nullptr;
  FILE* f = PlatformOpenFile(folder, archiveName, "rb");
  if (!f) return nullptr;
  uint32_t found = 0;
  if (!FindEntry(f, entryName, &found)) {
    fclose(f);
    return nullptr;
  }
  *size = found;
  return f;
}

FILE* OpenArchiveEntry(int useInstallDir, const char* entryName, const char* archiveName, uint32_t* size) {
  return OpenInFolder(useInstallDir ? Settings.InstallDir : Settings.InstallSrc, entryName, archiveName, size);
}

ArchiveEntry* OpenStreamArchiveEntry(ArchiveEntry* entry, const char* entryName, const char* archiveName,
                                     const char* folder) {
  entry->size = 0;
  entry->stream = nullptr;
  uint32_t size = 0;
  FILE* f = OpenInFolder(folder, entryName, archiveName, &size);
  if (f) {
    entry->size = size;
    entry->stream = f;
  }
  return entry;
}

void CloseStreamArchiveEntry(ArchiveEntry* entry) {
  if (entry->stream) fclose(entry->stream);
  entry->stream = nullptr;
}

int PictureArchiveUsesInstallDir() { return Settings.InstallType != 0; }

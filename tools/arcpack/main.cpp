// arcpack: makes, lists and reads .arc archives.
//   arcpack create ARCHIVE FILE...     entries named after the files' base names
//   arcpack list ARCHIVE               one line per entry: group, name, size, offset
//   arcpack extract ARCHIVE NAME [OUT] the entry found by the engine's own lookup (stdout without OUT)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "display/archive.h"
#include "platform/files.h"
#include "tools/lib/arcwrite.h"

// Prints the three usage forms and returns 2, the same exit code anmmake uses for a bad command
// line.
static int Usage() {
  fprintf(stderr,
          "usage: arcpack create ARCHIVE FILE...\n"
          "       arcpack list ARCHIVE\n"
          "       arcpack extract ARCHIVE NAME [OUT]\n");
  return 2;
}

// Assembles a little-endian 32-bit value. The top byte is widened before its shift so that a byte
// of 0x80 or more does not shift into the sign bit of an int.
static uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

// Walks the index in the layout that BuildArchive writes: a 4-byte group count, a 12-byte header
// per group (4-byte extension, record count, record table offset), then 17-byte records (9-byte
// zero-padded name, size, data offset). Every read is checked against the file length, so a
// truncated index ends with an error instead of reading past the buffer.
static int List(const char* path) {
  std::vector<unsigned char> a;
  if (!ReadWholeFile(path, &a) || a.size() < 4) {
    fprintf(stderr, "arcpack: cannot read %s\n", path);
    return 1;
  }
  int32_t groups = (int32_t)U32(a.data());
  for (int32_t g = 0; g < groups; g++) {
    size_t h = 4 + 12 * (size_t)g;
    if (h + 12 > a.size()) return fprintf(stderr, "arcpack: truncated index\n"), 1;
    // The extra zero byte keeps the text terminated even when all 4 extension bytes, or all 9 name
    // bytes below, are used.
    char ext[5] = {0};
    memcpy(ext, &a[h], 4);
    int32_t count = (int32_t)U32(&a[h + 4]);
    uint32_t table = U32(&a[h + 8]);
    for (int32_t i = 0; i < count; i++) {
      size_t r = table + 17 * (size_t)i;
      if (r + 17 > a.size()) return fprintf(stderr, "arcpack: truncated index\n"), 1;
      char name[10] = {0};
      memcpy(name, &a[r], 9);
      printf("%s\t%s.%s\t%u\t%u\n", ext, name, ext, U32(&a[r + 9]), U32(&a[r + 13]));
    }
  }
  return 0;
}

static int Extract(const char* archive, const char* name, const char* out) {
  std::string path(archive);
  size_t slash = path.rfind('/');
  // The path is split at its last slash because OpenStreamArchiveEntry takes the folder and the
  // file name apart. For example, "data/x.arc" gives folder "data" and file "x.arc", and a bare
  // "x.arc" gives an empty folder.
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  ArchiveEntry e;
  OpenStreamArchiveEntry(&e, name, file.c_str(), folder.c_str());
  if (!e.stream) {
    fprintf(stderr, "arcpack: %s not found in %s\n", name, archive);
    return 1;
  }
  FILE* o = out ? fopen(out, "wb") : stdout;
  if (!o) {
    CloseStreamArchiveEntry(&e);
    fprintf(stderr, "arcpack: cannot create %s\n", out);
    return 1;
  }
  // Copies the entry in chunks of at most 64 KiB. A short read or write clears ok and ends the
  // loop, so a truncated archive is reported rather than written out short without notice.
  uint32_t left = e.size;
  unsigned char buf[65536];
  int ok = 1;
  while (left > 0 && ok) {
    size_t want = left < sizeof buf ? left : sizeof buf;
    size_t n = fread(buf, 1, want, e.stream);
    ok = n == want && fwrite(buf, 1, n, o) == n;
    left -= (uint32_t)n;
  }
  CloseStreamArchiveEntry(&e);
  // stdout is never closed here; only a named output file is closed and checked.
  if (out) ok &= fclose(o) == 0;
  if (!ok) fprintf(stderr, "arcpack: extract failed\n");
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  if (strcmp(argv[1], "create") == 0) {
    std::vector<ArcInputFile> files;
    for (int i = 3; i < argc; i++) {
      ArcInputFile f;
      const char* base = strrchr(argv[i], '/');
      // Only the base name becomes the entry name, so "a/x.wip" and "b/x.wip" collide and
      // BuildArchive rejects the second one as a duplicate.
      f.name = base ? base + 1 : argv[i];
      if (!ReadWholeFile(argv[i], &f.data)) {
        fprintf(stderr, "arcpack: cannot read %s\n", argv[i]);
        return 1;
      }
      files.push_back(std::move(f));
    }
    std::string error;
    if (!WriteArchiveFile(argv[2], files, &error)) {
      fprintf(stderr, "arcpack: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (strcmp(argv[1], "list") == 0 && argc == 3) return List(argv[2]);
  if (strcmp(argv[1], "extract") == 0 && (argc == 4 || argc == 5)) return Extract(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  return Usage();
}

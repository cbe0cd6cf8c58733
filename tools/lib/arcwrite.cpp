/*
 * Packs named byte buffers into an .arc archive. BuildArchive groups the files by extension,
 * compared without case, and refuses names that do not fit or that collide under
 * ArchiveCompareNames. It sorts each group with that same comparison, then lays out the group
 * count, the group headers, all the records, and last the file data in group and record order.
 * WriteArchiveFile adds the disk output, and ReadWholeFile is the matching input helper.
 */
#include "tools/lib/arcwrite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "display/archive.h"

static void PutU32(std::vector<unsigned char>* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*out)[at + i] = (unsigned char)(v >> (8 * i));
}

int BuildArchive(const std::vector<ArcInputFile>& files, std::vector<unsigned char>* out, std::string* error) {
  struct Rec {
    std::string base, full;
    const ArcInputFile* file;
  };
  std::vector<std::string> exts;
  std::vector<std::vector<Rec>> groups;
  for (const ArcInputFile& f : files) {
    // The name is split at its first dot: "a.b.c" gives base "a" and extension "b.c". Both "a" and
    // "a." give an empty extension.
    size_t dot = f.name.find('.');
    std::string base = f.name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : f.name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || ext.size() > 3) {
      *error = "entry name does not fit (base 1..8 bytes, extension 0..3): " + f.name;
      return 0;
    }
    size_t g = 0;
    while (g < exts.size() && strcasecmp(exts[g].c_str(), ext.c_str()) != 0) g++;
    if (g == exts.size()) {
      exts.push_back(ext);
      groups.emplace_back();
    }
    std::string full = exts[g].empty() ? base : base + "." + exts[g];
    for (const Rec& r : groups[g])
      if (ArchiveCompareNames(full.c_str(), r.full.c_str()) == 0) {
        *error = "duplicate entry: " + f.name;
        return 0;
      }
    groups[g].push_back({base, full, &f});
  }
  for (auto& g : groups)
    std::sort(g.begin(), g.end(),
              [](const Rec& a, const Rec& b) { return ArchiveCompareNames(a.full.c_str(), b.full.c_str()) < 0; });

  // The offsets are derived as in this example: two groups of 1 and 2 files give tables = 4 + 24 =
  // 28 and records ending at 28 + 51 = 79. The buffer is sized only up to there, and each file's
  // data is then appended, so its offset is the buffer size just before the insert.
  size_t tables = 4 + 12 * groups.size();
  size_t data = tables;
  for (auto& g : groups) data += 17 * g.size();
  out->assign(data, 0);
  PutU32(out, 0, (uint32_t)groups.size());
  size_t table = tables;
  for (size_t g = 0; g < groups.size(); g++) {
    size_t h = 4 + 12 * g;
    // Extensions are at most 3 bytes in a zero-filled 4-byte field, so the field always ends in a
    // zero. In the same way, a base of at most 8 bytes always has a zero in its 9-byte field.
    memcpy(out->data() + h, exts[g].c_str(), exts[g].size());
    PutU32(out, h + 4, (uint32_t)groups[g].size());
    PutU32(out, h + 8, (uint32_t)table);
    for (const Rec& r : groups[g]) {
      memcpy(out->data() + table, r.base.c_str(), r.base.size());
      PutU32(out, table + 9, (uint32_t)r.file->data.size());
      PutU32(out, table + 13, (uint32_t)out->size());
      out->insert(out->end(), r.file->data.begin(), r.file->data.end());
      table += 17;
    }
  }
  return 1;
}

int WriteArchiveFile(const char* path, const std::vector<ArcInputFile>& files, std::string* error) {
  std::vector<unsigned char> bytes;
  if (!BuildArchive(files, &bytes, error)) return 0;
  FILE* f = fopen(path, "wb");
  if (!f) {
    *error = std::string("cannot create ") + path;
    return 0;
  }
  // fclose runs even after a short fwrite, so the handle is released on both paths.
  int ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok &= fclose(f) == 0;
  if (!ok) *error = std::string("cannot write ") + path;
  return ok;
}

// out is cleared only once the file has opened, so a failed open leaves it untouched. A read error
// returns 0 with the bytes read so far.
int ReadWholeFile(const char* path, std::vector<unsigned char>* out) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  out->clear();
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
  int ok = !ferror(f);
  fclose(f);
  return ok;
}
